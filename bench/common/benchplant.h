#pragma once

#include "hostdb/plantbuilder.h"

#include <QString>
#include <memory>

class TGlobal_Library;

/// Where a benchmark's plant is read: the file at `path` itself, or, for the server, a
/// copy published as database `serverDatabase` on the server R10_PG_CONNINFO names (an
/// administrator's connection string; any earlier copy is dropped first). Returns what
/// the data module's "Database" parameter takes.
QString placeBenchPlant(hostdb::PlantBuilder &builder, const QString &path, bool server,
                        const QString &serverDatabase);

/// The module's data module for a plant placed so, its connection set up but not open,
/// with company 1 as the default.
std::unique_ptr<TGlobal_Library> benchDataModule(const hostdb::PlantAccount &account,
                                                 const QString &database, bool server);
