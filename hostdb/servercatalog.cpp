#include "hostdb/servercatalog.h"

#include "db/connection.h"
#include "hostdb/plantsession.h"
#include "hostdb/roleexchange.h"
#include "hostdb/schema.h"

#include <QRegularExpression>

namespace hostdb {

QString serverDdl(const QString &oracleDdl)
{
    QString ddl = oracleDdl;
    static const QRegularExpression number(QStringLiteral(R"(\bNUMBER\b)"));
    static const QRegularExpression varchar(QStringLiteral(R"(\bVARCHAR2\b)"));
    static const QRegularExpression date(QStringLiteral(R"(\bDATE\b)"));
    static const QRegularExpression blob(QStringLiteral(R"(\bBLOB\b)"));
    static const QRegularExpression temp(QStringLiteral(R"(\btemp\.)"));
    ddl.replace(number, QStringLiteral("NUMERIC"));
    ddl.replace(varchar, QStringLiteral("VARCHAR"));
    ddl.replace(date, QStringLiteral("TIMESTAMP(0)"));
    ddl.replace(blob, QStringLiteral("BYTEA"));
    ddl.replace(temp, QString());
    return ddl;
}

QString sessionSearchPath()
{
    return QStringLiteral("\"$user\", public, r10_ora");
}

namespace {

class PostgresCatalog : public db::ServerCatalog
{
public:
    QStringList storedPrograms() const override
    {
        // The embedded server's programs; those of a package or schema exist as server
        // functions (SET_ROLE and USER are spelled by the adapter itself).
        QStringList names;
        for (const QString &name : PlantSession::storedProgramNames())
            if (name.contains(QLatin1Char('.')) && !names.contains(name))
                names << name;
        return names;
    }
    QStringList tableFormPrograms() const override
    {
        // The programs the reports call for every row (the server's programs text).
        return {QStringLiteral("KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO"),
                QStringLiteral("KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL"),
                QStringLiteral("KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE"),
                QStringLiteral("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE")};
    }
    QString redirectTable(const QString &qualifiedUpperName) const override
    {
        // The list-filter table is a temporary table of each session: private to it,
        // kept across commits, gone with the session.
        if (qualifiedUpperName == QLatin1String("KORVA.CLAUSULA_IN"))
            return QStringLiteral("PG_TEMP.CLAUSULA_IN");
        return {};
    }
    QStringList sessionStatements() const override
    {
        // A login may give itself lasting settings (ALTER ROLE ... SET) that every later
        // session of it starts with; those the module depends on are set back first, or
        // one setting would stop every workstation of that login.
        // One statement, one round trip.
        const QString reset =
            QStringLiteral("SELECT pg_catalog.set_config('role', 'none', false), "
                           "pg_catalog.set_config('default_transaction_read_only', 'off', false), "
                           "pg_catalog.set_config('default_transaction_isolation', "
                           "'read committed', false), "
                           "pg_catalog.set_config('search_path', '%1', false), "
                           "pg_catalog.set_config('temp_tablespaces', '', false), "
                           "pg_catalog.set_config('log_parameter_max_length_on_error', '0', false)")
                .arg(sessionSearchPath());
        return QStringList{reset} +
               serverDdl(schema::sessionListTableDdl()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    void enableRole(db::Connection &connection, const QString &role,
                    const QString &password) const override
    {
        enableRoleOnServer(connection, role, password, connection.minimumRoleRounds());
    }
};

} // namespace

void installServerCatalog()
{
    if (!std::dynamic_pointer_cast<PostgresCatalog>(db::serverCatalog()))
        db::setServerCatalog(std::make_shared<PostgresCatalog>());
}

} // namespace hostdb
