#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace hostdb {

/// Enables the application role on a plant server for the connection's session: the
/// challenge (KORVA_AUTH.DESAFIO_PAPEL), then the proof computed here from the password
/// (KORVA_AUTH.SET_ROLE). Refuses a challenge below minimumRounds PBKDF2 rounds before any
/// proof is computed. Throws db::DatabaseError with the server's ORA-01979 text, or why
/// the exchange could not run.
void enableRoleOnServer(db::Connection &connection, const QString &role, const QString &password,
                        int minimumRounds);

} // namespace hostdb
