#pragma once

#include "hostdb/plantbuilder.h"

#include <QString>
#include <QStringList>

namespace hostdb {

struct PublishOptions
{
    bool replace = false;     ///< replace a plant already in the database
    int connectionLimit = 32; ///< sessions at once per plant login
};

/// Publishes a plant database on a PostgreSQL 15 server: the same schemas, tables,
/// indexes and rows as the embedded file it is given (so the two backends hold the same
/// plant, row for row), the stored programs as server functions, the users as login
/// roles with their passwords, the application role KORVA_USER behind its password, and
/// read-only grants.
/// The SQL it runs is in hostdb/server/*.sql. See hostdb/README.md, "The plant on a server".
class ServerPlant
{
public:
    /// adminConnInfo: a libpq connection string naming the database to fill and a role
    /// that may create roles and schemas there (a superuser, for the cross-session
    /// settings). Existing plant schemas in that database are replaced only with
    /// options.replace, else refused. The plant's data and programs belong to the
    /// NOLOGIN role R10_DONO, never to the publisher.
    static void publish(PlantBuilder &plant, const QString &adminConnInfo,
                        const PublishOptions &options = {});

    /// The connection string a workstation uses: the administrator's without its user
    /// and password (the host supplies those).
    static QString clientConnInfo(const QString &adminConnInfo);

    /// Creates an empty database on the server (for a test or a demo) and returns the
    /// administrator's connection string to it.
    static QString createDatabase(const QString &adminConnInfo, const QString &name);
    /// Drops a database made by createDatabase, ending its sessions first.
    static void dropDatabase(const QString &adminConnInfo, const QString &name);

    /// Runs statements (separated by semicolons) as the administrator.
    static void exec(const QString &adminConnInfo, const QString &sql);
    /// The same with the plant's schema names ("KORVA_PEC.LOTE_ABATE") meaning the
    /// tables behind the role-gated views: fixtures that change rows.
    static void execOnPlant(const QString &adminConnInfo, const QString &sql);
};

} // namespace hostdb
