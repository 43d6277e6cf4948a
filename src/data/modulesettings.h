#pragma once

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

    /// $R10_SETTINGS when set, else $XDG_CONFIG_HOME/r10report/r10report.ini
    /// (XDG_CONFIG_HOME defaulting to ~/.config).
    static QString settingsPath();
    /// Reads the file at `path`; a missing file or key leaves the default (empty, QSQLITE).
    static ModuleSettings load(const QString &path);
    static ModuleSettings load() { return load(settingsPath()); }
};

} // namespace data
