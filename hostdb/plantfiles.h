#pragma once

#include <QString>

struct sqlite3;

namespace hostdb {

/// Checks that the main file of the handle is a plant database of this build's schema
/// version, then attaches each schema file under its name and checks it the same way.
/// Reads only: a file that fails a check is left as it was. Throws PlantError.
void attachPlantSchemas(sqlite3 *handle, const QString &mainPath);

/// Whether the file is an SQLite file of a plant database (any version); false for a
/// missing file, another SQLite database or anything else.
bool isPlantFile(const QString &path);

} // namespace hostdb
