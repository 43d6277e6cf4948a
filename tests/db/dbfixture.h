#pragma once

#include "db/connection.h"
#include "db/query.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace dbtest {

/// Creates a SQLite file and runs a script of statements in it (straight through the
/// SQLite library, so that fixtures do not depend on the layer under test).
void createDatabase(const QString &path, const QString &script);

/// Runs a statement on a database file straight through SQLite and returns the first
/// column of every row as text ("<null>" for null).
QStringList sqliteColumn(const QString &path, const QString &sql);

/// The rows of an open query as "a|b|c" texts, null shown as "<null>".
QStringList rowsOf(db::Query &query);

/// Opens sql on the connection with the given parameter values, returns rowsOf().
QStringList select(db::Connection &connection, const QString &sql,
                   const QList<QPair<QString, QVariant>> &params = {});

/// A database file with the plant-like tables the adapter tests join, and a
/// connection on it with that file attached as KORVA_PEC.
class PlantFixture
{
public:
    PlantFixture();
    QTemporaryDir dir;
    QString mainPath;
    QString pecPath;
    db::Connection connection;
};

/// A small embedded server: a session company, a role with a password, the user
/// name, the date-format procedure, and a per-session list table in place of
/// KORVA.CLAUSULA_IN.
class TestServer : public db::EmbeddedServer
{
public:
    void openSession(db::Connection &connection, sqlite3 *handle) override;
    void closeSession(db::Connection &connection, sqlite3 *handle) override;
    QStringList storedPrograms() const override;
    QString redirectTable(const QString &qualifiedUpperName) const override;

    QString rolePassword = QStringLiteral("s3cret");
    int openSessions = 0;
    QStringList rolesEnabled;
    int nlsCalls = 0;
};

/// Installs a TestServer for the lifetime of the guard.
class ServerGuard
{
public:
    ServerGuard();
    ~ServerGuard();
    std::shared_ptr<TestServer> server;
};

} // namespace dbtest
