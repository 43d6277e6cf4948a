// r10host --pdf end to end: the host loads the module, which writes the report; the
// PDF is read back as text.
#include "plantfixture.h"
#include "testbackend.h"
#include "qtprint.h"

#include "data/globallibrary.h"
#include "db/connection.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The exit code starts at -1 and the text stays empty when no PDF was written, which is how the
// failing runs are recognised.
struct HostRun
{
    int exitCode = -1;
    QString output;
    QString pdfText;
};

/// Runs r10host as cron would: no regional settings beyond LANG=C. `moduleSettings`
/// is added to the module's settings file.
HostRun runHost(PlantFixture &plant, const QStringList &reportOptions,
                const QByteArray &moduleSettings = {})
{
    const QString params = plant.dir.filePath("plant.params");
    const QString settings = plant.dir.filePath("plant.settings");
    const QString pdf = plant.dir.filePath("R10.pdf");
    // One plant serves several runs, so the PDF of the previous run is removed first. Otherwise a
    // failing run would seem to have produced a report.
    QFile::remove(pdf);
    {
        // The inner block closes both files, and so flushes them, before the host process starts
        // and reads them.
        QFile f(params);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const testbackend::Target backend = testbackend::target(plant.path);
        f.write(QStringLiteral("SERVER NAME=%1\r\nUSER NAME=TESTE\r\nPASSWORD=senha\r\nDEFAULT COMPANY=1\r\n")
                    .arg(backend.database)
                    .toLocal8Bit());
        QFile s(settings);
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("[role]\npassword=papel\nmin_rounds=1000\n[database]\ndriver=" +
                backend.driver.toLatin1() + "\n" + moduleSettings);
    }
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL and the single LC_ categories take precedence over LANG, so they are removed or
    // LANG=C would have no effect. The loop walks the list returned by keys(), a copy, so removing
    // from the environment does not disturb it.
    for (const QString &name : env.keys()) {
        if (name.startsWith("LC_"))
            env.remove(name);
    }
    env.insert("LANG", "C");
    env.insert("R10_SETTINGS", settings);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    // Standard error is merged into the output, so the tests find error messages there whichever
    // stream the host used.
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(R10HOST_PATH), QStringList{"--params", params, "--pdf", pdf} + reportOptions);
    EXPECT_TRUE(host.waitForFinished(120000));
    HostRun run;
    run.exitCode = host.exitCode();
    run.output = QString::fromLocal8Bit(host.readAll());
    // pdftotext runs only when the host left a file. The final "-" sends the text to standard
    // output, and -layout keeps the columns in place.
    if (QFile::exists(pdf)) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
        EXPECT_TRUE(text.waitForFinished(60000));
        run.pdfText = QString::fromUtf8(text.readAllStandardOutput());
    }
    return run;
}

// Three runs share one plant: a full report, a chamber that is not a number, and a day without
// openings. The last two must end with a non-zero exit code and their own message.
TEST(R10HostTest, WritesTheReportOfTheChosenDayAndLists)
{
    PlantFixture plant;
    plant.library.reset(); // the host connects on its own
    Global_Library = nullptr;

    HostRun run = runHost(plant, {"--line", "10", "--date", "06/05/2024", "--situation", "2", "--lot", "1",
                                  "--habilitation", "UE", "--habilitation", "MI"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char *expected : {"Registro de pH em Meias Carcaças", "Linha Bovinos", "06/05/2024", "UE, MI",
                                 "Lote: 1", "Total de Meias Carcaças", "Inspetor de Qualidade", "Página 1"}) {
        EXPECT_TRUE(run.pdfText.contains(QString::fromUtf8(expected))) << expected;
    }
    // With LANG=C and no locale in the module's settings, the weight has a comma for thousands and
    // a point for decimals.
    EXPECT_TRUE(run.pdfText.contains("1,100.250")) << run.pdfText.toStdString();
    EXPECT_TRUE(run.pdfText.contains("Emissão:"));

    // A line that is not a number stops the run with the window's message, no file.
    run = runHost(plant, {"--line", "10", "--date", "06/05/2024", "--chamber", "1x"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("'1x' não é um número inteiro válido"))
        << run.output.toStdString();
    EXPECT_TRUE(run.pdfText.isEmpty());

    run = runHost(plant, {"--line", "10", "--date", "01/01/2020"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("Nenhuma abertura de câmara encontrada")) << run.output.toStdString();
}

TEST(R10HostTest, TheModulesLocaleFixesHowNumbersPrint)
{
    PlantFixture plant;
    plant.library.reset();
    Global_Library = nullptr;
    struct Case
    {
        // Both texts are the same weight with the separators swapped. The expected one must appear
        // and the other must not, so a report mixing two locales fails as well.
        const char *name;
        QByteArray settings;
        const char *weight;
        const char *otherWeight;
    } cases[] = {
        {"regional settings (C)", {}, "1,100.250", "1.100,250"},
        {"pt_BR", "[format]\nlocale=pt_BR\n", "1.100,250", "1,100.250"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = runHost(plant, {"--line", "10", "--date", "06/05/2024"}, c.settings);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.pdfText.contains(c.weight)) << run.pdfText.toStdString();
        EXPECT_FALSE(run.pdfText.contains(c.otherWeight));
        // The date reads the same under both locales; only the numbers change.
        EXPECT_TRUE(run.pdfText.contains("06/05/2024"));
    }
}

} // namespace
