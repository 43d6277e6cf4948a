#include "data/modulesettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString ModuleSettings::settingsPath(const QString &systemPath)
{
    const QString explicitPath = qEnvironmentVariable("R10_SETTINGS");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    const QString user = base + QStringLiteral("/r10report/r10report.ini");
    if (!QFileInfo::exists(user) && QFileInfo::exists(systemPath))
        return systemPath;
    return user;
}

QString ModuleSettings::systemSettingsPath()
{
    return QStringLiteral("/etc/r10report/r10report.ini");
}

ModuleSettings ModuleSettings::load()
{
    const QString path = settingsPath();
    const bool named = !qEnvironmentVariableIsEmpty("R10_SETTINGS");
    // QSettings says nothing of a file it cannot open; the operator needs the file's name
    // and the system's reason (a typo in R10_SETTINGS, a user not in the file's group).
    if (named || QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QString reason = file.errorString();
            if (file.error() == QFileDevice::OpenError && QFileInfo::exists(path))
                reason += QStringLiteral(
                    " (o usuário precisa poder lê-lo: dono, ou grupo do arquivo, p. ex. "
                    "r10report)");
            throw SettingsError(
                QStringLiteral("O arquivo de configurações do módulo \"%1\"%2 não pode ser "
                               "lido: %3")
                    .arg(path, named ? QStringLiteral(" (R10_SETTINGS)") : QString(), reason)
                    .toStdString());
        }
    }
    return load(path);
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
