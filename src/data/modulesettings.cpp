#include "data/modulesettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QVariant>
#include <cerrno>
#include <sys/stat.h>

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

// Whether a file is there, also when this user may not look into its folder (the
// machine's settings folder is the group's only): such a file is to be named, with the
// reason, not passed over.
bool present(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    return errno == EACCES;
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
    if (!present(user) && present(systemPath))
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
    if (named || present(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QString reason = file.errorString();
            if (file.error() == QFileDevice::OpenError && present(path))
                reason += QStringLiteral(
                    " (o usuário precisa poder lê-lo: dono, ou grupo do arquivo, p. ex. "
                    "r10report)");
            throw SettingsError(
                QStringLiteral("O arquivo de configurações do módulo \"%1\"%2 não pode ser "
                               "lido: %3")
                    .arg(path, named ? QStringLiteral(" (R10_SETTINGS)") : QString(), reason));
        }
    }
    return load(path);
}

ModuleSettings ModuleSettings::load(const QString &path)
{
    ModuleSettings s;
    s.path = path;
    const QSettings ini(path, QSettings::IniFormat);
    s.rolePassword = readText(ini, QStringLiteral("role/password"));
    bool rounds = false;
    const int minRounds = readText(ini, QStringLiteral("role/min_rounds")).trimmed().toInt(&rounds);
    if (rounds && minRounds > 0)
        s.roleMinRounds = minRounds;
    s.pdvUser = readText(ini, QStringLiteral("pdv/user"));
    s.pdvPassword = readText(ini, QStringLiteral("pdv/password"));
    const QString driver = readText(ini, QStringLiteral("database/driver")).trimmed();
    if (!driver.isEmpty())
        s.driver = driver;
    s.locale = readText(ini, QStringLiteral("format/locale")).trimmed();
    s.painelLimite1 = readText(ini, QStringLiteral("painel/limite1")).trimmed();
    s.painelLimite2 = readText(ini, QStringLiteral("painel/limite2")).trimmed();
    s.painelMinimoLeituras = readText(ini, QStringLiteral("painel/minimo_leituras")).trimmed();
    return s;
}

} // namespace data
