/*
 * Puts a freshly built plant where a benchmark will read it, and prepares the data module that
 * connects to it. The string the first function returns is the database argument of the second,
 * and both must get the same server flag, since it also picks the SQL driver. Opening the
 * connection is left to the caller.
 */
#include "benchplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/serverplant.h"

QString placeBenchPlant(hostdb::PlantBuilder &builder, const QString &path, bool server,
                        const QString &serverDatabase)
{
    if (!server)
        return path;
    const QString admin = qEnvironmentVariable("R10_PG_CONNINFO");
    // An interrupted run may have left this database behind, and its name must be free before it
    // can be created.
    hostdb::ServerPlant::dropDatabase(admin, serverDatabase);
    const QString plantAdmin = hostdb::ServerPlant::createDatabase(admin, serverDatabase);
    hostdb::ServerPlant::publish(builder, plantAdmin);
    return hostdb::ServerPlant::clientConnInfo(plantAdmin);
}

std::unique_ptr<TGlobal_Library> benchDataModule(const hostdb::PlantAccount &account,
                                                 const QString &database, bool server)
{
    hostdb::installEmbeddedServer();
    data::ModuleSettings settings;
    settings.rolePassword = account.rolePassword;
    settings.roleMinRounds = 1000; // the fewest rounds of a bench plant
    settings.driver = server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    auto library = std::make_unique<TGlobal_Library>(settings);
    db::ParameterList &params = library->DBXConnection->params();
    params.setValue("Database", database);
    params.setValue("User_Name", account.userName);
    params.setValue("Password", account.password);
    params.setValue("DEFAULT COMPANY", "1");
    return library;
}
