#pragma once

// The backend a test binary runs against. By default the embedded plant file; with
// R10_TEST_BACKEND=server the same plant, copied row for row into a database of its own
// on the PostgreSQL test server named by R10_PG_CONNINFO (scripts/pgserver.sh), reached
// through the QPSQL driver. CTest runs the database suites once per backend.

#include "hostdb/plantbuilder.h"
#include "hostdb/serverplant.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <unistd.h>

namespace testbackend {

inline bool onServer()
{
    return qEnvironmentVariable("R10_TEST_BACKEND") == QLatin1String("server");
}

inline QString adminConnInfo()
{
    return qEnvironmentVariable("R10_PG_CONNINFO");
}

/// Where a connection finds one plant: the Qt driver and the "Database" parameter.
struct Target
{
    QString driver;
    QString database;
    QString adminConnInfo; ///< on the server: the administrator's connection to its database
};

/// The databases this process made on the server, dropped when it ends.
class ServerDatabases
{
public:
    static ServerDatabases &instance()
    {
        static auto *databases = new ServerDatabases;
        return *databases;
    }
    // Runs at exit, registered after the first connection has set up libpq's TLS
    // library, so that it runs before that library's own clean-up.
    static void dropAll()
    {
        for (const QString &name : std::as_const(instance().m_names)) {
            try {
                hostdb::ServerPlant::dropDatabase(adminConnInfo(), name);
            } catch (...) {
                // The server may be gone already; its folder is thrown away anyway.
            }
        }
    }
    /// The server copy of the plant file at path, made on first use.
    Target publish(const QString &plantPath)
    {
        auto it = m_targets.constFind(plantPath);
        if (it != m_targets.constEnd())
            return *it;
        static QAtomicInt serial;
        const QString name =
            QStringLiteral("r10t_%1_%2").arg(::getpid()).arg(serial.fetchAndAddRelaxed(1));
        const QString admin = hostdb::ServerPlant::createDatabase(adminConnInfo(), name);
        if (m_names.isEmpty())
            std::atexit(&ServerDatabases::dropAll);
        m_names << name;
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(plantPath);
        hostdb::ServerPlant::publish(plant, admin);
        plant.close();
        const Target target{QStringLiteral("QPSQL"), hostdb::ServerPlant::clientConnInfo(admin),
                            admin};
        m_targets.insert(plantPath, target);
        return target;
    }
    /// Forgets a plant file's copy (the file was rebuilt): the next publish copies again.
    void forget(const QString &plantPath) { m_targets.remove(plantPath); }

private:
    QStringList m_names;
    QHash<QString, Target> m_targets;
};

/// The backend of this run for a plant file that is complete (its rows and users are in).
inline Target target(const QString &plantPath)
{
    if (!onServer())
        return {QStringLiteral("QSQLITE"), plantPath, {}};
    return ServerDatabases::instance().publish(plantPath);
}

/// Runs fixture SQL as the plant's administrator on whichever backend holds it.
inline void execAsAdministrator(const QString &plantPath, const QString &sql)
{
    if (!onServer()) {
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::open(plantPath);
        plant.exec(sql);
        plant.close();
        return;
    }
    hostdb::ServerPlant::execOnPlant(target(plantPath).adminConnInfo, sql);
}

} // namespace testbackend
