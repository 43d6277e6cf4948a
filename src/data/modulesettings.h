#pragma once

#include "common/failure.h"

#include <QString>

namespace data {

/// The module's own settings: the application role's password, the offline
/// point-of-sale account, the Qt SQL driver behind the Oracle connection and the
/// locale of the report's numbers and dates.
/// Read from an INI file (see settingsPath()); the secrets are never logged or shown.
struct ModuleSettings
{
    QString rolePassword;                       ///< [role] password
    QString pdvUser;                            ///< [pdv] user
    QString pdvPassword;                        ///< [pdv] password
    QString driver = QStringLiteral("QSQLITE"); ///< [database] driver
    /// [format] locale ("pt_BR"): fixes the format of numbers and dates whatever the
    /// process's regional settings (a scheduled run has none); empty: those settings.
    QString locale;
    /// [role] min_rounds: the fewest PBKDF2 rounds of the role password that the module
    /// accepts from a server before it computes a proof (the publisher writes the plant's
    /// own); missing or not a number: 100,000.
    int roleMinRounds = kDefaultRoleMinRounds;
    static constexpr int kDefaultRoleMinRounds = 100'000;
    // [painel] limite1, limite2, minimo_leituras: the pH panel's thresholds and the fewest
    // readings a producer needs to enter its chart, as written in the file (empty: not
    // set). The panel reads and checks them, so that a typing error there stops the
    // panel with the key named and never the report.
    QString painelLimite1;
    QString painelLimite2;
    QString painelMinimoLeituras;
    /// The file these settings were read from (empty when made in code), for messages.
    QString path;

    /// $R10_SETTINGS when set; else the user's $XDG_CONFIG_HOME/r10report/r10report.ini
    /// (XDG_CONFIG_HOME defaulting to ~/.config) when it exists; else the machine's
    /// systemSettingsPath() when that exists; else the user's file.
    static QString settingsPath() { return settingsPath(systemSettingsPath()); }
    /// The same with the machine's file at `systemPath`.
    static QString settingsPath(const QString &systemPath);
    /// /etc/r10report/r10report.ini: every user of the machine in its group reads it.
    static QString systemSettingsPath();
    /// Reads the file at `path`; a missing file or key leaves the default (empty, QSQLITE).
    static ModuleSettings load(const QString &path);
    /// Reads settingsPath(). Throws SettingsError naming the file and the system's reason
    /// when the file R10_SETTINGS names, or the one found, cannot be read.
    static ModuleSettings load();
};

/// The settings file cannot be read or lacks a value: a configuration fault of the
/// machine, not of the database.
class SettingsError : public common::Failure
{
public:
    explicit SettingsError(const QString &message)
        : common::Failure(common::FailureKind::BadRequest, message)
    {
    }
};

} // namespace data
