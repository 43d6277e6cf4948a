/*
 * Starts the plantdb executable as a separate process and judges it by its exit code, its two
 * output streams and the files on disk. The first test is one sequence: a demo plant is created,
 * logged in to, asked for its date, created a second time and asked for its ATTACH statements, so
 * later steps need the database of the first. The second test runs a table of bad command lines
 * through the same helper. The last one starts nm instead and reads the symbol names of the module
 * library.
 */
#include "plantfixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace hostdb::test;

namespace {

struct ToolRun
{
    int exitCode;
    QString out;
    QString err;
};

// Blocks until the tool ends, for at most 120 seconds. EXPECT is needed here because ASSERT cannot
// return from a function with a result; after a timeout the caller still gets a ToolRun, whose
// exit code then means nothing.
ToolRun plantdb(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(R10_PLANTDB), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(PlantDbTool, CreatesADemoPlantThatTheModuleCanConnectTo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    // Kept in a variable because the same command line runs again below, where the missing --force
    // is what matters.
    const QStringList create{QStringLiteral("create"), path,
                             QStringLiteral("--demo"), QStringLiteral("--heads"),
                             QStringLiteral("30"),     QStringLiteral("--kdf-iterations"),
                             QStringLiteral("1000")};
    ToolRun run = plantdb(create);
    // Everything after this reads the new database, so a failed create ends the test here.
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QStringLiteral("dia de maior abate 10/05/2024")))
        << qPrintable(run.out);
    // The password the session below logs in with must not be printed.
    EXPECT_FALSE(run.out.contains(QLatin1String("demo-r10")));

    // The empty suffix stands for the main file, so demo.db itself is checked along with its three
    // companions.
    for (const char *suffix : {"", ".KORVA_PEC", ".params", ".settings"})
        EXPECT_TRUE(QFileInfo::exists(path + QLatin1String(suffix))) << suffix;

    // The demo account of the parameter file logs in.
    RawSession session(path, QStringLiteral("DEMO"), QStringLiteral("demo-r10"));
    session.exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', 'korva-role-demo')"));
    EXPECT_GT(
        session.scalar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE")).toInt(), 0);

    run = plantdb({QStringLiteral("demo-date"), path});
    EXPECT_EQ(run.exitCode, 0);
    // The same date that create reported, here as the whole output once the line end is trimmed.
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("10/05/2024"));

    // An existing database is kept unless --force.
    const QByteArray before = fileBytes(path + QStringLiteral(".KORVA_PEC"));
    run = plantdb(create);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("--force"))) << qPrintable(run.err);
    // Comparing bytes also catches a file that was rewritten before the tool gave up.
    EXPECT_EQ(fileBytes(path + QStringLiteral(".KORVA_PEC")), before);

    run = plantdb({QStringLiteral("attach-sql"), path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.count(QLatin1String("ATTACH DATABASE")), 5);
}

// In this table exit code 2 goes with command lines that cannot be understood (unknown command or
// option, missing or out-of-range value), and 1 with missing or foreign files and missing or
// refused passwords.
TEST(PlantDbTool, RefusesBadInputWithAClearMessage)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The block ends the QFile's life, which flushes and closes it, so the 14 bytes are on
        // disk before the tool looks.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *message;
    };
    // A row should break one rule at a time. The role password holding "korva" has 16 characters
    // and the one repeating the user name 13, both past the minimum of 12, so length cannot be the
    // reason for refusing them.
    const Case cases[] = {
        {{QStringLiteral("demo-date"), dir.filePath(QStringLiteral("missing.db"))},
         1,
         "Não há banco da planta"},
        {{QStringLiteral("demo-date"), text}, 1, "não é um banco da planta"},
        {{QStringLiteral("create"), text, QStringLiteral("--demo"), QStringLiteral("--force")},
         1,
         "não será substituído"},
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")), QStringLiteral("--user"),
          QStringLiteral("x")},
         1,
         "--password é obrigatória"},
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")), QStringLiteral("--demo"),
          QStringLiteral("--scale"), QStringLiteral("0")},
         2,
         "--scale pede um número inteiro de pelo menos 1, não '0'"},
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")),
          QStringLiteral("--bogus")},
         2,
         "linha de comando inválida: opção desconhecida: --bogus"},
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")),
          QStringLiteral("--scale")},
         2,
         "falta o valor da opção '--scale'"},
        // A role password a dictionary of the plant's own words finds first.
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")), QStringLiteral("--user"),
          QStringLiteral("ana"), QStringLiteral("--password"), QStringLiteral("x"),
          QStringLiteral("--role-password"), QStringLiteral("curta-7")},
         1,
         "precisa de pelo menos 12"},
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")), QStringLiteral("--user"),
          QStringLiteral("ana"), QStringLiteral("--password"), QStringLiteral("x"),
          QStringLiteral("--role-password"), QStringLiteral("Korva-2024-Abril")},
         1,
         "contém \"korva\""},
        {{QStringLiteral("create"), dir.filePath(QStringLiteral("p.db")), QStringLiteral("--user"),
          QStringLiteral("mariana"), QStringLiteral("--password"), QStringLiteral("x"),
          QStringLiteral("--role-password"), QStringLiteral("MARIANA!98765")},
         1,
         "contém \"mariana\""},
        {{QStringLiteral("explode"), text}, 2, "Comando desconhecido"},
        {{QStringLiteral("create")}, 2, "Uso:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const ToolRun run = plantdb(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << qPrintable(run.err);
    }
    // Even the row with --force leaves the text file as it was, and none of the refused create
    // commands leaves a p.db behind.
    EXPECT_EQ(fileBytes(text), QByteArray("not a database"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p.db"))));
}

} // namespace

// Publishing a plant on a server is r10-plantdb's work: the module a workstation loads
// carries only what speaks to a published plant.
TEST(PlantDbTool, ThePublisherStaysOutOfTheModuleLibrary)
{
    QProcess nm;
    // -C demangles the C++ names, so plain class and function names can be searched for.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-C"), QStringLiteral(R10_MODULE_PATH)});
    ASSERT_TRUE(nm.waitForFinished(60000));
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    // An empty listing would let the two checks below pass for nothing; finding a name that
    // belongs in the library first shows that nm really read it.
    ASSERT_TRUE(symbols.contains(QLatin1String("installServerCatalog")));
    EXPECT_FALSE(symbols.contains(QLatin1String("ServerPlant")));
    EXPECT_FALSE(symbols.contains(QLatin1String("serverSqlText")));
}
