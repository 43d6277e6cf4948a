/*
 * Connects the db layer's server hooks to PlantSession. Opening a session logs in with the
 * connection's parameters and leaves the session in the connection's session data, where closing
 * finds it again. Both hooks must therefore agree on the stored type.
 */
#include "hostdb/embeddedserver.h"

#include "hostdb/servercatalog.h"

#include "db/errors.h"
#include "db/oraclefunctions.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/plantsession.h"

namespace hostdb {

void EmbeddedServer::openSession(db::Connection &connection, sqlite3 *handle)
{
    try {
        std::shared_ptr<PlantSession> session = PlantSession::open(
            handle, connection.params().value(QStringLiteral("User_Name")),
            connection.params().value(QStringLiteral("Password")), db::oracle::functionNames());
        connection.setSessionData(session);
    } catch (const PlantError &error) {
        // Callers of the db layer get its own error type, with the message unchanged.
        throw db::DatabaseError(error.message());
    }
}

void EmbeddedServer::closeSession(db::Connection &connection, sqlite3 *)
{
    // The cast is unchecked, and null means there is nothing to close.
    if (auto session = std::static_pointer_cast<PlantSession>(connection.sessionData())) {
        session->close();
        connection.setSessionData(nullptr);
    }
}

QStringList EmbeddedServer::storedPrograms() const
{
    return PlantSession::storedProgramNames();
}

QString EmbeddedServer::redirectTable(const QString &qualifiedUpperName) const
{
    if (qualifiedUpperName == QLatin1String("KORVA.CLAUSULA_IN"))
        return PlantSession::listTableName();
    return {};
}

void installEmbeddedServer()
{
    // An EmbeddedServer already in place is kept, not replaced.
    if (!std::dynamic_pointer_cast<EmbeddedServer>(db::embeddedServer()))
        db::setEmbeddedServer(std::make_shared<EmbeddedServer>());
    installServerCatalog();
}

} // namespace hostdb
