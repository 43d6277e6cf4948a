#pragma once

#include "hostdb/plantbuilder.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace hostdb {

struct PublishOptions
{
    bool replace = false;     ///< replace a plant already in the database
    /// Sessions at once per plant login; 0: a share of the server's max_connections that
    /// leaves room for every other plant login and for the server's other users.
    int connectionLimit = 0;
    /// Told what the publisher could not make as safe as it should (not a superuser), or
    /// what an administrator should change (limits adding up past max_connections).
    std::function<void(const QString &)> warning;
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
    /// NOLOGIN role R10_DONO, never to the publisher. A maintenance database (postgres,
    /// template*) is refused, and so is a user name the plant does not allow
    /// (checkUserName).
    static void publish(PlantBuilder &plant, const QString &adminConnInfo,
                        const PublishOptions &options = {});

    /// The connection string a workstation uses: the administrator's without its user,
    /// password and password file (the host supplies the login's).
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
