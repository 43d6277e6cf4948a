/*
 * Builds the databases the tests read and plays the part of the embedded server. The file helpers
 * call SQLite directly, while rowsOf(), select() and PlantFixture go through the db layer.
 * TestServer::openSession() gives each connection a Session object and registers SQL functions
 * that receive it as user data, so the company number belongs to one session while the counters
 * and roles gather on the server. ServerGuard has to exist before a connection opens for any of
 * this to apply.
 */
#include "dbfixture.h"

#include "db/errors.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace dbtest {

// Returns void because the ASSERT macros need it; a failed one leaves this function but not the
// calling test. An existing file is opened as it is, so a script can also add to it.
void createDatabase(const QString &path, const QString &script)
{
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(handle, script.toUtf8().constData(), nullptr, nullptr, &error);
    // Copied before the SQLite buffer is freed. On success the pointer is null, which
    // sqlite3_free() accepts.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(handle);
    // Checked last, so a failing script still has its handle closed.
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

// Errors come back as marked texts in the list, so a comparison in the test fails and shows the
// reason.
QStringList sqliteColumn(const QString &path, const QString &sql)
{
    QStringList out;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it still has to be closed.
        sqlite3_close(handle);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(stmt, 0);
            out << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QStringLiteral("<null>"));
        }
    } else {
        out << QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(handle));
    }
    // Must come before the close, which refuses while a statement is alive. After a failed prepare
    // the statement is null and this does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return out;
}

// Starts again from the first row wherever the query stood and leaves it at the end. No rows give
// an empty list; an empty text stays apart from a null.
QStringList rowsOf(db::Query &query)
{
    QStringList rows;
    for (query.first(); !query.eof(); query.next()) {
        QStringList cells;
        for (int c = 0; c < query.fieldCount(); ++c) {
            const db::Field &f = query.field(c);
            cells << (f.isNull() ? QStringLiteral("<null>") : f.asString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList select(db::Connection &connection, const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    db::Query query(connection);
    // Set before the values, because the parameters are looked up by the names in this text.
    query.setSql(sql);
    for (const auto &[name, value] : params)
        query.param(name).setValue(value);
    query.open();
    return rowsOf(query);
}

PlantFixture::PlantFixture()
{
    mainPath = dir.filePath(QStringLiteral("main.db"));
    pecPath = dir.filePath(QStringLiteral("pec.db"));
    createDatabase(mainPath, QStringLiteral("CREATE TABLE EMPTY_MAIN(X INTEGER);"));
    // The tests' expected values rest on these rows. Weights 250.5 and 300 share lot 1, lot 2 has
    // only a null weight, and row 102 alone carries a time of day.
    createDatabase(pecPath, QStringLiteral(R"(
        CREATE TABLE LOTE(ID NUMBER, SEQ NUMBER(4), DESTINO NUMBER);
        CREATE TABLE REG(ID NUMBER, ID_LOTE NUMBER, ID_DIA NUMBER, SEXO CHAR(1), PESO NUMBER(10,2), DATA DATE);
        CREATE TABLE DIA(ID NUMBER, NUMERO VARCHAR2(20));
        CREATE TABLE DEST(ID NUMBER, SIGLA VARCHAR2(5), ATIVO NUMBER(1));
        CREATE TABLE PESAGEM(ID_LOTE NUMBER, LADO NUMBER(1), PESO NUMBER(10,2));
        INSERT INTO LOTE VALUES (1, 7, 10), (2, 8, NULL);
        INSERT INTO REG VALUES (100, 1, 500, 'F', 250.5, '2024-03-05'),
                               (101, 1, NULL, 'M', 300, '2024-03-05'),
                               (102, 2, 501, NULL, NULL, '2024-03-06 10:30:00');
        INSERT INTO DIA VALUES (500, 'D500'), (501, 'D501');
        INSERT INTO DEST VALUES (10, 'UE', 1), (11, 'CHN', 0);
        INSERT INTO PESAGEM VALUES (1, 1, 120), (1, 2, 130);
    )"));
    connection.params().setValue(QStringLiteral("Database"), mainPath);
    // A copy for the hook to capture, so that it does not depend on the fixture object.
    const QString pec = pecPath;
    // An attachment ends with its SQLite connection, so this belongs in the hook, which repeats it
    // after each reconnect.
    connection.afterConnect = [pec](db::Connection &c) {
        db::Query attach(c);
        attach.setSql(QStringLiteral("ATTACH DATABASE :file AS KORVA_PEC"));
        attach.param(QStringLiteral("file")).setString(pec);
        attach.execute();
    };
    connection.open();
}

// ------------------------------------------------------------------ TestServer

namespace {

// The connection owns this; the registered functions and the server pointer are plain references
// to things that must outlive the calls.
struct Session
{
    TestServer *server = nullptr;
    double company = 0;
};

QString text(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString();
}

void setCompany(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    static_cast<Session *>(sqlite3_user_data(ctx))->company = sqlite3_value_double(argv[0]);
    sqlite3_result_null(ctx);
}

void getCompany(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, static_cast<Session *>(sqlite3_user_data(ctx))->company);
}

void setNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    ++static_cast<Session *>(sqlite3_user_data(ctx))->server->nlsCalls;
    sqlite3_result_null(ctx);
}

// Takes the role name, then the password. The error text set here is what reaches the test as a
// DatabaseError.
void setRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *session = static_cast<Session *>(sqlite3_user_data(ctx));
    if (text(argv[1]) != session->server->rolePassword) {
        sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role", -1);
        return;
    }
    session->server->rolesEnabled << text(argv[0]);
    sqlite3_result_null(ctx);
}

void userName(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The literal lasts as long as the program, so SQLite need not copy it.
    sqlite3_result_text(ctx, "TESTER", -1, SQLITE_STATIC);
}

} // namespace

void TestServer::openSession(db::Connection &connection, sqlite3 *handle)
{
    // Thrown before anything is stored or counted, so a refused logon leaves openSessions
    // unchanged.
    if (connection.params().value(QStringLiteral("User_Name")) == QLatin1String("intruder"))
        throw db::DatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    auto session = std::make_shared<Session>();
    session->server = this;
    // The connection now shares ownership. Without it the Session would die at the end of this
    // function and the functions below would be left with a dangling pointer.
    connection.setSessionData(session);
    auto add = [&](const char *name, int argc, void (*fn)(sqlite3_context *, int, sqlite3_value **)) {
        sqlite3_create_function_v2(handle, name, argc, SQLITE_UTF8, session.get(), fn, nullptr, nullptr, nullptr);
    };
    // Registered under the full dotted name, which has to agree with storedPrograms().
    add("KORVA.PKG_KORVA.SET_EMPRESA", 1, setCompany);
    add("KORVA.PKG_KORVA.GET_EMPRESA", 0, getCompany);
    add("KORVA.SET_NLS_PARAMETERS", 0, setNls);
    add("SET_ROLE", 2, setRole);
    add("USER", 0, userName);
    // A temporary table is private to its SQLite connection and vanishes with it, giving each
    // session an empty list. redirectTable() sends KORVA.CLAUSULA_IN here.
    sqlite3_exec(handle, "CREATE TEMP TABLE CLAUSULA_IN(CHAVE NUMBER(10), NUMERO NUMBER, DATA DATE, CARACTER VARCHAR2(100))",
                 nullptr, nullptr, nullptr);
    ++openSessions;
}

void TestServer::closeSession(db::Connection &connection, sqlite3 *)
{
    connection.setSessionData(nullptr);
    --openSessions;
}

QStringList TestServer::storedPrograms() const
{
    // SET_ROLE and USER are registered as functions but not listed, as the tests reach them
    // through SET ROLE and USER, not as KORVA programs.
    return {QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"), QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"),
            QStringLiteral("KORVA.SET_NLS_PARAMETERS")};
}

QString TestServer::redirectTable(const QString &qualifiedUpperName) const
{
    // An empty result means the table is not redirected.
    return qualifiedUpperName == QLatin1String("KORVA.CLAUSULA_IN") ? QStringLiteral("temp.CLAUSULA_IN") : QString();
}

ServerGuard::ServerGuard() : server(std::make_shared<TestServer>())
{
    db::setEmbeddedServer(server);
}

ServerGuard::~ServerGuard()
{
    // The member still holds the server while this runs; it is released afterwards.
    db::setEmbeddedServer(nullptr);
}

} // namespace dbtest
