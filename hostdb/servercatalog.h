#pragma once

#include <QString>

namespace hostdb {

/// Installs the server catalogue that lets the data access layer translate for a plant
/// on a PostgreSQL server (stored program names, the per-session list table). Idempotent.
void installServerCatalog();

/// The search path of a plant database's sessions: R10_ORA's comparison operators apply
/// without a schema. The publisher sets it on the database, the module on its sessions.
QString sessionSearchPath();

/// The server-side DDL of a statement of hostdb::schema (Oracle's declared types):
/// NUMERIC for NUMBER, VARCHAR for VARCHAR2, TIMESTAMP(0) for DATE, BYTEA for BLOB.
QString serverDdl(const QString &oracleDdl);

} // namespace hostdb
