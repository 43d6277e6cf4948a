/*
 * Steps through the result of an Oracle-style statement on the embedded SQLite database, holding
 * one row at a time. The constructor translates, prepares and binds; next() must then return true
 * before a column is read. The column readers look straight into the statement's current row, so
 * what they see changes with each step.
 */
#include "db/sqliterows.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/oracleadapter.h"

#include <sqlite3.h>

namespace db {

SqliteRows::SqliteRows(Connection &connection, const QString &oracleText,
                       const QList<QPair<QString, QVariant>> &values)
    : m_text(oracleText)
{
    // Reconnecting comes first so that the handle read next is the one in use afterwards.
    connection.reconnectIfLost();
    m_handle = connection.sqliteHandle();
    if (!connection.isEmbedded() || !m_handle)
        throw DatabaseError(
            QStringLiteral("A leitura direta de linhas só existe no banco de dados embutido."),
            oracleText);
    const Translation translation = connection.translate(oracleText);
    if (!translation.leadingValues.isEmpty() || translation.sensitive)
        throw DatabaseError(QStringLiteral("Este comando não pode ser lido diretamente."),
                            oracleText);
    const QByteArray sql = translation.sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &m_statement, nullptr) !=
        SQLITE_OK)
        fail();
    // SQLite numbers placeholders from 1, hence i + 1. Names match without regard to case; a
    // missing value throws, while a surplus one is ignored.
    for (int i = 0; i < int(translation.parameters.size()); ++i) {
        const QString &name = translation.parameters.at(i);
        const auto found = std::find_if(values.begin(), values.end(), [&](const auto &v) {
            return v.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == values.end())
            throw DatabaseError(QStringLiteral("Parameter '%1' has no value").arg(name),
                                oracleText);
        const QVariant &v = found->second;
        int rc = SQLITE_OK;
        // Tested before the type, since a null QString variant would otherwise be bound as empty
        // text.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(m_statement, i + 1, v.toDouble());
        } else {
            // Remaining types go as their string form, a QDate for instance in ISO form.
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with this block.
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail();
    }
}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_statement);
}

void SqliteRows::fail() const
{
    // The message belongs to the handle's latest call, so call this straight after the failure.
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)), m_text);
}

// Stop at false: a further step would run the statement again from its first row.
bool SqliteRows::next()
{
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail();
    }
}

// Ask this before bytes() or text(), as SQLite leaves the type undefined after a conversion.
// integer() and real() give 0 for NULL, so only this tells the two apart.
bool SqliteRows::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteRows::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteRows::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

// The view points into SQLite's memory and ends with the next step or the statement. The text is
// fetched before its length, so that the length counts UTF-8 bytes.
QByteArrayView SqliteRows::bytes(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

// Makes its own copy, which outlasts next(); NULL gives an empty string.
QString SqliteRows::text(int column) const
{
    const QByteArrayView b = bytes(column);
    return QString::fromUtf8(b.data(), b.size());
}

} // namespace db
