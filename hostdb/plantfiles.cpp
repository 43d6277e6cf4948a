/*
 * Tells plant databases from other SQLite files by two numbers each file carries, application_id
 * and user_version, and joins the schema files to a main connection. attachPlantSchemas checks the
 * main file first and then each schema file once it is attached, stopping with a PlantError at the
 * first that fails. isPlantFile opens a read-only connection of its own, looks at the application
 * id alone and turns errors into false.
 */
#include "hostdb/plantfiles.h"

#include "hostdb/plantbuilder.h"
#include "hostdb/schema.h"
#include "hostdb/sqlitestatement.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace hostdb {

namespace {

struct FileMarks
{
    qint64 applicationId = 0;
    qint64 version = 0;
};

FileMarks readMarks(sqlite3 *handle, const QString &schema, const QString &path)
{
    FileMarks marks;
    try {
        SqliteStatement app(handle, QStringLiteral("PRAGMA %1.application_id").arg(schema));
        if (app.step())
            marks.applicationId = app.intValue(0);
        SqliteStatement version(handle, QStringLiteral("PRAGMA %1.user_version").arg(schema));
        if (version.step())
            marks.version = version.intValue(0);
    } catch (const PlantError &error) {
        throw PlantError(QStringLiteral("'%1' não é um banco da planta (%2)").arg(path, error.message()));
    }
    return marks;
}

void checkMarks(const FileMarks &marks, const QString &path)
{
    // The id is compared before the version, so that a foreign database is not reported as an
    // older or newer plant schema.
    if (marks.applicationId != schema::kApplicationId)
        throw PlantError(QStringLiteral("'%1' não é um banco da planta").arg(path));
    if (marks.version < schema::kVersion)
        throw PlantError(QStringLiteral("'%1' tem a versão %2 do esquema da planta, mais antiga; este "
                                        "programa precisa da versão %3 (crie o banco de novo)")
                             .arg(path)
                             .arg(marks.version)
                             .arg(schema::kVersion));
    if (marks.version > schema::kVersion)
        throw PlantError(QStringLiteral("'%1' tem a versão %2 do esquema da planta, mais nova que a "
                                        "versão %3 deste programa")
                             .arg(path)
                             .arg(marks.version)
                             .arg(schema::kVersion));
}

} // namespace

void attachPlantSchemas(sqlite3 *handle, const QString &mainPath)
{
    checkMarks(readMarks(handle, QStringLiteral("main"), mainPath), mainPath);
    for (const QString &name : schemaNames()) {
        const QString file = schemaFilePath(mainPath, name);
        // ATTACH can create a file that is missing, so without this test a lost schema could turn
        // up as an empty database.
        if (!QFileInfo(file).isFile())
            throw PlantError(QStringLiteral("Falta o arquivo de esquema '%1' do banco da planta")
                                 .arg(file));
        // The file name travels as a bound value, never as SQL text.
        SqliteStatement attach(handle, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(name));
        attach.bindText(1, file);
        attach.run();
        try {
            checkMarks(readMarks(handle, name, file), file);
        } catch (...) {
            // Unwinding has already destroyed the statements of readMarks, which would otherwise
            // hold the schema. Only this schema is detached; those of earlier rounds stay
            // attached.
            execSql(handle, QStringLiteral("DETACH DATABASE %1").arg(name));
            throw;
        }
    }
}

bool isPlantFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *handle = nullptr;
    bool plant = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        try {
            plant = readMarks(handle, QStringLiteral("main"), path).applicationId
                    == schema::kApplicationId;
        } catch (const PlantError &) {
            plant = false;
        }
    }
    // SQLite may hand out a handle even when opening fails, so it is closed on both paths; closing
    // null does nothing.
    sqlite3_close(handle);
    return plant;
}

} // namespace hostdb
