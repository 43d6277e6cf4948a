/*
 * Sets up the module's shared state and its two Oracle connections. The constructor takes the
 * settings, applies the locale and attaches the connection hooks. When DBXConnection connects,
 * prepareSession enables the role, sets the NLS parameters and selects the company.
 * SQLconectionThreads receives its parameters just before it connects: a copy of DBXConnection's,
 * or a set of its own when FePDVOFFLine is on.
 */
#include "data/globallibrary.h"

#include "data/formatsettings.h"
#include "data/operationlog.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "hostdb/embeddedserver.h"

#include <QDateTime>
#include <stdexcept>

// Null until it is assigned; the batch code reads the panel limits through it, so it must be set
// before a panel is made.
TGlobal_Library *Global_Library = nullptr;

namespace {

// The connection parameter that carries the company. prepareSession reads it and the offline
// branch copies it, so both depend on this exact key.
const QString kDefaultCompany = QStringLiteral("DEFAULT COMPANY");
const QString kSetEmpresa = QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;");
const QString kSetRole = QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ");
const QString kHidden = QStringLiteral("********");

} // namespace

namespace data {

// The result is placed directly in the statement's text, quotes included, so every character is
// checked before the quotes are added.
QString roleIdentifiedBy(const QString &password)
{
    if (password.isEmpty()) {
        throw data::SettingsError(QStringLiteral(
            "A senha do papel KORVA_USER não está nas configurações do módulo (role/password)."));
    }
    // Always quoted: Oracle keeps the case of a quoted password, and a reserved word is
    // a valid one only in quotes. A quote inside cannot be escaped.
    for (const QChar c : password) {
        if (c == u'"' || c.category() == QChar::Other_Control) {
            throw data::SettingsError(QStringLiteral(
                "A senha do papel KORVA_USER nas configurações do módulo tem um caractere "
                "que não pode ser enviado ao banco de dados."));
        }
    }
    return u'"' + password + u'"';
}

} // namespace data

TGlobal_Library::TGlobal_Library(QObject *Owner)
    : TGlobal_Library(data::ModuleSettings::load(), Owner)
{
}

TGlobal_Library::TGlobal_Library(const data::ModuleSettings &settings, QObject *Owner)
    : QObject(Owner), m_settings(settings)
{
    setObjectName(QStringLiteral("Global_Library"));
    hostdb::installEmbeddedServer();
    // Without a locale in the settings, the separators stay as FormatSettings already has them.
    if (!m_settings.locale.isEmpty())
        SetFormatLocale(m_settings.locale);

    Main_StyleRepository = data::StyleRepository::standard();

    SQLconectionThreads = new db::Connection(QStringLiteral("OracleConnection"), this);
    SQLconectionThreads->setObjectName(QStringLiteral("SQLconectionThreads"));
    // The hook reads DBXConnection only when it runs. It can therefore be attached before that
    // connection is created, but nothing may connect until the constructor has got that far.
    SQLconectionThreads->beforeConnect = [this](db::Connection &c) {
        SQLconectionThreadsBeforeConnect(c);
    };

    ImageListPneus = data::ImageList::tyres();
    ImageListVeiculos = data::ImageList::vehicles();

    DBXConnection = new db::Connection(QStringLiteral("OracleConnection"), this);
    DBXConnection->setObjectName(QStringLiteral("DBXConnection"));
    DBXConnection->setDriverId(QStringLiteral("Ora"));
    DBXConnection->setBackendDriver(m_settings.driver);
    DBXConnection->setMinimumRoleRounds(m_settings.roleMinRounds);
    SQLconectionThreads->setMinimumRoleRounds(m_settings.roleMinRounds);
    DBXConnection->afterConnect = [this](db::Connection &c) { DBXConnectionAfterConnect(c); };

    FormCreate();
}

TGlobal_Library::~TGlobal_Library()
{
    // Close before the QObject children go, so no hook runs on a half-destroyed module.
    SQLconectionThreads->close();
    DBXConnection->close();
}

void TGlobal_Library::FormCreate()
{
    SQLconectionThreads->close();
}

// Sends three statements in order on the new session; the first one that throws keeps the rest
// from running.
void TGlobal_Library::prepareSession(db::Connection &Sender)
{
    db::Query query(Sender);

    // Without a role password the operator must know which file lacks it.
    if (m_settings.rolePassword.isEmpty() && !m_settings.path.isEmpty()) {
        // Settings that did not come from a file have no path to name; they go on to
        // roleIdentifiedBy, which throws the general message.
        throw data::SettingsError(
            QStringLiteral("A senha do papel KORVA_USER não está no arquivo de configurações do "
                           "módulo \"%1\" (chave role/password).")
                .arg(m_settings.path));
    }
    query.setSql(kSetRole + data::roleIdentifiedBy(m_settings.rolePassword));
    try {
        query.execute();
    } catch (const db::DatabaseError &e) {
        // The statement carries the role's password: it must not travel with the error.
        QString message = e.message();
        // The password cannot be empty here, since roleIdentifiedBy would have thrown. That
        // matters because replacing an empty text would insert the mask between all the
        // characters.
        message.replace(m_settings.rolePassword, kHidden);
        // A new error is thrown instead of the caught one, so the statement it carries is the
        // masked text.
        throw db::DatabaseError(message, kSetRole + kHidden);
    }

    query.setSql(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    query.execute();

    // A company text that is empty or not a number is sent as 0. It is read with the module's
    // separators: under a "," locale, "1.0" also gives 0.
    query.setSql(kSetEmpresa);
    query.param(QStringLiteral("empresa"))
        .setFloat(StrToFloatDef(Sender.params().value(kDefaultCompany), 0, FormatSettings()));
    query.execute();
}

void TGlobal_Library::DBXConnectionAfterConnect(db::Connection &Sender)
{
    // In this mode the session is left as it opened: no role, no NLS call and no company.
    if (FePDVOFFLine)
        return;
    prepareSession(Sender);
}

void TGlobal_Library::SQLconectionThreadsAfterConnect(db::Connection &Sender)
{
    if (FePDVOFFLine)
        return;
    prepareSession(Sender);
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect(db::Connection &Sender)
{
    // Copied at each connect, so a change to the main connection's parameters takes effect the
    // next time this one opens.
    if (!FePDVOFFLine) {
        Sender.params() = DBXConnection->params();
        Sender.setDriverId(DBXConnection->driverId());
        Sender.setBackendDriver(DBXConnection->backendDriver());
    } else {
        // The set is built from nothing: only the database and the company come from the main
        // connection, while the user and password come from the settings.
        const db::ParameterList &main = DBXConnection->params();
        db::ParameterList &p = Sender.params();
        p.clear();
        p.setValue(QStringLiteral("DriverName"), QStringLiteral("Oracle (Core Lab)"));
        p.setValue(QStringLiteral("ConnectionName"), QStringLiteral("Oracle (Core Lab)"));
        p.setValue(QStringLiteral("LibraryName"), QStringLiteral("dbexpoda.dll"));
        p.setValue(QStringLiteral("GetDriverFunc"), QStringLiteral("getSQLDriverORA"));
        p.setValue(QStringLiteral("DATABASE"), main.value(QStringLiteral("Database")));
        p.setValue(QStringLiteral("USER_NAME"), m_settings.pdvUser);
        p.setValue(QStringLiteral("PASSWORD"), m_settings.pdvPassword);
        if (main.contains(kDefaultCompany))
            p.setValue(kDefaultCompany, main.value(kDefaultCompany));
    }
    // Set after both branches, because the copy or the clear would wipe out a value set earlier.
    Sender.params().setValue(QStringLiteral("EnableBCD"), QStringLiteral("False"));
}

// Changes the company of DBXConnection's current session only. The connection's parameters keep
// the old value, and prepareSession sends that one again after a reconnect.
void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(*DBXConnection);
    query.setSql(kSetEmpresa);
    query.param(QStringLiteral("empresa")).setFloat(codigo_empresa);
    query.execute();
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    // The folder, the time and the format settings are taken anew for each entry, so a locale
    // change applies from the next one on.
    data::appendLog(data::logFolder(), msg, Nome, QDateTime::currentDateTime(), FormatSettings());
}
