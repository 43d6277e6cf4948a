#include "data/modulesettings.h"

#include <QDir>
#include <QSettings>
#include <QVariant>

namespace data {

namespace {

// QSettings reads an unquoted value holding a comma as a list; a password may well hold
// one, so a list is put back together.
QString readText(const QSettings &ini, const QString &key, const QString &fallback = {})
{
    const QVariant v = ini.value(key);
    if (!v.isValid())
        return fallback;
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

} // namespace

QString ModuleSettings::settingsPath()
{
    const QString explicitPath = qEnvironmentVariable("R10_SETTINGS");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/r10report/r10report.ini");
}

ModuleSettings ModuleSettings::load(const QString &path)
{
    ModuleSettings s;
    const QSettings ini(path, QSettings::IniFormat);
    s.rolePassword = readText(ini, QStringLiteral("role/password"));
    s.pdvUser = readText(ini, QStringLiteral("pdv/user"));
    s.pdvPassword = readText(ini, QStringLiteral("pdv/password"));
    const QString driver = readText(ini, QStringLiteral("database/driver")).trimmed();
    if (!driver.isEmpty())
        s.driver = driver;
    s.locale = readText(ini, QStringLiteral("format/locale")).trimmed();
    return s;
}

} // namespace data
