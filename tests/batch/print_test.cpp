// Printing report R10 without a window through a throwaway print service: a CUPS
// server of the test's own (scripts/cupsserver.sh) with a virtual PDF printer; the
// printed job is read back from the PDF the printer writes.
#include "plantfixture.h"
#include "qtprint.h"
#include "tests/common/process.h"

#include "batch/r10batch.h"
#include "data/globallibrary.h"
#include "db/connection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    return runProcess(program, args, exitCode);
}

class PrintTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        int code = -1;
        const QString out = run("bash", {R10_CUPSSERVER_SCRIPT, "start", s_dir->path()}, &code);
        if (code != 0) {
            s_skip = out;
            return;
        }
        qputenv("CUPS_SERVER", QDir(s_dir->path()).filePath("cups.sock").toLocal8Bit());
        QFile name(QDir(s_dir->path()).filePath("printer"));
        if (name.open(QIODevice::ReadOnly))
            s_printer = QString::fromUtf8(name.readAll()).trimmed();
    }

    static void TearDownTestSuite()
    {
        run("bash", {R10_CUPSSERVER_SCRIPT, "stop", s_dir->path()});
        if (qEnvironmentVariableIsSet("R10_KEEP_PRINTED"))
            run("cp", {"-r", QDir(s_dir->path()).filePath("out"),
                       qEnvironmentVariable("R10_KEEP_PRINTED")});
        qunsetenv("CUPS_SERVER");
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << "no throwaway print service here: " << s_skip.toStdString();
    }

    static QString lp(const QString &command, const QStringList &args)
    {
        return run(command, args);
    }

    // Waits (bounded) for the printer's next PDF.
    static QString waitForOutput(int count)
    {
        const QDir out(QDir(s_dir->path()).filePath("out"));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            const QStringList pdfs =
                out.entryList({"*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed);
            if (pdfs.size() >= count) {
                const QString file = out.filePath(pdfs.last());
                // cups-pdf writes the file and then sets its owner: wait for the size to settle.
                const qint64 size = QFileInfo(file).size();
                QThread::msleep(300);
                if (size > 0 && size == QFileInfo(file).size())
                    return file;
            }
            QThread::msleep(200);
        }
        return {};
    }

    reports::R10PdfRequest request() const
    {
        reports::R10PdfRequest r;
        r.linha = 10;
        r.data = QStringLiteral("06/05/2024");
        return r;
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_skip;
    static inline QString s_printer;
    PlantFixture plant;
};

QString pdfInfo(const QString &file, const char *key)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("%1:\\s+(.+)").arg(QString::fromUtf8(key)))
            .match(run("pdfinfo", {file}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

TEST_F(PrintTest, PrintsTheReportOnAPrinterOfThePrintService)
{
    const int pages = batch::printR10(*Global_Library->DBXConnection, request(), s_printer, 2);
    EXPECT_GT(pages, 0);

    // The service accepted one job, named after the report, line and day, in two copies.
    const QString jobs = lp("lpstat", {"-W", "all", "-o", s_printer});
    ASSERT_EQ(jobs.count(s_printer + "-"), 1) << jobs.toStdString();
    const int job = QRegularExpression(QRegularExpression::escape(s_printer) + "-(\\d+)")
                        .match(jobs)
                        .captured(1)
                        .toInt();

    // The document as the service received it: the layout's pages, A4 landscape, texts.
    const QString spooled =
        QDir(s_dir->path())
            .filePath(QStringLiteral("spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
    ASSERT_TRUE(QFile::exists(spooled)) << spooled.toStdString();
    EXPECT_EQ(pdfInfo(spooled, "Pages").toInt(), pages);
    EXPECT_EQ(pdfInfo(spooled, "Title"), "R10 – Linha Bovinos – 06/05/2024");
    EXPECT_TRUE(pdfInfo(spooled, "Page size").startsWith("841.89 x 595.276") ||
                pdfInfo(spooled, "Page size").startsWith("842 x 595"))
        << pdfInfo(spooled, "Page size").toStdString();
    const QString text = run("pdftotext", {"-layout", spooled, "-"});
    for (const char *expected : {"Registro de pH em Meias Carcaças", "Linha Bovinos", "06/05/2024",
                                 "Total de Meias Carcaças", "Inspetor de Qualidade"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    // What the virtual printer made of it: the pages on A4, turned for landscape.
    const QString printed = waitForOutput(1);
    ASSERT_FALSE(printed.isEmpty()) << "the printer wrote nothing";
    EXPECT_TRUE(pdfInfo(printed, "Page size").endsWith("(A4)"))
        << pdfInfo(printed, "Page size").toStdString();
    EXPECT_EQ(pdfInfo(printed, "Page rot"), "90");
    const int printedPages = pdfInfo(printed, "Pages").toInt();
    EXPECT_TRUE(printedPages == pages || printedPages == 2 * pages) << printedPages;
    // Two copies: the service counted twice the report's pages for the job.
    const QString pageLog = run("cat", {QDir(s_dir->path()).filePath("log/page_log")});
    const QRegularExpressionMatch total =
        QRegularExpression(QRegularExpression::escape(s_printer) +
                           QStringLiteral(" \\S+ %1 \\[[^\\]]+\\] total (\\d+)").arg(job))
            .match(pageLog);
    ASSERT_TRUE(total.hasMatch()) << pageLog.toStdString();
    EXPECT_EQ(total.captured(1).toInt(), 2 * pages) << pageLog.toStdString();
}

TEST_F(PrintTest, AMissingStoppedOrRejectingPrinterIsAnErrorAndNothingIsSent)
{
    const auto expectError = [&](const QString &printer, const char *message) {
        try {
            batch::printR10(*Global_Library->DBXConnection, request(), printer, 1);
            ADD_FAILURE() << "printed on " << printer.toStdString();
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(message)))
                << e.what();
        }
    };
    const QString before = lp("lpstat", {"-W", "all", "-o"});
    expectError("NaoExiste", "não existe");

    lp("cupsdisable", {s_printer});
    expectError(s_printer, "está parada");
    lp("cupsenable", {s_printer});

    lp("cupsreject", {s_printer});
    expectError(s_printer, "não está aceitando trabalhos");
    lp("cupsaccept", {s_printer});

    EXPECT_EQ(lp("lpstat", {"-W", "all", "-o"}), before) << "a job was queued";
}

} // namespace
