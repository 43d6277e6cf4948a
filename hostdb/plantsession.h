#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;

namespace hostdb {

/// One user's session on a plant database, bound to an open SQLite handle whose main
/// file is the catalogue.
///
/// Opening it attaches the schemas, logs the user in against the stored password hash,
/// creates the session's private tables (temp.CLAUSULA_IN, temp.NLS_SESSION_PARAMETERS),
/// registers the stored programs as SQLite functions and installs an authorizer: the
/// catalogue is never readable from SQL, nothing of the plant (tables, definitions,
/// statistics) is readable before the role KORVA_USER is enabled and nothing of it is
/// ever writable, only the session's own TEMP tables can be written, and only listed
/// functions can be called.
///
/// Stored programs (SQLite functions under these names):
/// - "SET_ROLE"(role, password): enables the role when the user holds it and the password
///   matches; else ORA-01924 / ORA-01979.
/// - "USER"(): the logged-in user name in upper case.
/// The ones below need the role (else ORA-01031):
/// - "KORVA.SET_NLS_PARAMETERS"(): the session reads and writes dates as DD/MM/YYYY
///   (visible in temp.NLS_SESSION_PARAMETERS).
/// - "KORVA.PKG_KORVA.SET_EMPRESA"(code) / "KORVA.PKG_KORVA.GET_EMPRESA"(): the session's
///   current company (null until set).
/// - "KORVA.PERMISSAO_EMPRESA"(code): 1 when KORVA.USUARIO_EMPRESA grants the company to
///   the session's user, else 0.
/// - "KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO"(record [, side]): the SIGLAs, in order
///   of PRIORIDADE and joined with '/', of the active destinations of type 'P' the carcass
///   (side 'A' or 'B'; 'AB' or no side: the whole carcass) conforms to: not for a rendering
///   typification (GRAXARIA = 1); a destination with CLASSIFICACAO_RASTREABILIDADE 'S' only
///   with a D.I.A. record; and none that a reason recorded for the carcass takes away
///   (MOTIVO_DESCLASSIFICACAO_DESTINO), counting the side's anomalies and those of the
///   whole carcass (BANDA null). Null when there is none.
/// - "KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL"(record, point,
///   reason, distinct, side): the CODIGOs of the reasons recorded for the carcass at the
///   control point with that SIGLA, in the order they were recorded, joined with ','; reason
///   0 means every reason, else only that ID_MOTIVO_DESCLASSIFICACAO; distinct 1 lists each
///   code once; side as above. Null when there is none.
/// - "KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE"(lot) and "...PROPRIEDADE_RURAL_LOTE"(lot):
///   the owner's and the rural property's NOME of the lot's purchase order, or null.
class PlantSession : public std::enable_shared_from_this<PlantSession>
{
public:
    /// Throws PlantError: not a plant database, older version, missing schema file, or
    /// "ORA-01017: invalid username/password; logon denied" (no session is left behind).
    /// SQL may call the stored programs, a listed set of SQLite's own functions and
    /// dialectFunctions (those the data access layer registers for its dialect); any
    /// other function is refused.
    static std::shared_ptr<PlantSession> open(sqlite3 *handle, const QString &userName,
                                              const QString &password,
                                              const QStringList &dialectFunctions = {});
    ~PlantSession();

    /// Finalizes the session's statements and removes its authorizer; the stored
    /// programs fail from then on. Call before the handle closes.
    void close();

    QString userName() const;
    bool roleEnabled() const;
    QVariant company() const;

    static QStringList storedProgramNames();
    static QString listTableName() { return QStringLiteral("temp.CLAUSULA_IN"); }

    struct Private;

private:
    PlantSession();
    std::unique_ptr<Private> d;
};

} // namespace hostdb
