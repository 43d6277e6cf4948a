#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

namespace hostdb {

/// The server behind the embedded SQLite driver. On every new session it checks that
/// the file is a plant database of the current version, attaches the schema files
/// (KORVA, KORVA_PEC, KORVA_PCP, KORVA_MAT, KORVA_FIS), logs the user in against the
/// salted password hashes of the catalogue, registers the stored programs and guards
/// the plant's tables with an authorizer until the role KORVA_USER is enabled.
class EmbeddedServer : public db::EmbeddedServer
{
public:
    void openSession(db::Connection &connection, sqlite3 *handle) override;
    void closeSession(db::Connection &connection, sqlite3 *handle) override;
    QStringList storedPrograms() const override;
    /// KORVA.CLAUSULA_IN lives in a TEMP table of each session ("temp.CLAUSULA_IN"), so
    /// two sessions never see each other's lists and the rows survive the commits.
    QString redirectTable(const QString &qualifiedUpperName) const override;
};

/// Installs the plant server as the process's embedded server (idempotent).
void installEmbeddedServer();

} // namespace hostdb
