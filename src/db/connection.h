#pragma once

#include "db/fieldtype.h"
#include "db/parameterlist.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;
struct pg_cancel;
class QSqlDatabase;

namespace db {

class Connection;

/// Stops, from any thread, the statement a connection is running: the statement fails
/// with the backend's "interrupted" / "canceling statement" error. Bound to the session
/// open when it was taken; once that session is closed, interrupt() does nothing.
class StatementInterrupter
{
public:
    ~StatementInterrupter();
    void interrupt();

private:
    friend class Connection;
    void arm(sqlite3 *handle, pg_cancel *cancel);
    void disarm();

    std::mutex m_mutex;
    sqlite3 *m_handle = nullptr;
    pg_cancel *m_cancel = nullptr;
};
class StatementCache;
struct Translation;

/// The embedded server behind the SQLite driver (implemented by hostdb). It turns a
/// freshly opened SQLite handle into a database session: schemas attached, stored
/// programs registered, user authenticated. Installed once per process.
class EmbeddedServer
{
public:
    virtual ~EmbeddedServer() = default;
    /// Called right after the file is opened and before the after-connect hook.
    /// Throws DatabaseError to refuse the session (the connection is then closed).
    virtual void openSession(Connection &connection, sqlite3 *handle) = 0;
    /// Called before the handle is closed.
    virtual void closeSession(Connection &connection, sqlite3 *handle) = 0;
    /// Qualified names of the stored programs the server registers as SQLite functions
    /// under exactly that (upper-case, dotted) name, e.g. "KORVA.PKG_KORVA.GET_EMPRESA".
    /// The adapter turns any mention of one of them, with or without parentheses, in
    /// SQL or as the one call of an anonymous block, into a call of that function.
    virtual QStringList storedPrograms() const = 0;
    /// A table the server keeps elsewhere than its Oracle name says (for example a
    /// per-session table): returns the SQLite name to use, or an empty string.
    virtual QString redirectTable(const QString &qualifiedUpperName) const
    {
        Q_UNUSED(qualifiedUpperName);
        return {};
    }
};

void setEmbeddedServer(std::shared_ptr<EmbeddedServer> server);
std::shared_ptr<EmbeddedServer> embeddedServer();

/// What a plant database on a PostgreSQL server (driver QPSQL) adds to the dialect,
/// implemented by hostdb: the stored programs it has as server functions (named by
/// serverFunctionName()), the tables it keeps elsewhere (the per-session list table) and
/// the statements that make each new session ready. Installed once per process.
class ServerCatalog
{
public:
    virtual ~ServerCatalog() = default;
    virtual QStringList storedPrograms() const = 0;
    /// Those of the stored programs that the server also has in table form (see
    /// AdapterContext::tableFormPrograms).
    virtual QStringList tableFormPrograms() const { return {}; }
    /// The server's name for a table kept elsewhere than its Oracle name says, or empty.
    virtual QString redirectTable(const QString &qualifiedUpperName) const = 0;
    /// Run right after the server connection opens, before the after-connect hook.
    virtual QStringList sessionStatements() const = 0;
    /// Enables the application role for the connection's session with the password
    /// (SET ROLE ... IDENTIFIED BY on a server); throws DatabaseError.
    virtual void enableRole(Connection &connection, const QString &role,
                            const QString &password) const = 0;
};

void setServerCatalog(std::shared_ptr<ServerCatalog> catalog);
std::shared_ptr<ServerCatalog> serverCatalog();

/// One database connection: an ordered parameter list, open/close, hooks and the
/// field type mapping rules every query on it applies.
///
/// Parameters read on open: "Database" (for the embedded driver: the database file; for
/// QPSQL: a libpq connection string), "User_Name", "Password". The driver id "Ora" means
/// Oracle: the embedded SQLite server by default, a PostgreSQL server holding the plant
/// (QPSQL, SQL translated like the embedded one's), or the Qt driver named by
/// setBackendDriver() ("QOCI", "QODBC") in production, with the SQL passed unchanged.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(const QString &connectionName = QStringLiteral("OracleConnection"),
                        QObject *parent = nullptr);
    ~Connection() override;

    QString connectionName() const;
    void setConnectionName(const QString &name);

    QString driverId() const;
    void setDriverId(const QString &driverId);

    /// Qt SQL driver that carries the connection: "QSQLITE" (embedded, default),
    /// "QPSQL", "QOCI" or "QODBC".
    QString backendDriver() const;
    void setBackendDriver(const QString &qtDriver);

    ParameterList &params();
    const ParameterList &params() const;

    bool loginPrompt() const { return false; }

    MappingRules &mappingRules();
    const MappingRules &mappingRules() const;

    void open();
    void close();
    bool connected() const;

    /// Makes this (closed) connection open the same database as `other`: its driver,
    /// parameters, mapping rules, role rounds and connect hooks. For a second session of
    /// the same user, e.g. one read on a worker thread (a Qt connection is used only in
    /// the thread that opened it).
    void copySettingsFrom(const Connection &other);
    /// What stops this connection's running statement from another thread; empty while
    /// the connection is closed.
    std::shared_ptr<StatementInterrupter> interrupter() const;

    /// The fewest PBKDF2 rounds a server may ask for the role's password (100,000).
    int minimumRoleRounds() const { return m_minimumRoleRounds; }
    void setMinimumRoleRounds(int rounds) { m_minimumRoleRounds = rounds; }

    std::function<void(Connection &)> beforeConnect;
    std::function<void(Connection &)> afterConnect;

    /// Per-session data of the embedded server (the session's company, user, ...).
    void setSessionData(std::shared_ptr<void> data);
    std::shared_ptr<void> sessionData() const;

    // Used by Query and by the embedded server.
    QSqlDatabase database() const;
    sqlite3 *sqliteHandle() const; ///< null unless the backend is QSQLITE and open
    bool isEmbedded() const;
    bool isPostgres() const;
    /// Whether texts are translated from Oracle's dialect before they run.
    bool translates() const { return isEmbedded() || isPostgres(); }
    StatementCache &statementCache();
    /// The target's dialect of an Oracle text, translated once per connection and
    /// session (stored programs and table redirects come from the embedded server or
    /// the server catalogue). Throws DatabaseError naming a construct it cannot translate.
    /// Texts that carry a secret are translated anew each time, never kept.
    Translation translate(const QString &oracleText);
    /// On a PostgreSQL server, the statement that makes the session plan the next
    /// statements once for any values (a statement run again and again with other
    /// values, as a detail per master row) or, the database's default, at each run
    /// with its values; empty when the session already plans so, or elsewhere.
    QString planModeChange(bool once) const;
    /// The change above ran.
    void planModeChanged(bool once);
    /// A server connection that was lost (server restarted, network cut), or an embedded
    /// database whose file was replaced, is opened again, with the after-connect hook,
    /// before the next statement runs; not while a SessionPin holds the connection to a
    /// session: then the statement fails with sessionLostMessage().
    void reconnectIfLost();
    /// A statement failed because the server connection is gone.
    void markLost();

    /// The identity of the session now open: a number no earlier session of this process
    /// had. 0 when the connection is closed, was found lost, or (embedded) a database file
    /// of the session is no longer the one it opened.
    quint64 session() const;
    /// The session the next statement runs in: a lost one is replaced first (as before a
    /// statement). Throws DatabaseError when no session can be had.
    quint64 readySession();

    /// Whether the target can hold a consistent read-only view for a report (PostgreSQL
    /// and Oracle servers).
    bool hasSnapshots() const;
    /// Starts a read-only transaction whose statements all see the database as at its
    /// first statement. Statements that write only the session's own list-filter table
    /// still may. Does nothing where hasSnapshots() is false or one is open. Whether it
    /// began one, which its caller then ends.
    bool beginSnapshot();
    /// Ends the snapshot begun on this session (its writes to the session's table are
    /// kept); nothing when none is open or its session is gone.
    void endSnapshot();
    bool inSnapshot() const;

private:
    friend class SessionPin;
    /// Embedded: a file the session opened that its path no longer names, or empty.
    QString replacedFile() const;
    /// Why a statement may not run in the session now open for a pin's holder.
    QString otherSessionMessage(const QString &reading) const;

    struct Private;
    std::unique_ptr<Private> d;
    int m_minimumRoleRounds = 100'000;
};

/// The message of a statement refused because the session it needs was lost: `reading`
/// names what was being read ("do relatório", "do painel").
QString sessionLostMessage(const QString &reading);

/// Holds a connection to one session while alive: work that keeps state in its session
/// (the filter lists in the session's table, a snapshot) and must not go on in another.
/// Every statement run meanwhile either runs in that session or fails with
/// sessionLostMessage(reading); a lost session is not replaced. Pins nest.
class SessionPin
{
public:
    /// Throws DatabaseError(sessionLostMessage(reading)) when the connection's session is
    /// no longer `session`.
    SessionPin(Connection &connection, quint64 session, const QString &reading);
    ~SessionPin();
    SessionPin(const SessionPin &) = delete;
    SessionPin &operator=(const SessionPin &) = delete;

    /// Throws as the constructor does when the session is no longer the pinned one.
    void check() const;

private:
    Connection &m_connection;
    quint64 m_session;
    QString m_reading;
    quint64 m_outerSession;
    QString m_outerReading;
};

} // namespace db
