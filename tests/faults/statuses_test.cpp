// One input, every path: r10host's --pdf, --xlsx, --print, --panel and --archive, and the
// module's batch exports loaded with dlopen by a C host, give the same exit status and
// export status for the same input, say it in Portuguese naming the value, and carry no
// status number in the message. And the failures that must never pass as success: no
// usable font, a module already released.
#include "faultplant.h"

#include "module/r10report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using faults::FaultPlant;

// What every path gets besides the row's values.
struct Path
{
    const char *name;
    QStringList (*arguments)(const QString &dir, const QString &day);
    const char *output; ///< the file or folder the path would make, relative to dir
};

const Path kPaths[] = {
    {"--pdf",
     [](const QString &d, const QString &day) {
         return QStringList{"--pdf", d + "/r.pdf", "--date", day};
     },
     "r.pdf"},
    {"--xlsx",
     [](const QString &d, const QString &day) {
         return QStringList{"--xlsx", d + "/r.xlsx", "--date", day};
     },
     "r.xlsx"},
    {"--print",
     [](const QString &, const QString &day) {
         return QStringList{"--print", "--date", day};
     },
     nullptr},
    {"--panel",
     [](const QString &d, const QString &day) {
         return QStringList{"--panel", d + "/p.pdf", "--from", day, "--to", day};
     },
     "p.pdf"},
    {"--archive",
     [](const QString &d, const QString &day) {
         return QStringList{"--archive", d + "/arquivo", "--from", day, "--to", day};
     },
     "arquivo"},
};

// The export each path of r10host calls, in faults_host's order.
const char *const kExports[] = {"Ex_R10GerarPdf", "Ex_R10GerarPlanilha", "Ex_R10Imprimir",
                                "Ex_R10GerarPainel", "Ex_R10Arquivar"};

struct Row
{
    const char *name;
    QStringList hostArguments; ///< besides the path's own
    QStringList exportFields;  ///< FIELD=VALUE for faults_host
    const char *day;
    int exitCode;
    int exportStatus;
    const char *message;      ///< in the message of every path
    const char *panelMessage; ///< the panel's instead, when it words it otherwise
};

class StatusTable : public ::testing::Test
{
protected:
    StatusTable()
    {
        plant.library.reset(); // the host and the C host connect on their own
        params = plant.writeHostFiles();
        env = {QStringLiteral("R10_SETTINGS=") + plant.settingsPath(),
               // Nothing of these rows may reach a printer.
               QStringLiteral("CUPS_SERVER=") + plant.dir.filePath(QStringLiteral("sem-cups.sock")),
               QStringLiteral("R10_WORKER_HOST=" R10HOST_PATH)};
    }

    faults::Run host(const QStringList &arguments, const QStringList &extraEnv = {}) const
    {
        return faults::runProgram(QStringLiteral(R10HOST_PATH),
                                  QStringList{QStringLiteral("--params"), params} + arguments,
                                  env + extraEnv);
    }

    FaultPlant plant;
    QString params;
    QStringList env;
};

TEST_F(StatusTable, TheSameInputGetsTheSameStatusOnEveryPath)
{
    const Row rows[] = {
        {"a line the user may not use",
         {"--line", "13"},
         {"line=13"},
         "06/05/2024",
         2,
         R10_PDF_BAD_REQUEST,
         "13",
         nullptr},
        {"a lot that is not a number",
         {"--line", "10", "--lot", "abc"},
         {"lot=abc"},
         "06/05/2024",
         2,
         R10_PDF_BAD_REQUEST,
         "'abc' não é um número inteiro válido",
         "não filtra por lote"},
        {"a chamber that is not a number",
         {"--line", "10", "--chamber", "abc"},
         {"chamber=abc"},
         "06/05/2024",
         2,
         R10_PDF_BAD_REQUEST,
         "'abc' não é um número inteiro válido",
         nullptr},
        {"an age that is not a number",
         {"--line", "10", "--age", "1x"},
         {"age=1x"},
         "06/05/2024",
         2,
         R10_PDF_BAD_REQUEST,
         "'1x' não é um número inteiro válido",
         nullptr},
        {"a day without slaughter",
         {"--line", "10"},
         {"date=01/01/2020", "from=01/01/2020", "to=01/01/2020"},
         "01/01/2020",
         3,
         R10_PDF_NOTHING_TO_REPORT,
         "Nenhum",
         nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const Path &path : kPaths) {
            SCOPED_TRACE(path.name);
            QTemporaryDir dir;
            const faults::Run run =
                host(path.arguments(dir.path(), QString::fromUtf8(row.day)) + row.hostArguments);
            const char *message = path.name == QLatin1String("--panel") && row.panelMessage
                                      ? row.panelMessage
                                      : row.message;
            EXPECT_EQ(run.exitCode, row.exitCode) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QString::fromUtf8(message)))
                << run.output.toStdString();
            EXPECT_FALSE(run.output.contains(QStringLiteral("(status")))
                << run.output.toStdString();
            // A period without slaughter is still recorded in the archive's folder.
            if (path.output && (row.exitCode == 2 || path.name != QLatin1String("--archive"))) {
                EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(path.output))));
            }
        }

        QTemporaryDir dir;
        QStringList fields{"line=10", QStringLiteral("date=") + row.day,
                           QStringLiteral("from=") + row.day, QStringLiteral("to=") + row.day};
        const faults::Run run =
            faults::runProgram(QStringLiteral(R10_FAULTS_HOST),
                               QStringList{QStringLiteral("exports"),
                                           QStringLiteral(R10_MODULE_PATH), params, dir.path()} +
                                   fields + row.exportFields,
                               env);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        for (const char *name : kExports) {
            SCOPED_TRACE(name);
            const qsizetype at = run.output.indexOf(QString::fromUtf8(name) + u'\t');
            ASSERT_GE(at, 0) << run.output.toStdString();
            const QStringList result =
                run.output.mid(at, run.output.indexOf(u'\n', at) - at).split(u'\t');
            ASSERT_EQ(result.size(), 3) << run.output.toStdString();
            EXPECT_EQ(result[1].toInt(), row.exportStatus) << result[2].toStdString();
            const char *message =
                QLatin1String(name) == QLatin1String("Ex_R10GerarPainel") && row.panelMessage
                    ? row.panelMessage
                    : row.message;
            EXPECT_TRUE(result[2].contains(QString::fromUtf8(message))) << result[2].toStdString();
        }
        for (const char *name : {"r.pdf", "r.xlsx", "p.pdf"})
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(name)))) << name;
    }
}

// fontconfig pointed at a folder of its own, holding only `files` (copied from the
// system's fonts).
QStringList fontsOnly(const QTemporaryDir &fonts, const QString &name, const QStringList &files)
{
    const QString folder = fonts.filePath(name);
    QDir().mkpath(folder);
    for (const QString &file : files)
        QFile::copy(file, folder + QLatin1Char('/') + QFileInfo(file).fileName());
    QFile conf(fonts.filePath(name + QStringLiteral(".conf")));
    EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                              "\"fonts.dtd\">\n<fontconfig><dir>%1</dir><cachedir>%1.cache"
                              "</cachedir></fontconfig>\n")
                   .arg(folder)
                   .toUtf8());
    return {QStringLiteral("FONTCONFIG_FILE=") + conf.fileName()};
}

// With no font the layout can use, a PDF would show boxes for every glyph, or another
// family's widths, and still be reported written: every PDF path refuses before writing.
TEST_F(StatusTable, APdfWithoutItsFontsIsNotWritten)
{
    QTemporaryDir fonts;
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const struct
    {
        const char *name;
        QStringList env;
        const char *message;
    } setups[] = {
        {"an empty font folder", fontsOnly(fonts, "vazia", {}), "não foi encontrada"},
        {"only another family", fontsOnly(fonts, "dejavu", {dejaVu}),
         "o sistema ofereceu \"DejaVu Sans\""},
    };
    for (const auto &setup : setups) {
        SCOPED_TRACE(setup.name);
        if (setup.env.isEmpty() || (QString::fromUtf8(setup.name).contains("another") &&
                                    !QFileInfo::exists(dejaVu)))
            continue;
        for (const Path &path : kPaths) {
            if (!path.output || path.name == QLatin1String("--archive"))
                continue;
            SCOPED_TRACE(path.name);
            QTemporaryDir dir;
            const faults::Run run =
                host(path.arguments(dir.path(), QStringLiteral("06/05/2024")) +
                         QStringList{QStringLiteral("--line"), QStringLiteral("10")},
                     setup.env);
            if (path.name == QLatin1String("--xlsx")) {
                EXPECT_EQ(run.exitCode, 0)
                    << "a workbook embeds no font: " << run.output.toStdString();
                continue;
            }
            EXPECT_EQ(run.exitCode, 6) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QString::fromUtf8(setup.message)))
                << run.output.toStdString();
            EXPECT_FALSE(run.output.contains(QStringLiteral("gravado em")))
                << run.output.toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(path.output))));
        }
    }

    // The archive: no day is complete, none is labelled PDF/A.
    QTemporaryDir dir;
    const faults::Run run = host({"--archive", dir.filePath("arquivo"), "--from", "06/05/2024",
                                  "--to", "06/05/2024", "--line", "10", "--workers", "1"},
                                 setups[0].env);
    EXPECT_EQ(run.exitCode, 4) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("a fonte \""))) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("arquivo/R10_2024-05-06_L10.pdf")));
}

TEST_F(StatusTable, TheBatchExportAfterLibExitSaysSoInPortuguese)
{
    QTemporaryDir dir;
    const faults::Run run =
        faults::runProgram(QStringLiteral(R10_FAULTS_HOST),
                           {QStringLiteral("after-libexit"), QStringLiteral(R10_MODULE_PATH),
                            params, dir.filePath(QStringLiteral("r.pdf"))},
                           env);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Ex_R10GerarPdf\t%1\t").arg(R10_PDF_NOT_READY)))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("já foi encerrado (LibExit)")))
        << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("r.pdf"))));
}

} // namespace
