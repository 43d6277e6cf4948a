#pragma once

#include "data/modulesettings.h"
#include "data/stylerepository.h"

#include <QObject>
#include <QString>

namespace db {
class Connection;
}

/// The module's shared data module: the one database connection every query of the
/// module is bound to, the session set-up run at every connect, the company switch and
/// the operation log. Never shown; it only holds things.
class TGlobal_Library : public QObject
{
    Q_OBJECT
public:
    /// Reads the module settings from their file (data::ModuleSettings::load()).
    explicit TGlobal_Library(QObject *Owner = nullptr);
    TGlobal_Library(const data::ModuleSettings &settings, QObject *Owner = nullptr);
    ~TGlobal_Library() override;

    // Report R10 reads nothing below but DBXConnection. The style repository, the second
    // connection with its handlers, the two picture lists and the point-of-sale switch
    // stay because this data module is the one the enterprise application's other modules
    // are built on: a form of theirs compiled against it finds them where it expects them
    // (the data suite checks each one).
    data::StyleRepository Main_StyleRepository;
    /// Second connection, closed at creation and never opened by the module itself.
    db::Connection *SQLconectionThreads = nullptr;
    data::ImageList ImageListPneus;
    data::ImageList ImageListVeiculos;
    /// The connection of the whole module ("OracleConnection", driver "Ora").
    db::Connection *DBXConnection = nullptr;

    /// Offline point-of-sale switch; false from creation on.
    bool ePDVOFFLine() const { return FePDVOFFLine; }
    void setEPDVOFFLine(bool value) { FePDVOFFLine = value; }

    void FormCreate();
    /// Prepares the session of `Sender` after a connect: enables the application role,
    /// sets the national-language parameters, selects the company of its "DEFAULT
    /// COMPANY" entry (0 when empty or not a number). A failing statement stops there.
    void DBXConnectionAfterConnect(db::Connection &Sender);
    /// Copies the main connection's parameters into `Sender` (the second connection).
    void SQLconectionThreadsBeforeConnect(db::Connection &Sender);
    /// The same session set-up for the second connection; bound to no event.
    void SQLconectionThreadsAfterConnect(db::Connection &Sender);
    /// Makes `codigo_empresa` the current company of the open session.
    void SetEmpresa(double codigo_empresa);
    /// The settings this data module was made with (never the secrets' place to show).
    const data::ModuleSettings &settings() const { return m_settings; }
    /// Appends `msg` to the day's operation log (prefix `Nome`, or the default one).
    void SaveLog(const QString &msg, const QString &Nome);

private:
    void prepareSession(db::Connection &Sender);

    data::ModuleSettings m_settings;
    bool FePDVOFFLine = false;
};

/// The module's single data module, created at load and released by LibExit.
extern TGlobal_Library *Global_Library;

namespace data {

/// The text after "IDENTIFIED BY" for a role password: always double-quoted, so that
/// the server takes it exactly as written. Throws std::runtime_error for an empty password
/// or one that no quoting can carry (a double quote, a control character).
QString roleIdentifiedBy(const QString &password);

} // namespace data
