// r10host run as the README runs it: a separate process with no Qt application of its
// own, so the module has to bring one up itself.

#include "../data/plantfixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using testplant::TestPlant;

// Both failure values lie outside the codes the tests expect. exitCode keeps -1 when the process
// never started or did not finish in time, and becomes -2 when it crashed.
struct HostRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun runHost(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(R10_HOST_PATH), args);
    HostRun run;
    // Returning here leaves out and err empty, so the caller sees only -1. The QProcess destructor
    // then kills a host that is still running, and no process outlives the test.
    if (!p.waitForFinished(120000))
        return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Both streams are decoded with this process's local encoding, so the accented messages match
    // only if the host writes them in the same one.
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

class R10Host : public ::testing::Test
{
protected:
    // Built on first use and then shared by the tests in this process, so parameter files written
    // by one test stay in the plant's directory for the next.
    static TestPlant &plant()
    {
        static TestPlant shared;
        return shared;
    }

    /// The environment of a machine without any display.
    static QProcessEnvironment headless()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child would otherwise inherit the platform or display that the test run itself was
        // started with, and the case without a display would prove nothing.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("R10_SETTINGS"), plant().settingsPath());
        return env;
    }
};

TEST_F(R10Host, ConnectsSwitchesCompanyAndExitsCleanly)
{
    QProcessEnvironment unreachableDisplay = headless();
    unreachableDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    const struct
    {
        const char *name;
        QProcessEnvironment env;
    } cases[] = {{"no display at all", headless()},
                 {"a display nobody answers", unreachableDisplay}};
    const QString params = plant().writeParameterFile(plant().parameterText("12"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = runHost(
            {QStringLiteral("--params"), params, QStringLiteral("--company"), QStringLiteral("2")},
            c.env);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("conectado"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("empresa 2 selecionada")))
            << run.out.toStdString();
    }
}

TEST_F(R10Host, ReportsFailuresWithTheirMessage)
{
    // The file gets a name of its own because the table below writes another parameter file under
    // the default name before any host is started.
    const QString wrong =
        plant().writeParameterFile(plant().parameterText("12", QStringLiteral("bad-password")),
                                   QStringLiteral("wrong.params"));
    const struct
    {
        const char *name;
        QStringList args;
        int exitCode;
        const char *errPart;
    } cases[] = {
        {"database refuses the login", {QStringLiteral("--params"), wrong}, 5, "ORA-01017"},
        {"company that is not a number",
         {QStringLiteral("--params"), plant().writeParameterFile(plant().parameterText("1")),
          QStringLiteral("--company"), QStringLiteral("x")},
         2,
         "--company precisa de um número"},
        {"missing parameter file",
         {QStringLiteral("--params"), plant().dir() + QStringLiteral("/nothing-here")},
         2,
         "não foi possível ler o arquivo de parâmetros"},
        {"no parameters at all", {}, 2, "--params FILE é obrigatório"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // errPart is only searched for within stderr, so the host may print more around it, but
        // the exit code must match exactly.
        const HostRun run = runHost(c.args, headless());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.errPart))) << run.err.toStdString();
    }
    // Help and version must succeed without --params, although the last case above shows that an
    // empty command line ends with code 2.
    const HostRun help = runHost({QStringLiteral("--help")}, headless());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--params FILE")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("Códigos de saída:"))) << help.out.toStdString();
    const HostRun version = runHost({QStringLiteral("--version")}, headless());
    EXPECT_EQ(version.exitCode, 0);
    // The newline straight after the version makes the check fail if anything else follows it on
    // the first line.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("r10host " R10_VERSION "\n")))
        << version.out.toStdString();
}

} // namespace
