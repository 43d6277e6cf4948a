/*
 * Exercises the life of a db::Connection: refused opens, the hooks around a connect, reconnecting,
 * and the session number that tells one opening from another. The tests work on files in temporary
 * folders, either the one-table file of makeDatabase() or the PlantFixture files. Where a server
 * session matters, ServerGuard is declared before the connection, so that the server is there at
 * open() and outlives the connection. Failures are expected as db::DatabaseError, and after them
 * the tests look at what state the connection was left in.
 */
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"

#include "dbfixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The file lives in the caller's folder and is deleted with it, so the folder must be declared
// before a connection that uses the path.
QString makeDatabase(QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    dbtest::createDatabase(path, QStringLiteral("CREATE TABLE T(X VARCHAR2(10)); INSERT INTO T VALUES ('abc');"));
    return path;
}

} // namespace

TEST(Connection, RefusesWhatItCannotOpenWithAClearErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString existing = makeDatabase(dir);
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    struct Case
    {
        const char *name;
        QString driverId;
        QString backend;
        QString database;
        const char *messagePart;
    };
    // Each case spoils one thing. The two with an unknown driver name an existing file, so the
    // file cannot be the reason for the refusal.
    const Case cases[] = {
        {"missing file", QStringLiteral("Ora"), QStringLiteral("QSQLITE"), missing,
         "não existe ou não é um arquivo"},
        {"no file named", QStringLiteral("Ora"), QStringLiteral("QSQLITE"), QString(),
         "O arquivo da planta não foi informado"},
        {"a folder", QStringLiteral("Ora"), QStringLiteral("QSQLITE"), dir.path(),
         "não existe ou não é um arquivo"},
        {"unknown driver id", QStringLiteral("MSSQL"), QStringLiteral("QSQLITE"), existing,
         "Unknown driver ID 'MSSQL'"},
        {"unknown backend", QStringLiteral("Ora"), QStringLiteral("QNOSUCH"), existing,
         "'QNOSUCH' is not available"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case keeps settings of the previous one from leaking in.
        db::Connection connection;
        connection.setDriverId(c.driverId);
        connection.setBackendDriver(c.backend);
        connection.params().setValue(QStringLiteral("Database"), c.database);
        try {
            connection.open();
            ADD_FAILURE() << "open succeeded";
        } catch (const db::DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart))) << e.message().toStdString();
        }
        EXPECT_FALSE(connection.connected());
    }
    // SQLite creates a missing file by default when it opens one, so a refusal has to come before
    // that; otherwise an empty database would be left behind.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(Connection, HooksRunAroundTheConnectAndAFailingAfterConnectLeavesItOpen)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir);
    db::Connection connection(QStringLiteral("OracleConnection"));
    EXPECT_EQ(connection.connectionName(), QStringLiteral("OracleConnection"));
    EXPECT_EQ(connection.driverId(), QStringLiteral("Ora"));
    QStringList calls;
    // The flag is written as 0 or 1, so the entry records whether the connection was already open
    // when the hook ran.
    connection.beforeConnect = [&](db::Connection &c) {
        calls << QStringLiteral("before:%1").arg(c.connected());
        // The hook may still fill in the parameters.
        c.params().setValue(QStringLiteral("Database"), path);
    };
    connection.afterConnect = [&](db::Connection &c) {
        calls << QStringLiteral("after:%1").arg(c.connected());
        db::Query q(c);
        // The bad column makes open() of this query throw inside the hook. The error passes out of
        // connection.open(), but the connection itself had succeeded and stays usable.
        q.setSql(QStringLiteral("SELECT no_such_column FROM T"));
        q.open();
    };
    EXPECT_THROW(connection.open(), db::DatabaseError);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("before:0"), QStringLiteral("after:1")}));
    EXPECT_TRUE(connection.connected());
    EXPECT_NE(connection.sqliteHandle(), nullptr);

    connection.close();
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(connection.sqliteHandle(), nullptr);
    // Without its failing hook the second connect adds just a "before" entry, taking the list from
    // two to three.
    connection.afterConnect = nullptr;
    connection.open(); // runs the hooks again on every connect
    EXPECT_EQ(calls.size(), 3);
    connection.open(); // already open: nothing happens
    EXPECT_EQ(calls.size(), 3);
}

// Functions registered on Qt's handle vanish with it, so every open registers them.
TEST(Connection, DialectFunctionsAndTheServerSessionComeBackAfterReconnect)
{
    dbtest::ServerGuard guard;
    QTemporaryDir dir;
    const QString path = makeDatabase(dir);
    db::Connection connection;
    connection.params().setValue(QStringLiteral("Database"), path);
    // The second round is the real check: SUBSTR and USER must work on a new SQLite handle. X is
    // 'abc', so SUBSTR(X, 0, 2) gives "ab" and USER adds "TESTER". The session count going 1, 0,
    // 1, 0 shows that closing ends the server's session too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        connection.open();
        EXPECT_EQ(guard.server->openSessions, 1);
        EXPECT_EQ(dbtest::select(connection, QStringLiteral("SELECT SUBSTR(X, 0, 2) || USER FROM T")),
                  QStringList{QStringLiteral("abTESTER")});
        connection.close();
        EXPECT_EQ(guard.server->openSessions, 0);
    }
}

TEST(Connection, ASessionTheServerRefusesIsClosed)
{
    dbtest::ServerGuard guard;
    QTemporaryDir dir;
    db::Connection connection;
    connection.params().setValue(QStringLiteral("Database"), makeDatabase(dir));
    // The one user name TestServer::openSession() turns away. It throws during the connect, so the
    // half-open connection must be closed again and afterConnect must not run.
    connection.params().setValue(QStringLiteral("User_Name"), QStringLiteral("intruder"));
    bool afterConnectRan = false;
    connection.afterConnect = [&](db::Connection &) { afterConnectRan = true; };
    try {
        connection.open();
        FAIL() << "open succeeded";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01017")));
    }
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(afterConnectRan);
}

// A session is one opening of the connection. A file of it that another file replaced
// under the same name ends it: a statement of its own goes on in a new session on the new
// file; a reading pinned to the old session (a report's) refuses, naming the file, and
// so does one whose session closed under it.
TEST(Connection, AReplacedFileEndsTheSessionAndAPinnedReadingGoesOnInNoOther)
{
    dbtest::PlantFixture plant;
    db::Connection &connection = plant.connection;
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.LOTE");
    // Zero means no current session, so a live one is nonzero, and reopening must give a number
    // not equal to the earlier one.
    const quint64 first = connection.session();
    ASSERT_NE(first, 0u);
    connection.close();
    EXPECT_EQ(connection.session(), 0u);
    connection.open();
    const quint64 second = connection.session();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);

    // The changed copy takes over the name, so the path now leads to a different file. Inserting
    // into the original would only change its contents, which is not a replacement. The added lot
    // raises the count from 2 to 3.
    const QString copy = plant.pecPath + QStringLiteral(".novo");
    ASSERT_TRUE(QFile::copy(plant.pecPath, copy));
    dbtest::createDatabase(copy, QStringLiteral("INSERT INTO LOTE VALUES (3, 9, NULL);"));
    ASSERT_TRUE(QFile::remove(plant.pecPath));
    ASSERT_TRUE(QFile::rename(copy, plant.pecPath));
    // Nobody called close(): the replacement alone ends the session.
    EXPECT_EQ(connection.session(), 0u);
    try {
        const db::SessionPin pin(connection, second, QStringLiteral("do teste"));
        ADD_FAILURE() << "pinned to a session whose file was replaced";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("O arquivo do banco de dados \"%1\" foi substituído durante a "
                                 "leitura do teste; gere-o novamente.")
                      .arg(plant.pecPath));
    }
    // Nothing is pinned at this point, so the statement may reconnect. The afterConnect hook of
    // the fixture attaches the new file, and its third lot is seen.
    EXPECT_EQ(dbtest::select(connection, rows), QStringList{QStringLiteral("3")});
    const quint64 third = connection.session();
    EXPECT_NE(third, 0u);
    EXPECT_NE(third, second);

    // The pin stays in force to the end of the test, so the same select that reconnected above
    // must now fail once the connection is closed, and must not reopen it.
    const db::SessionPin pin(connection, third, QStringLiteral("do teste"));
    EXPECT_EQ(dbtest::select(connection, rows), QStringList{QStringLiteral("3")});
    connection.close();
    try {
        dbtest::select(connection, rows);
        ADD_FAILURE() << "a pinned reading went on in a new session";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.message(), db::sessionLostMessage(QStringLiteral("do teste")));
    }
    EXPECT_FALSE(connection.connected());
}
