#pragma once

#include <QString>

namespace hostdb {

/// Installs the server catalogue that lets the data access layer translate for a plant
/// on a PostgreSQL server (stored program names, the per-session list table). Idempotent.
void installServerCatalog();

/// The server-side DDL of a statement of hostdb::schema (Oracle's declared types):
/// NUMERIC for NUMBER, VARCHAR for VARCHAR2, TIMESTAMP(0) for DATE, BYTEA for BLOB.
QString serverDdl(const QString &oracleDdl);

} // namespace hostdb
