#pragma once

#include <QString>

namespace hostdb {

/// The text of one SQL file of hostdb/server (its name without ".sql"), built into the
/// publisher; empty for an unknown name.
QString serverSqlText(const char *name);

} // namespace hostdb
