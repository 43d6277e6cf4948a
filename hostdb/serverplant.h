#pragma once

#include "hostdb/plantbuilder.h"

#include <QString>
#include <QStringList>

namespace hostdb {

/// Publishes a plant database on a PostgreSQL 15 server: the same schemas, tables,
/// indexes and rows as the embedded file it is given (so the two backends hold the same
/// plant, row for row), the stored programs as server functions, the users as login
/// roles with their passwords, the application role KORVA_USER behind its password, and
/// read-only grants. See hostdb/README.md, "The plant on a server".
class ServerPlant
{
public:
    /// adminConnInfo: a libpq connection string naming the database to fill and a role
    /// that may create roles and schemas there. Existing plant schemas in that database
    /// are replaced only with `replace`, else refused.
    static void publish(PlantBuilder &plant, const QString &adminConnInfo, bool replace = false);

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

/// Installs the server catalogue that lets the data access layer translate for a plant
/// on a server (stored program names, the per-session list table). Idempotent.
void installServerCatalog();

/// The server-side DDL of a statement of hostdb::schema (Oracle's declared types):
/// NUMERIC for NUMBER, VARCHAR for VARCHAR2, TIMESTAMP(0) for DATE, BYTEA for BLOB.
QString serverDdl(const QString &oracleDdl);

} // namespace hostdb
