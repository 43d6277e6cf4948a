// Printing report R10 without a window through a throwaway print service: a CUPS
// server of the test's own (scripts/cupsserver.sh) with a virtual PDF printer; the
// job's document is read back from the service's spool, the printed pages from the PDF
// the printer writes.
#include "plantfixture.h"
#include "qtprint.h"
#include "tests/common/pdfwords.h"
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
#include <algorithm>
#include <cmath>
#include <cups/cups.h>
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
        // The printed pages and the documents the service received, for a look by eye.
        if (qEnvironmentVariableIsSet("R10_KEEP_PRINTED"))
            run("cp",
                {"-r", QDir(s_dir->path()).filePath("out"), QDir(s_dir->path()).filePath("spool"),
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

// The document format the service recorded for a job (of the server CUPS_SERVER names).
QString jobFormat(const QString &printer, int job)
{
    cups_job_t *jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QString format;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == job)
            format = QString::fromUtf8(jobs[i].format);
    }
    cupsFreeJobs(count, jobs);
    return format;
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

    // The document as the service received it is the engine's own PDF, sent as PDF: the
    // layout's pages, A4 landscape, its texts, its named font subsets.
    const QString spooled =
        QDir(s_dir->path())
            .filePath(QStringLiteral("spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
    ASSERT_TRUE(QFile::exists(spooled)) << spooled.toStdString();
    EXPECT_EQ(jobFormat(s_printer, job), "application/pdf");
    QFile document(spooled);
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    EXPECT_TRUE(document.read(5) == "%PDF-");
    EXPECT_EQ(pdfInfo(spooled, "Producer"), "r10report");
    EXPECT_EQ(pdfInfo(spooled, "Pages").toInt(), pages);
    EXPECT_EQ(pdfInfo(spooled, "Title"), "R10 – Linha Bovinos – 06/05/2024");
    EXPECT_TRUE(pdfInfo(spooled, "Page size").startsWith("841.89 x 595.276") ||
                pdfInfo(spooled, "Page size").startsWith("842 x 595"))
        << pdfInfo(spooled, "Page size").toStdString();
    const QStringList fonts = run("pdffonts", {spooled}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString &font : fonts)
        EXPECT_TRUE(QRegularExpression(R"(^[A-Z]{6}\+\S+\s+CID TrueType.*yes yes yes)")
                        .match(font)
                        .hasMatch())
            << font.toStdString();
    const QString text = run("pdftotext", {"-layout", spooled, "-"});
    for (const char *expected : {"Registro de pH em Meias Carcaças", "Linha Bovinos", "06/05/2024",
                                 "Total de Meias Carcaças", "Inspetor de Qualidade"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    // What the virtual printer made of it: the pages on A4, turned once for landscape, so
    // that the words stand where the document has them. Their letters come back through
    // PostScript fonts without Unicode names, and pdftotext drops some and splits the
    // word there, so each piece read back must lie within a word of ours, on its baseline.
    const QString printed = waitForOutput(1);
    ASSERT_FALSE(printed.isEmpty()) << "the printer wrote nothing";
    EXPECT_TRUE(pdfInfo(printed, "Page size").endsWith("(A4)"))
        << pdfInfo(printed, "Page size").toStdString();
    EXPECT_EQ(pdfInfo(printed, "Page rot"), "90");
    const int printedPages = pdfInfo(printed, "Pages").toInt();
    EXPECT_TRUE(printedPages == pages || printedPages == 2 * pages) << printedPages;
    const std::vector<PdfWord> ours = pdfWords(spooled);
    const std::vector<PdfWord> onPaper = pdfWords(printed);
    std::size_t placed = 0;
    for (const PdfWord &word : onPaper) {
        if (word.page > pages)
            break; // the second copy
        const bool found = std::any_of(ours.begin(), ours.end(), [&](const PdfWord &our) {
            return our.page == word.page && our.box.left() - 0.5 < word.box.left() &&
                   word.box.right() < our.box.right() + 0.5 &&
                   std::abs(our.box.bottom() - word.box.bottom()) < 1.0;
        });
        EXPECT_TRUE(found) << "page " << word.page << " word at " << word.box.left() << ", "
                           << word.box.bottom();
        placed += found ? 1 : 0;
    }
    EXPECT_GT(placed, ours.size() / 2) << "most words are printed";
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
