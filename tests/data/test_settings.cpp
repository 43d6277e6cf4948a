/*
 * Checks which settings file is chosen, what is read from it and how a role password is put into a
 * statement. The path tests change environment variables, which belong to the whole process, so
 * they go through ScopedEnv, whose destructor undoes the changes when the test ends.
 * settingsPath() only picks a path, whether or not the file exists, and load() then fills a
 * ModuleSettings from a file, with defaults for missing keys. roleIdentifiedBy() stands apart and
 * is tested on text alone.
 */
#include "data/globallibrary.h"
#include "data/modulesettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

/// Sets environment variables for one test and puts the old values back.
class ScopedEnv
{
public:
    void set(const char *name, const QByteArray &value)
    {
        // Saved before the change. Whether the variable was set is stored apart from its value, so
        // that one set to empty text comes back empty and not unset.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        // A null array removes the variable, while an empty but non-null one sets it to empty
        // text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Runs backwards because one name can be saved more than once. The path test sets
        // R10_SETTINGS twice, and its second record holds the test's own /etc/r10/custom.ini;
        // undoing the first record last brings back the value from before the test.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved
    {
        // Only the pointer is kept, so the name must outlive this object; the tests pass string
        // literals.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

TEST(ModuleSettings, PathComesFromTheEnvironment)
{
    ScopedEnv env;
    // Stands for a machine file that is absent, so the user's path is the answer once R10_SETTINGS
    // is unset.
    const QString none = QStringLiteral("/nao/existe/r10report.ini");
    env.set("R10_SETTINGS", "/etc/r10/custom.ini");
    env.set("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(data::ModuleSettings::settingsPath(none), QStringLiteral("/etc/r10/custom.ini"));
    env.set("R10_SETTINGS", QByteArray());
    EXPECT_EQ(data::ModuleSettings::settingsPath(none),
              QStringLiteral("/xdg/r10report/r10report.ini"));
    // Without XDG_CONFIG_HOME the user's path is built from .config under HOME.
    env.set("XDG_CONFIG_HOME", QByteArray());
    env.set("HOME", "/home/ana");
    EXPECT_EQ(data::ModuleSettings::settingsPath(none),
              QStringLiteral("/home/ana/.config/r10report/r10report.ini"));
    EXPECT_EQ(data::ModuleSettings::systemSettingsPath(),
              QStringLiteral("/etc/r10report/r10report.ini"));
}

// The machine's file serves every user who has none of their own; R10_SETTINGS and the
// user's file come first.
TEST(ModuleSettings, TheMachinesFileComesAfterTheUsersOwn)
{
    ScopedEnv env;
    QTemporaryDir dir;
    const QString machine = dir.filePath(QStringLiteral("etc.ini"));
    const QString user = dir.filePath(QStringLiteral("xdg/r10report/r10report.ini"));
    env.set("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("xdg")).toLocal8Bit());
    env.set("R10_SETTINGS", QByteArray());
    // Creates the parent folders and then an empty file, since opening for writing is enough to
    // make it exist. The result tells whether that worked.
    const auto touch = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    EXPECT_EQ(data::ModuleSettings::settingsPath(machine), user) << "neither: the user's to make";
    ASSERT_TRUE(touch(machine));
    EXPECT_EQ(data::ModuleSettings::settingsPath(machine), machine);
    ASSERT_TRUE(touch(user));
    EXPECT_EQ(data::ModuleSettings::settingsPath(machine), user);
    // R10_SETTINGS wins even when its file does not exist. The user's file is present at this
    // point, yet there is no falling back to it, and load() raises an error instead.
    env.set("R10_SETTINGS", dir.filePath(QStringLiteral("nao-existe.ini")).toLocal8Bit());
    EXPECT_EQ(data::ModuleSettings::settingsPath(machine),
              dir.filePath(QStringLiteral("nao-existe.ini")));
    // The file R10_SETTINGS names is not there: said with its name and the reason.
    try {
        data::ModuleSettings::load();
        ADD_FAILURE() << "read a file that is not there";
    } catch (const data::SettingsError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("\"%1\" (R10_SETTINGS) não pode ser lido: No such file")
                .arg(dir.filePath(QStringLiteral("nao-existe.ini")))))
            << e.what();
    }
}

TEST(ModuleSettings, ReadsEveryKeyAndKeepsDefaultsForMissingOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r10report.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Many INI readers take a semicolon as the start of a comment, so the [pdv] password is quoted
    // in the file and has to come back whole, without the quotes.
    f.write("[role]\npassword=a,b,c\nmin_rounds=250000\n[pdv]\nuser=caixa\npassword=\"p;w\"\n["
            "database]\ndriver=QOCI\n"
            "[format]\nlocale=pt_BR\n");
    f.close();
    const auto s = data::ModuleSettings::load(path);
    EXPECT_EQ(s.rolePassword, QStringLiteral("a,b,c")); // not cut at the commas
    EXPECT_EQ(s.pdvUser, QStringLiteral("caixa"));
    EXPECT_EQ(s.pdvPassword, QStringLiteral("p;w"));
    EXPECT_EQ(s.driver, QStringLiteral("QOCI"));
    EXPECT_EQ(s.locale, QStringLiteral("pt_BR"));
    EXPECT_EQ(s.roleMinRounds, 250000);

    // A missing file passed as an explicit path gives the defaults without an error, unlike one
    // named by R10_SETTINGS.
    const auto missing = data::ModuleSettings::load(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_TRUE(missing.rolePassword.isEmpty());
    EXPECT_EQ(missing.driver, QStringLiteral("QSQLITE"));
    EXPECT_TRUE(missing.locale.isEmpty());
    // Without the plant's own minimum, a server is held to the default.
    EXPECT_EQ(missing.roleMinRounds, 100000);
}

TEST(RolePassword, GoesIntoTheStatementOnlyInASafeForm)
{
    // Double quotes around the password keep its case and let reserved words, hyphens, blanks,
    // single quotes and semicolons stand as part of one quoted name. A double quote inside would
    // end that name early, so it is refused with an exception, as are a line break and an empty
    // password.
    const struct
    {
        const char *password;
        const char *expected; // null: refused
    } cases[] = {
        {"KorvaRole1", "\"KorvaRole1\""}, // mixed case survives
        {"korva_role$#", "\"korva_role$#\""},
        {"SELECT", "\"SELECT\""}, // a reserved word
        {"korva-role-demo", "\"korva-role-demo\""},
        {"1starts-with-digit", "\"1starts-with-digit\""},
        {"x' OR '1'='1", "\"x' OR '1'='1\""},
        {"pw; DROP ROLE KORVA_USER", "\"pw; DROP ROLE KORVA_USER\""},
        {"has\"quote", nullptr},
        {"line\nbreak", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        if (c.expected) {
            EXPECT_EQ(data::roleIdentifiedBy(QString::fromLatin1(c.password)),
                      QString::fromLatin1(c.expected));
        } else {
            EXPECT_THROW(data::roleIdentifiedBy(QString::fromLatin1(c.password)),
                         std::runtime_error);
        }
    }
}

} // namespace
