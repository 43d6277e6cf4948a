#include "hostdb/serverplant.h"

#include "db/connection.h"
#include "db/oracleadapter.h"
#include "hostdb/demogenerator.h"
#include "hostdb/plantsession.h"
#include "hostdb/schema.h"
#include "hostdb/servercatalog.h"
#include "hostdb/serversql.h"
#include "hostdb/sqlitestatement.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

namespace hostdb {

namespace {

const char *const kRole = "KORVA_USER";
// The owner of the plant's data and programs, and the group of the plant's logins.
const char *const kOwnerRole = "R10_DONO";
const char *const kLoginGroup = "R10_USUARIOS";

/// One administrator's connection to the server. Errors throw PlantError with the
/// server's message.
class AdminSession
{
public:
    explicit AdminSession(const QString &connInfo)
    {
        QString info = connInfo;
        if (!info.contains(QLatin1String("connect_timeout")))
            info += QStringLiteral(" connect_timeout=10");
        m_conn = PQconnectdb(info.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            PQfinish(m_conn);
            throw PlantError(
                QStringLiteral("Não foi possível conectar ao servidor: %1").arg(message));
        }
        exec(QStringLiteral("SET client_min_messages = warning"));
    }
    ~AdminSession() { PQfinish(m_conn); }
    AdminSession(const AdminSession &) = delete;
    AdminSession &operator=(const AdminSession &) = delete;

    /// shown: what an error names instead of the statement (one that carries a secret).
    void exec(const QString &sql, const QStringList &values = {}, const QString &shown = {})
    {
        PQclear(run(sql, values, shown));
    }

    /// The first value of the first row, or a null text.
    QString scalar(const QString &sql, const QStringList &values = {})
    {
        PGresult *result = run(sql, values);
        const QString value = PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)
                                  ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                                  : QString();
        PQclear(result);
        return value;
    }

    /// COPY table (columns) FROM STDIN in text format, one line per row.
    void copy(const QString &table, const QStringList &columns,
              const std::function<bool(QByteArray &)> &nextLine)
    {
        const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                .arg(table, columns.join(QStringLiteral(", ")));
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        if (PQresultStatus(result) != PGRES_COPY_IN) {
            check(result, sql);
            PQclear(result);
            throw PlantError(QStringLiteral("O COPY não começou: %1").arg(sql));
        }
        PQclear(result);
        QByteArray buffer;
        QByteArray line;
        bool more = true;
        while (more) {
            line.clear();
            more = nextLine(line);
            if (more)
                buffer += line;
            if (buffer.size() > (1 << 20) || (!more && !buffer.isEmpty())) {
                if (PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) != 1)
                    throw PlantError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
                buffer.clear();
            }
        }
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw PlantError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        result = PQgetResult(m_conn);
        check(result, sql);
        PQclear(result);
        while ((result = PQgetResult(m_conn)))
            PQclear(result);
    }

private:
    // Runs a text, with values bound to $1, $2, ... when there are any; the result is
    // the caller's to clear. A null text is SQL's NULL. The vector does not grow after
    // reserve(), so the pointers into its texts stay valid.
    PGresult *run(const QString &sql, const QStringList &values, const QString &shown = {})
    {
        std::vector<QByteArray> bytes;
        bytes.reserve(size_t(values.size()));
        std::vector<const char *> pointers;
        for (const QString &v : values) {
            bytes.push_back(v.toUtf8());
            pointers.push_back(v.isNull() ? nullptr : bytes.back().constData());
        }
        PGresult *result = values.isEmpty()
                               ? PQexec(m_conn, sql.toUtf8().constData())
                               : PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()),
                                              nullptr, pointers.data(), nullptr, nullptr, 0);
        check(result, shown.isEmpty() ? sql : shown, !shown.isEmpty());
        return result;
    }

    // secret: the statement carries one, so only the server's primary message is shown
    // (its full text may quote the statement around the error's position).
    void check(PGresult *result, const QString &sql, bool secret = false)
    {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
            return;
        const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const QString message =
            QString::fromUtf8(secret && primary ? primary : PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        throw PlantError(QStringLiteral("%1 (em: %2)").arg(message, sql.left(200)));
    }

    PGconn *m_conn = nullptr;
};

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Runs a statement that names a role or carries a literal, built by the server's
// format() from the pattern (%I an identifier, %L a literal, %s a number) and the values
// bound out of line: no value is ever read as part of the pattern or of the SQL.
void execFormatted(AdminSession &server, const QString &pattern, const QStringList &values)
{
    QStringList placeholders;
    for (int i = 0; i < values.size(); ++i)
        placeholders << QStringLiteral("$%1::text").arg(i + 2);
    // An error names the pattern: the values may be a password's verifier.
    server.exec(server.scalar(QStringLiteral("SELECT pg_catalog.format($1::text, %1)")
                                  .arg(placeholders.join(QStringLiteral(", "))),
                              QStringList{pattern} + values),
                {}, pattern);
}

// A value of the COPY text format.
void appendCopyValue(QByteArray &line, sqlite3_stmt *row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        line += "\\N";
        return;
    case SQLITE_INTEGER:
        line += QByteArray::number(sqlite3_column_int64(row, column));
        return;
    case SQLITE_FLOAT:
        line += QByteArray::number(sqlite3_column_double(row, column), 'g', 15);
        return;
    case SQLITE_BLOB: {
        const QByteArray blob(static_cast<const char *>(sqlite3_column_blob(row, column)),
                              sqlite3_column_bytes(row, column));
        line += "\\\\x" + blob.toHex();
        return;
    }
    default: {
        const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                              sqlite3_column_bytes(row, column));
        for (char c : text) {
            switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
                break;
            }
        }
    }
    }
}

// SCRAM's StoredKey of a salted password: what the server keeps to check a proof.
QByteArray storedKey(const QByteArray &saltedPassword)
{
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash("Client Key", saltedPassword, QCryptographicHash::Sha256);
    return QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
}

// The stored password hash (PBKDF2-HMAC-SHA256) as the server's SCRAM verifier: SCRAM's
// salted password is exactly that key, so the server checks the same password without
// ever having seen it.
QString scramVerifier(const QByteArray &salt, int iterations, const QByteArray &saltedPassword)
{
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash("Server Key", saltedPassword, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(storedKey(saltedPassword).toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

// Where the rows of a plant schema are kept; the schema itself holds views of them that
// only a session with the application role can read.
QString dataSchema(const QString &schemaName)
{
    return schemaName + QStringLiteral("_DADOS");
}

// The tables of one schema of the plant file.
QStringList plantTables(PlantBuilder &plant, const QString &schemaName)
{
    SqliteStatement tables(plant.handle(),
                           QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' "
                                          "AND name NOT LIKE 'sqlite_%' ORDER BY name")
                               .arg(schemaName));
    QStringList names;
    while (tables.step())
        names << tables.textValue(0);
    return names;
}

// A user becomes a login role of the same name: only the names the plant gives its users
// (hostdb::checkUserName) reach a statement, and every statement that names one is
// built by the server (execFormatted), never by text substitution here.
void checkRoleName(const QString &name)
{
    checkUserName(name);
}

// The server SQL of one resource, with ';'-separated statements run as one text.
QString serverSql(const char *name)
{
    const QString text = serverSqlText(name);
    if (text.isEmpty())
        throw PlantError(QStringLiteral("SQL do servidor ausente: %1").arg(QLatin1String(name)));
    return text;
}

} // namespace

void ServerPlant::publish(PlantBuilder &plant, const QString &adminConnInfo,
                          const PublishOptions &options)
{
    if (options.connectionLimit < 0)
        throw PlantError(QStringLiteral("O limite de conexões por usuário deve ser ao menos 1"));
    const auto warn = [&](const QString &text) {
        if (options.warning)
            options.warning(text);
    };
    // Every name before the first statement (a file written before the rule).
    {
        SqliteStatement names(plant.handle(), QStringLiteral("SELECT NOME FROM main.USUARIO"));
        while (names.step())
            checkRoleName(names.textValue(0));
    }
    AdminSession server(adminConnInfo);
    const QString database = server.scalar(QStringLiteral("SELECT current_database()"));
    // A maintenance database is every administrator's: a plant there would put its
    // schemas on their sessions' path and its grants beside everything else's.
    if (database == QLatin1String("postgres") || database.startsWith(QLatin1String("template")))
        throw PlantError(
            QStringLiteral("A planta não pode ir para o banco \"%1\" do servidor, que é de "
                           "manutenção: crie um banco só para ela (CREATE DATABASE) e nomeie-o "
                           "em dbname")
                .arg(database));
    // Nothing of the publisher's own search path may shadow a type or table of the DDL.
    server.exec(QStringLiteral("SET search_path = pg_catalog, pg_temp"));
    const QStringList schemas = schemaNames();
    QStringList ownSchemas =
        schemas + QStringList{QStringLiteral("KORVA_AUTH"), QStringLiteral("R10_ORA")};
    for (const QString &schemaName : schemas)
        ownSchemas << dataSchema(schemaName);
    for (const QString &schemaName : ownSchemas) {
        const bool exists = !server
                                 .scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace "
                                                        "WHERE nspname = lower($1)"),
                                         {schemaName})
                                 .isEmpty();
        if (exists && !options.replace)
            throw PlantError(QStringLiteral("O banco do servidor já tem uma planta (esquema %1)")
                                 .arg(schemaName));
    }
    const bool superuser =
        server.scalar(QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles "
                                     "WHERE rolname = current_user")) == QLatin1String("t");
    if (superuser) // the users' verifiers go in ALTER ROLE statements: none of them in a log
        server.exec(
            QStringLiteral("SET log_statement = 'none'; SET log_min_duration_statement = -1; "
                           "SET log_min_error_statement = panic"));
    const QString owner = quoteIdentifier(QLatin1String(kOwnerRole));
    const QString logins = quoteIdentifier(QLatin1String(kLoginGroup));
    const QString role = quoteIdentifier(QLatin1String(kRole));

    // The server's roles are the whole cluster's: made once, left for other plants.
    for (const char *name : {kOwnerRole, kLoginGroup, kRole}) {
        if (server
                .scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"),
                        {QLatin1String(name)})
                .isEmpty())
            server.exec(
                QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quoteIdentifier(QLatin1String(name))));
    }
    // The owner of the plant's data and programs can do nothing else: whatever took over
    // one of its programs would hold the plant, not the server.
    server.exec(QStringLiteral("ALTER ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                               "NOREPLICATION NOBYPASSRLS INHERIT")
                    .arg(owner));
    if (!superuser)
        server.exec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(owner));
    else // to read a session's start time, which binds its role record to it
        server.exec(QStringLiteral("GRANT pg_read_all_stats TO %1").arg(owner));

    server.exec(QStringLiteral("BEGIN"));
    for (const QString &schemaName : ownSchemas)
        server.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName));
    for (const QString &schemaName : ownSchemas)
        server.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(schemaName, owner));
    server.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA KORVA_AUTH"));
    server.exec(QStringLiteral("GRANT TEMPORARY ON DATABASE %1 TO %2")
                    .arg(quoteIdentifier(database), owner));

    // Everything of the plant is made by, and belongs to, the owner role.
    server.exec(QStringLiteral("SET ROLE %1").arg(owner));
    QStringList indexes;
    for (const QString &schemaName : schemas) {
        const QString data = dataSchema(schemaName);
        server.exec(QStringLiteral("SET search_path = %1, pg_catalog, pg_temp").arg(data));
        for (const QString &statement : schema::schemaDdl(schemaName)) {
            if (statement.startsWith(QLatin1String("CREATE INDEX")))
                indexes << QStringLiteral("SET search_path = %1, pg_catalog, pg_temp; %2")
                               .arg(data, serverDdl(statement));
            else
                server.exec(serverDdl(statement));
        }
        server.exec(QStringLiteral("SET search_path = pg_catalog, pg_temp"));
        // Rows from the file, so both backends hold the same plant.
        for (const QString &table : plantTables(plant, schemaName)) {
            SqliteStatement rows(plant.handle(),
                                 QStringLiteral("SELECT * FROM %1.%2").arg(schemaName, table));
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(rows.get()); ++c)
                columns << QString::fromUtf8(sqlite3_column_name(rows.get(), c));
            server.copy(data + QLatin1Char('.') + table, columns, [&](QByteArray &line) {
                if (!rows.step())
                    return false;
                for (int c = 0; c < columns.size(); ++c) {
                    if (c)
                        line += '\t';
                    appendCopyValue(line, rows.get(), c);
                }
                line += '\n';
                return true;
            });
        }
    }
    for (const QString &index : indexes)
        server.exec(index);
    server.exec(QStringLiteral("SET search_path = pg_catalog, pg_temp"));
    server.exec(serverSql("indexes"));

    server.exec(serverSql("auth"));
    // The views that the module reads: each table under its own name, planned only for
    // a session with the application role (the gate is folded while the statement is
    // planned, see KORVA_AUTH.PAPEL_ATIVO).
    for (const QString &schemaName : schemas) {
        for (const QString &table : plantTables(plant, schemaName))
            server.exec(QStringLiteral("CREATE VIEW %1.%2 AS SELECT * FROM %3.%2 "
                                       "WHERE korva_auth.papel_ativo()")
                            .arg(schemaName, table, dataSchema(schemaName)));
    }
    // The programs read the views.
    server.exec(serverSql("programs"));
    server.exec(serverSql("oracle"));
    {
        SqliteStatement roles(plant.handle(),
                              QStringLiteral("SELECT NOME, SALT, ITERACOES, HASH FROM main.PAPEL"));
        while (roles.step())
            server.exec(QStringLiteral("INSERT INTO KORVA_AUTH.PAPEL (NOME, SALT, ITERACOES, "
                                       "CHAVE_ARMAZENADA) VALUES ($1, decode($2, 'hex'), "
                                       "$3::INTEGER, decode($4, 'hex'))"),
                        {roles.textValue(0), QString::fromLatin1(roles.blobValue(1).toHex()),
                         QString::number(roles.intValue(2)),
                         QString::fromLatin1(storedKey(roles.blobValue(3)).toHex())});
        SqliteStatement members(plant.handle(),
                                QStringLiteral("SELECT USUARIO, PAPEL FROM main.PAPEL_USUARIO"));
        while (members.step())
            server.exec(
                QStringLiteral(
                    "INSERT INTO KORVA_AUTH.PAPEL_USUARIO (USUARIO, PAPEL) VALUES ($1, $2)"),
                {members.textValue(0), members.textValue(1)});
    }
    // Every grantee's counters of role checks.
    server.exec(QStringLiteral("SELECT korva_auth.prepara_contas()"));
    server.exec(QStringLiteral("RESET ROLE"));
    server.exec(serverSql("grants"));
    if (superuser)
        server.exec(serverSql("catalog"));
    else
        warn(QStringLiteral("O publicador não é superusuário: os usuários da planta continuam "
                            "podendo usar travas consultivas, objetos grandes e as estatísticas "
                            "das tabelas no banco \"%1\" (veja hostdb/README.md)")
                 .arg(database));

    server.exec(
        QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(quoteIdentifier(database)));
    // The outer-joined report queries reach the server as JOIN chains in the order they
    // name their tables, the table that the opening's key selects first. Their
    // statements are prepared once and run for every opening with a plan made without
    // the values: the filter switches ("(:F = 1 AND ...) OR :F = 0") then look so
    // selective that a reordering planner starts from a whole table (a lot table scan
    // and 35,000 weighings for 80 readings). Keeping the written order gives the plan
    // that starts from the opening, and plans an eleven-table chain in a few
    // milliseconds instead of hundreds. Comma-separated FROM lists are still ordered
    // by the planner.
    // A plan made without the values is never the better one for these statements: the
    // report's header query, run a sixth time in a session, took seconds instead of
    // milliseconds with it. Each run plans with its values (a few milliseconds).
    server.exec(QStringLiteral("ALTER DATABASE %1 SET join_collapse_limit = 1; "
                               "ALTER DATABASE %1 SET plan_cache_mode = force_custom_plan; "
                               // A day's rows are read from memory: an index probe per
                               // carcass costs less than hashing the whole slaughter
                               // table (the header query of a day: 116 ms instead of 215).
                               "ALTER DATABASE %1 SET random_page_cost = 1.0; "
                               "ALTER DATABASE %1 SET cpu_tuple_cost = 0.03; "
                               "ALTER DATABASE %1 SET effective_cache_size = '4GB'; "
                               // Compiling a statement costs more than it saves here: a
                               // month of the pH panel spent 0.3 s of 2.3 in the JIT.
                               "ALTER DATABASE %1 SET jit = off; "
                               // The comparison operators of R10_ORA apply without a schema.
                               "ALTER DATABASE %1 SET search_path = %2")
                    .arg(quoteIdentifier(database), sessionSearchPath()));

    // Users: login roles with the file's password hashes as SCRAM verifiers.
    const int users =
        int(plant.scalar(QStringLiteral("SELECT count(*) FROM main.USUARIO")).toInt());
    // What the server takes, less the superusers' reserve: each plant login gets a share
    // that leaves room for every other one and for the server's other users.
    const int available =
        server
            .scalar(QStringLiteral("SELECT current_setting('max_connections')::int - "
                                   "current_setting('superuser_reserved_connections')::int"))
            .toInt();
    const int connectionLimit = options.connectionLimit > 0 ? options.connectionLimit
                                                            : std::max(1, available / (users + 1));
    SqliteStatement rows(plant.handle(),
                         QStringLiteral("SELECT U.NOME, U.SALT, U.ITERACOES, U.HASH, "
                                        "EXISTS (SELECT 1 FROM main.PAPEL_USUARIO P "
                                        "WHERE P.USUARIO = U.NOME AND P.PAPEL = ?1) "
                                        "FROM main.USUARIO U ORDER BY U.NOME"));
    sqlite3_bind_text(rows.get(), 1, kRole, -1, SQLITE_STATIC);
    while (rows.step()) {
        const QString name = rows.textValue(0);
        checkRoleName(name);
        const QString verifier =
            scramVerifier(rows.blobValue(1), int(rows.intValue(2)), rows.blobValue(3));
        // Roles belong to the whole server: a user already there gets the file's password.
        if (server
                .scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"),
                        {name})
                .isEmpty())
            execFormatted(server, QStringLiteral("CREATE ROLE %I LOGIN"), {name});
        execFormatted(server, QStringLiteral("ALTER ROLE %I LOGIN CONNECTION LIMIT %s PASSWORD %L"),
                      {name, QString::number(connectionLimit), verifier});
        // The values bound to a login's statements never reach the log, whatever
        // log_statement says (both settings are the superuser's to change; a login may
        // raise the second in a session of its own, and the module sets it back).
        if (superuser)
            execFormatted(
                server,
                QStringLiteral("ALTER ROLE %I IN DATABASE %I SET log_parameter_max_length = 0; "
                               "ALTER ROLE %1$I IN DATABASE %2$I "
                               "SET log_parameter_max_length_on_error = 0"),
                {name, database});
        execFormatted(server, QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I"),
                      {database, name});
        execFormatted(server, QStringLiteral("GRANT %I TO %I"), {QLatin1String(kLoginGroup), name});
        if (rows.intValue(4))
            execFormatted(server, QStringLiteral("GRANT %I TO %I"), {QLatin1String(kRole), name});
    }
    // Logins are the cluster's: those of other plants count too.
    const int limits =
        server
            .scalar(
                QStringLiteral("SELECT COALESCE(sum(r.rolconnlimit), 0) FROM pg_catalog.pg_roles r "
                               "WHERE r.rolcanlogin AND r.rolconnlimit > 0 AND "
                               "pg_catalog.pg_has_role(r.oid, $1, 'MEMBER')"),
                {QLatin1String(kLoginGroup)})
            .toInt();
    if (limits > available)
        warn(QStringLiteral("Os limites de conexão dos usuários da planta somam %1 sessões e o "
                            "servidor aceita %2 (max_connections menos as reservadas ao "
                            "superusuário): usuários juntos podem tomar todas as conexões; "
                            "reduza --connection-limit ou aumente max_connections")
                 .arg(limits)
                 .arg(available));
    server.exec(QStringLiteral("COMMIT"));
    // Vacuumed as well as analysed: a plant just loaded has no page marked all-visible, and
    // until autovacuum comes by every index-only scan would still read the tables.
    server.exec(QStringLiteral("VACUUM (ANALYZE)"));
}

QString ServerPlant::clientConnInfo(const QString &adminConnInfo)
{
    static const QRegularExpression credentials(
        QStringLiteral(R"((^|\s)(user|password|passfile)\s*=\s*('[^']*'|\S+))"));
    QString info = adminConnInfo;
    info.remove(credentials);
    return info.simplified();
}

QString ServerPlant::createDatabase(const QString &adminConnInfo, const QString &name)
{
    AdminSession server(adminConnInfo);
    server.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                    .arg(quoteIdentifier(name)));
    static const QRegularExpression dbname(QStringLiteral(R"((^|\s)dbname\s*=\s*('[^']*'|\S+))"));
    QString info = adminConnInfo;
    info.remove(dbname);
    return info.simplified() + QStringLiteral(" dbname=") + name;
}

void ServerPlant::dropDatabase(const QString &adminConnInfo, const QString &name)
{
    AdminSession server(adminConnInfo);
    server.exec(
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(name)));
}

void ServerPlant::exec(const QString &adminConnInfo, const QString &sql)
{
    AdminSession server(adminConnInfo);
    server.exec(sql);
}

void ServerPlant::execOnPlant(const QString &adminConnInfo, const QString &sql)
{
    static const QRegularExpression schemaPrefix(
        QStringLiteral(R"(\b(KORVA(?:_PEC|_PCP|_MAT|_FIS)?)\.)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    text.replace(schemaPrefix, QStringLiteral("\\1_DADOS."));
    exec(adminConnInfo, text);
}

} // namespace hostdb
