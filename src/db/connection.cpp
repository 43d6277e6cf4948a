#include "db/connection.h"

#include "db/errors.h"
#include "db/oracleadapter.h"
#include "db/oraclefunctions.h"
#include "db/postgres.h"
#include "db/statementcache.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace db {

QString databaseMessage(const QSqlError &error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

namespace {

// How long a statement of an embedded database waits for another writer's lock before it
// fails with "database is locked": the connection's "BusyTimeout" in milliseconds, 5000
// when it is not given.
int busyTimeoutMs(const ParameterList &params)
{
    bool ok = false;
    const int ms = params.value(QStringLiteral("BusyTimeout")).toInt(&ok);
    return ok && ms >= 0 ? ms : 5000;
}

// The plant file is opened for reading and writing (the session's own tables live in it),
// so that is what is tried: SQLite's own "unable to open database file" names neither the
// file nor the system's reason.
QString plantFileAccess(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return QStringLiteral("Não foi possível abrir o arquivo da planta \"%1\" para leitura e "
                          "gravação: %2 (o usuário que roda o relatório precisa poder ler e "
                          "gravar o arquivo e a sua pasta).")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

std::shared_ptr<EmbeddedServer> &serverSlot()
{
    static std::shared_ptr<EmbeddedServer> server;
    return server;
}

std::shared_ptr<ServerCatalog> &catalogSlot()
{
    static std::shared_ptr<ServerCatalog> catalog;
    return catalog;
}

QAtomicInt connectionSerial;

// Sessions of every connection of this copy of the layer: an identity is never reused.
std::atomic<quint64> sessionSerial{0};

// A database file as the system knows it: the same path may come to name another file.
struct FileIdentity
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
};

bool identify(const QByteArray &path, FileIdentity &identity)
{
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0)
        return false;
    identity.path = path;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return true;
}

// The files the embedded session has open: the main database and the attached ones.
// Read through the library, not by a statement: the plant's session refuses pragmas
// until its role is enabled.
std::vector<FileIdentity> sessionFiles(sqlite3 *handle)
{
    std::vector<FileIdentity> files;
    for (int i = 0; const char *name = sqlite3_db_name(handle, i); ++i) {
        const char *file = sqlite3_db_filename(handle, name);
        FileIdentity identity;
        if (file && *file && identify(QByteArray(file), identity))
            files.push_back(identity);
    }
    return files;
}

} // namespace

QString sessionLostMessage(const QString &reading)
{
    return QStringLiteral("A sessão com o banco de dados foi perdida durante a leitura %1; "
                          "gere-o novamente.")
        .arg(reading);
}

void setServerCatalog(std::shared_ptr<ServerCatalog> catalog)
{
    catalogSlot() = std::move(catalog);
}

std::shared_ptr<ServerCatalog> serverCatalog()
{
    return catalogSlot();
}

void setEmbeddedServer(std::shared_ptr<EmbeddedServer> server)
{
    serverSlot() = std::move(server);
}

std::shared_ptr<EmbeddedServer> embeddedServer()
{
    return serverSlot();
}

struct Connection::Private
{
    explicit Private(Connection &q) : statements(q) {}
    QString name;
    QString driverId = QStringLiteral("Ora");
    QString backend = QStringLiteral("QSQLITE");
    ParameterList params;
    MappingRules rules;
    QString qtName; ///< Qt's name of the open database, empty when closed
    sqlite3 *handle = nullptr;
    std::shared_ptr<EmbeddedServer> server;
    std::shared_ptr<void> sessionData;
    StatementCache statements;
    std::unique_ptr<OracleAdapter> adapter;
    bool lost = false; ///< closed because the server connection was lost, not by the caller
    /// The session plans statements once, for any values (1), at each run (0), or it is
    /// not known (-1: a snapshot's transaction may have undone a change).
    int planOnce = 0;
    quint64 session = 0;             ///< identity of the open session, 0 when closed
    std::vector<FileIdentity> files; ///< embedded: the files the session opened
    quint64 pinned = 0;              ///< the session a SessionPin holds the connection to
    QString pinnedReading;           ///< what the pin's holder reads, for its message
    bool snapshot = false;           ///< a snapshot's transaction is open
    quint64 snapshotSession = 0;     ///< the session it was begun in
    std::shared_ptr<StatementInterrupter> interrupter; ///< of the open session
};

StatementInterrupter::~StatementInterrupter()
{
    disarm();
}

void StatementInterrupter::arm(sqlite3 *handle, pg_cancel *cancel)
{
    const std::lock_guard lock(m_mutex);
    m_handle = handle;
    m_cancel = cancel;
}

void StatementInterrupter::disarm()
{
    const std::lock_guard lock(m_mutex);
    m_handle = nullptr;
    if (m_cancel)
        PQfreeCancel(m_cancel);
    m_cancel = nullptr;
}

void StatementInterrupter::interrupt()
{
    // Under the lock, so that the session cannot close in between.
    const std::lock_guard lock(m_mutex);
    if (m_handle)
        sqlite3_interrupt(m_handle);
    if (m_cancel) {
        char error[256];
        PQcancel(m_cancel, error, int(sizeof error));
    }
}

Connection::Connection(const QString &connectionName, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(*this))
{
    d->name = connectionName;
}

Connection::~Connection()
{
    close();
}

QString Connection::connectionName() const
{
    return d->name;
}
void Connection::setConnectionName(const QString &name)
{
    d->name = name;
}
QString Connection::driverId() const
{
    return d->driverId;
}
void Connection::setDriverId(const QString &driverId)
{
    d->driverId = driverId;
}
QString Connection::backendDriver() const
{
    return d->backend;
}
void Connection::setBackendDriver(const QString &qtDriver)
{
    d->backend = qtDriver.trimmed().toUpper();
}
ParameterList &Connection::params()
{
    return d->params;
}
const ParameterList &Connection::params() const
{
    return d->params;
}
void Connection::copySettingsFrom(const Connection &other)
{
    d->driverId = other.d->driverId;
    d->backend = other.d->backend;
    d->params = other.d->params;
    d->rules = other.d->rules;
    m_minimumRoleRounds = other.m_minimumRoleRounds;
    beforeConnect = other.beforeConnect;
    afterConnect = other.afterConnect;
}

std::shared_ptr<StatementInterrupter> Connection::interrupter() const
{
    return d->interrupter;
}

MappingRules &Connection::mappingRules()
{
    return d->rules;
}
const MappingRules &Connection::mappingRules() const
{
    return d->rules;
}
bool Connection::connected() const
{
    return !d->qtName.isEmpty();
}
void Connection::setSessionData(std::shared_ptr<void> data)
{
    d->sessionData = std::move(data);
}
std::shared_ptr<void> Connection::sessionData() const
{
    return d->sessionData;
}
sqlite3 *Connection::sqliteHandle() const
{
    return d->handle;
}
bool Connection::isEmbedded() const
{
    return d->backend == QLatin1String("QSQLITE");
}
bool Connection::isPostgres() const
{
    return d->backend == QLatin1String("QPSQL");
}
StatementCache &Connection::statementCache()
{
    return d->statements;
}

QSqlDatabase Connection::database() const
{
    if (d->qtName.isEmpty())
        return {};
    return QSqlDatabase::database(d->qtName, false);
}

Translation Connection::translate(const QString &oracleText)
{
    if (!d->adapter) {
        AdapterContext context;
        if (isPostgres()) {
            context.target = SqlTarget::Postgres;
            if (const auto catalog = serverCatalog()) {
                context.storedPrograms = catalog->storedPrograms();
                context.tableFormPrograms = catalog->tableFormPrograms();
                context.redirectTable = [catalog](const QString &name) {
                    return catalog->redirectTable(name);
                };
            }
        } else if (d->server) {
            context.storedPrograms = d->server->storedPrograms();
            std::weak_ptr<EmbeddedServer> server = d->server;
            context.redirectTable = [server](const QString &name) {
                const auto s = server.lock();
                return s ? s->redirectTable(name) : QString();
            };
        }
        d->adapter = std::make_unique<OracleAdapter>(context);
    }
    return d->adapter->translate(oracleText);
}

void Connection::open()
{
    if (connected())
        return;
    if (beforeConnect)
        beforeConnect(*this);
    if (d->driverId.compare(QLatin1String("Ora"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(QStringLiteral("Unknown driver ID '%1'").arg(d->driverId));
    if (!QSqlDatabase::isDriverAvailable(d->backend))
        throw DatabaseError(
            QStringLiteral("Database driver '%1' is not available").arg(d->backend));

    const QString databaseName = d->params.value(QStringLiteral("Database"));
    // The object's address keeps the Qt name unique even when two copies of this layer
    // (each with its own counter) live in one process, e.g. a host and a loaded module.
    const QString qtName = QStringLiteral("r10db-%1-%2-%3")
                               .arg(d->name)
                               .arg(quintptr(this), 0, 16)
                               .arg(connectionSerial.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(d->backend, qtName);
        QString error;
        if (isEmbedded()) {
            const QFileInfo file(databaseName);
            if (databaseName.isEmpty())
                error = QStringLiteral("O arquivo da planta não foi informado (SERVER NAME do "
                                       "texto de parâmetros de conexão).");
            else if (!file.exists() || !file.isFile())
                error = QStringLiteral("O arquivo da planta \"%1\" não existe ou não é um "
                                       "arquivo.")
                            .arg(databaseName);
            else
                error = plantFileAccess(file.absoluteFilePath());
            // mode=rw: open read-write and never create a missing file.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(busyTimeoutMs(d->params)));
            db.setDatabaseName(
                QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                QStringLiteral("?mode=rw"));
        } else if (isPostgres()) {
            postgres::configure(db, databaseName, d->params.value(QStringLiteral("User_Name")),
                                d->params.value(QStringLiteral("Password")));
        } else {
            db.setDatabaseName(databaseName);
            db.setUserName(d->params.value(QStringLiteral("User_Name")));
            db.setPassword(d->params.value(QStringLiteral("Password")));
        }
        if (error.isEmpty() && !db.open()) {
            error = databaseMessage(db.lastError());
            if (isPostgres())
                error = postgres::logonMessage(error);
        }
        if (!error.isEmpty()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
            throw DatabaseError(error);
        }
    }
    d->qtName = qtName;
    d->adapter.reset();
    d->session = ++sessionSerial;

    if (isEmbedded()) {
        const QVariant v = database().driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            d->handle = *static_cast<sqlite3 *const *>(v.constData());
        if (!d->handle) {
            close();
            throw DatabaseError(QStringLiteral("The SQLite driver gave no database handle"));
        }
        try {
            // A double-quoted name that matches no column must be an error, not a text.
            sqlite3_db_config(d->handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
            sqlite3_db_config(d->handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
            // Oracle's LIKE tells upper from lower case.
            sqlite3_exec(d->handle, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
            oracle::registerFunctions(d->handle);
            d->server = embeddedServer();
            if (d->server)
                d->server->openSession(*this, d->handle);
            d->files = sessionFiles(d->handle);
            // Last, so that a session set-up that sets its own wait gives way to this one.
            sqlite3_busy_timeout(d->handle, busyTimeoutMs(d->params));
        } catch (...) {
            close();
            throw;
        }
    }
    if (isPostgres()) {
        const auto catalog = serverCatalog();
        try {
            for (const QString &statement :
                 catalog ? catalog->sessionStatements() : QStringList()) {
                QSqlQuery query(database());
                if (!query.exec(statement))
                    throw DatabaseError(databaseMessage(query.lastError()), statement);
            }
        } catch (...) {
            close();
            throw;
        }
    }
    d->interrupter = std::make_shared<StatementInterrupter>();
    if (d->handle) {
        d->interrupter->arm(d->handle, nullptr);
    } else if (isPostgres()) {
        const QVariant v = database().driver()->handle();
        if (v.isValid() &&
            (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0)) {
            if (PGconn *conn = *static_cast<PGconn *const *>(v.constData()))
                d->interrupter->arm(nullptr, PQgetCancel(conn));
        }
    }
    if (afterConnect)
        afterConnect(*this);
    // The session's set-up may attach files of its own.
    if (d->handle)
        d->files = sessionFiles(d->handle);
}

SessionPin::SessionPin(Connection &connection, quint64 session, const QString &reading)
    : m_connection(connection), m_session(session), m_reading(reading),
      m_outerSession(connection.d->pinned), m_outerReading(connection.d->pinnedReading)
{
    check();
    connection.d->pinned = session;
    connection.d->pinnedReading = reading;
}

SessionPin::~SessionPin()
{
    m_connection.d->pinned = m_outerSession;
    m_connection.d->pinnedReading = m_outerReading;
}

void SessionPin::check() const
{
    if (m_session == 0 || m_connection.session() != m_session)
        throw DatabaseError(m_connection.otherSessionMessage(m_reading));
}

void Connection::markLost()
{
    if (connected())
        d->lost = true;
}

QString Connection::replacedFile() const
{
    for (const FileIdentity &file : d->files) {
        FileIdentity now;
        if (!identify(file.path, now) || now.device != file.device || now.inode != file.inode)
            return QFile::decodeName(file.path);
    }
    return {};
}

quint64 Connection::session() const
{
    if (!connected() || d->lost)
        return 0;
    if (isEmbedded() && !replacedFile().isEmpty())
        return 0;
    return d->session;
}

QString Connection::otherSessionMessage(const QString &reading) const
{
    if (isEmbedded() && connected()) {
        if (const QString file = replacedFile(); !file.isEmpty())
            return QStringLiteral("O arquivo do banco de dados \"%1\" foi substituído durante "
                                  "a leitura %2; gere-o novamente.")
                .arg(QDir::toNativeSeparators(file), reading);
    }
    return sessionLostMessage(reading);
}

quint64 Connection::readySession()
{
    reconnectIfLost();
    if (!connected())
        throw DatabaseError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    return d->session;
}

void Connection::reconnectIfLost()
{
    // A file that another took the place of is read no more: the handle would go on
    // reading the old one, which nobody writes any longer.
    if (connected() && !d->lost && isEmbedded() && !replacedFile().isEmpty()) {
        if (d->pinned != 0)
            throw DatabaseError(otherSessionMessage(d->pinnedReading));
        d->lost = true;
    }
    // Work that keeps its state in its session (the lists it wrote, its snapshot) must
    // not go on in a new one, which has neither.
    if (d->pinned != 0 && session() != d->pinned)
        throw DatabaseError(otherSessionMessage(d->pinnedReading));
    // Only a statement that failed for it marks the connection lost: one found dead
    // before a statement could run would be replaced without the session's state (its
    // list rows among it), and a report under way would go on reading wrong rows.
    if (connected()) {
        if (!d->lost)
            return;
        close();
    } else if (!d->lost) {
        return;
    }
    // The session's set-up (afterConnect) runs its statements through here: the loss is
    // over once the new connection is up, or they would reconnect again without end.
    d->lost = false;
    try {
        open();
    } catch (...) {
        // Until the server answers again every statement tries once more and reports why
        // not. A set-up statement that failed otherwise leaves the session as open() does.
        if (!connected())
            d->lost = true;
        throw;
    }
}

QString Connection::planModeChange(bool once) const
{
    if (!isPostgres() || d->planOnce == int(once))
        return {};
    // RESET goes back to the database's own setting.
    return once ? QStringLiteral("SET plan_cache_mode = force_generic_plan")
                : QStringLiteral("RESET plan_cache_mode");
}

void Connection::planModeChanged(bool once)
{
    d->planOnce = int(once);
}

bool Connection::hasSnapshots() const
{
    return isPostgres() || d->backend == QLatin1String("QOCI");
}

bool Connection::inSnapshot() const
{
    return d->snapshot && session() == d->snapshotSession;
}

bool Connection::beginSnapshot()
{
    if (!hasSnapshots() || inSnapshot())
        return false;
    const quint64 current = readySession();
    QSqlDatabase db = database();
    QString statement;
    bool ok = true;
    QSqlError error;
    if (isPostgres()) {
        // Read only still lets the session write its temporary tables: the anomaly tally
        // goes into the list-filter table inside the snapshot.
        statement = QStringLiteral("START TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ");
        QSqlQuery start(db);
        ok = start.exec(statement);
        error = start.lastError();
    } else {
        // Oracle's read-only transaction refuses any insert, even into the session's
        // temporary table; a serializable one sees the database as at its start as well.
        statement = QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
        ok = db.transaction();
        error = db.lastError();
        if (ok) {
            QSqlQuery start(db);
            ok = start.exec(statement);
            if (!ok) {
                error = start.lastError();
                db.rollback();
            }
        }
    }
    if (!ok) {
        const QString message = databaseMessage(error);
        if (isPostgres() && postgres::connectionFailure(message, error.nativeErrorCode()))
            markLost();
        throw DatabaseError(message, statement);
    }
    d->snapshot = true;
    d->snapshotSession = current;
    return true;
}

void Connection::endSnapshot()
{
    if (!d->snapshot)
        return;
    const bool ours = inSnapshot();
    d->snapshot = false;
    if (!ours)
        return; // the transaction ended with its session
    // A statement of the snapshot that failed aborted it: COMMIT then rolls back, and
    // with it any plan mode set inside.
    d->planOnce = -1;
    QSqlDatabase db = database();
    if (isPostgres()) {
        QSqlQuery commit(db);
        if (!commit.exec(QStringLiteral("COMMIT"))) {
            const QSqlError error = commit.lastError();
            if (postgres::connectionFailure(databaseMessage(error), error.nativeErrorCode()))
                markLost();
        }
    } else if (!db.commit()) {
        db.rollback();
    }
}

void Connection::close()
{
    d->lost = false;
    d->planOnce = 0;
    d->session = 0;
    d->files.clear();
    d->snapshot = false;
    if (d->interrupter) {
        d->interrupter->disarm();
        d->interrupter.reset();
    }
    if (!connected())
        return;
    if (d->server && d->handle) {
        try {
            d->server->closeSession(*this, d->handle);
        } catch (...) {
            // Closing goes on: the session ends with the handle anyway.
        }
    }
    d->statements.clear();
    d->adapter.reset();
    d->server.reset();
    d->handle = nullptr;
    const QString qtName = d->qtName;
    d->qtName.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(qtName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(qtName);
}

} // namespace db
