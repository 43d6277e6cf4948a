#pragma once

#include <QString>
#include <QStringList>

namespace hostdb::schema {

/// Marks every file of a plant database (PRAGMA application_id).
constexpr int kApplicationId = 0x52313044; // "R10D"
constexpr int kVersion = 1;

/// Statements that create the catalogue (main file) of a new database.
QStringList catalogueDdl();
/// Statements that create the tables and indexes of one schema, written against the
/// schema's own file (unqualified names).
QStringList schemaDdl(const QString &schema);
/// The per-session list-filter table (created in TEMP by every session).
QString sessionListTableDdl();

} // namespace hostdb::schema
