/*
 * Runs the module's small shared queries: the server's time, the company logo and the rows of the
 * list-filter table. Where a routine has two overloads, the one without a connection gets the main
 * one from moduleConnection() and hands over to its twin, so the SQL stands in one place. The logo
 * calls turn a failure into an empty result, while the others let the exception reach their
 * caller. AddClausulaIn() only inserts, so a caller that wants a fresh list under a key runs
 * ClearClausulaIn() first.
 */
#include "data/globalroutines.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "db/query.h"

#include <stdexcept>

namespace {

db::Connection &moduleConnection()
{
    if (!Global_Library)
        throw std::logic_error("Global_Library has not been created");
    return *Global_Library->DBXConnection;
}

} // namespace

namespace data {

bool looksLikeBmp(const QByteArray &bytes)
{
    // A bitmap's file header takes 14 bytes, so shorter data is refused even when it starts with
    // "BM".
    return bytes.size() >= 14 && bytes.startsWith("BM");
}

} // namespace data

QDateTime GetDataHoraServidor()
{
    db::Query query(moduleConnection());
    // The alias is quoted to keep its mixed case: Oracle folds an unquoted name to upper case, and
    // the field is read below as "Data".
    query.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    query.open();
    const QDateTime value = query.fieldByName(QStringLiteral("Data")).asDateTime();
    query.close();
    return value;
}

std::optional<QImage> GetLogotipoEmpresa()
{
    // moduleConnection() can throw before the other overload enters its own try, so a missing data
    // module needs this one to count as "no logo" too.
    try {
        return GetLogotipoEmpresa(moduleConnection());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QImage> GetLogotipoEmpresa(db::Connection &connection)
{
    try {
        db::Query query(connection);
        // The company is the one selected in the session of the given connection, not a parameter,
        // so the same call can give another logo after a company switch.
        query.setSqlLines({QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"),
                           QStringLiteral(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")});
        query.open();
        if (query.eof())
            return std::nullopt;
        const db::Field &logo = query.fieldByName(QStringLiteral("LOGOTIPO"));
        if (logo.isNull())
            return std::nullopt;
        const QByteArray bytes = logo.asBytes();
        if (!data::looksLikeBmp(bytes))
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(bytes, "BMP") || image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        // No logo is a normal outcome for the report; it prints without one.
        return std::nullopt;
    }
}

void ClearClausulaIn(qint32 Chave)
{
    ClearClausulaIn(moduleConnection(), Chave);
}

void ClearClausulaIn(db::Connection &connection, qint32 Chave)
{
    db::Query query(connection);
    query.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.param(QStringLiteral("Chave")).setInteger(Chave);
    query.execute();
}

void AddClausulaIn(qint32 Chave, const data::Variant &Dados)
{
    AddClausulaIn(moduleConnection(), Chave, Dados);
}

void AddClausulaIn(db::Connection &connection, qint32 Chave, const data::Variant &Dados)
{
    // Each fragment also closes the column list; a date, for instance, gives "( CHAVE , DATA )"
    // once the lines are joined.
    QString column;
    switch (Dados.varType()) {
    case data::varSmallint:
    case data::varInteger:
    case data::varSingle:
    case data::varDouble:
    case data::varCurrency:
    case data::varByte:
        column = QStringLiteral("NUMERO ) ");
        break;
    case data::varDate:
        column = QStringLiteral("DATA )");
        break;
    case data::varString:
    case data::varUString:
        column = QStringLiteral("CARACTER ) ");
        break;
    // varNull, varBoolean, varWord, varInt64 and varOleStr are among the types that end here,
    // although some of them hold numbers or text.
    default:
        throw std::runtime_error("Tipo de dado inválido!");
    }

    db::Query query(connection);
    query.setSqlLines({QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , "), column,
                       QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    query.param(QStringLiteral("CHAVE")).setInteger(Chave);
    db::Param &dados = query.param(QStringLiteral("DADOS"));
    const QVariant v = Dados.value();
    // Groups the types by how they are bound: integers and reals part here though both go to
    // NUMERO. Only the two string types reach the default, so a type added to the first switch
    // needs its case here too, or it is bound as text.
    switch (Dados.varType()) {
    case data::varSmallint:
    case data::varInteger:
    case data::varByte:
        dados.setInteger(v.toLongLong());
        break;
    case data::varSingle:
    case data::varDouble:
    case data::varCurrency:
        dados.setFloat(v.toDouble());
        break;
    case data::varDate:
        dados.setDateTime(v.toDateTime());
        break;
    default:
        dados.setString(v.toString());
        break;
    }
    query.execute();
}
