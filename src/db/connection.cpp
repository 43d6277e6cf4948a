#include "db/connection.h"

#include "db/errors.h"
#include "db/oracleadapter.h"
#include "db/oraclefunctions.h"
#include "db/postgres.h"
#include "db/statementcache.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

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

} // namespace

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
    bool lost = false;     ///< closed because the server connection was lost, not by the caller
    bool planOnce = false; ///< the session plans statements once, for any values
};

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
    if (afterConnect)
        afterConnect(*this);
}

void Connection::markLost()
{
    if (connected())
        d->lost = true;
}

void Connection::reconnectIfLost()
{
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
    if (!isPostgres() || d->planOnce == once)
        return {};
    // RESET goes back to the database's own setting.
    return once ? QStringLiteral("SET plan_cache_mode = force_generic_plan")
                : QStringLiteral("RESET plan_cache_mode");
}

void Connection::planModeChanged(bool once)
{
    d->planOnce = once;
}

void Connection::close()
{
    d->lost = false;
    d->planOnce = false;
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
