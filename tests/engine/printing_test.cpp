// Printing from the viewer on a printer of a throwaway print service (a CUPS server of
// the test's own, scripts/cupsserver.sh, with a virtual PDF printer): the print dialog
// driven as a user fills it, the job read back from the service.
#include "testreports.h"
#include "tests/common/modal.h"
#include "tests/common/printdialog.h"
#include "tests/common/process.h"

#include <QDir>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// What the service recorded of a job: its document format and the job attributes the
// printer is to follow.
struct JobAttributes
{
    // A field keeps its default when the answer lacks that attribute, so a missing one shows up as
    // an empty string or 0, which differs from the values the test expects.
    QString format;
    int copies = 0;
    int orientation = 0;
    QString media;
};

// Asks over IPP for one job, named by a printer URI together with its job id, and copies the first
// value of each attribute found. A request without an answer is recorded as a test failure and
// yields the defaults.
JobAttributes jobAttributes(int job)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    // The URI is only a field of the request; the connection goes to whichever server libcups has
    // as its default, which the fixture sets.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    // cupsDoRequest frees the request itself, so only the response is deleted below.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
    JobAttributes found;
    if (!response) {
        ADD_FAILURE() << "no answer for job " << job << ": " << cupsLastErrorString();
        return found;
    }
    if (ipp_attribute_t *a = ippFindAttribute(response, "document-format", IPP_TAG_MIMETYPE))
        found.format = QString::fromUtf8(ippGetString(a, 0, nullptr));
    if (ipp_attribute_t *a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
        found.copies = ippGetInteger(a, 0);
    if (ipp_attribute_t *a = ippFindAttribute(response, "orientation-requested", IPP_TAG_ENUM))
        found.orientation = ippGetInteger(a, 0);
    // IPP_TAG_ZERO accepts any value type, as media may come as a keyword or as a name.
    if (ipp_attribute_t *a = ippFindAttribute(response, "media", IPP_TAG_ZERO))
        found.media = QString::fromUtf8(ippGetString(a, 0, nullptr));
    ippDelete(response);
    return found;
}

// Returns the rest of the line after "key:" in pdfinfo's output, trimmed, or an empty string when
// there is no such line. The key goes into the pattern unescaped, so it must hold no regular
// expression characters.
QString pdfInfo(const QString &file, const char *key)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("%1:\\s+(.+)").arg(QString::fromUtf8(key)))
            .match(runProcess(QStringLiteral("pdfinfo"), {file}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// One print service, its folder and its printer name are shared by the whole suite, while each
// test gets a fresh report and viewer. Jobs therefore pile up from test to test, and tests compare
// with a list taken beforehand.
class ViewerPrinting : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        int code = -1;
        const QString out = runProcess(
            QStringLiteral("bash"),
            {QStringLiteral(R10_CUPSSERVER_SCRIPT), QStringLiteral("start"), s_dir->path()}, &code);
        // A failed start is no test failure: the script's output is kept as the reason SetUp gives
        // for skipping.
        if (code != 0) {
            s_skip = out;
            return;
        }
        // An absolute path here makes libcups use a local socket. The variable is also inherited
        // by child processes such as lpstat, so they ask the same service.
        qputenv("CUPS_SERVER",
                QDir(s_dir->path()).filePath(QStringLiteral("cups.sock")).toLocal8Bit());
        cupsSetServer(nullptr); // the service named now, not one asked before
        QFile name(QDir(s_dir->path()).filePath(QStringLiteral("printer")));
        if (name.open(QIODevice::ReadOnly))
            s_printer = QString::fromUtf8(name.readAll()).trimmed();
    }
    static void TearDownTestSuite()
    {
        // Stopped before the folder is deleted, since the service's socket and spool are in it.
        runProcess(QStringLiteral("bash"),
                   {QStringLiteral(R10_CUPSSERVER_SCRIPT), QStringLiteral("stop"), s_dir->path()});
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << "no throwaway print service here: " << s_skip.toStdString();
        r.report.pageSetup().orientation = QPageLayout::Landscape;
        r.report.pageSetup().documentName = QStringLiteral("Pedidos");
        viewer.resize(800, 600);
        viewer.setBackgroundGeneration(false);
        viewer.setReport(&r.report);
        viewer.show();
    }

    // The ids of the jobs the service has had for the printer.
    static QList<int> jobs()
    {
        QList<int> ids;
        // "-W all" includes completed jobs; by default lpstat lists only unfinished ones, and a
        // job printed quickly would be missed.
        const QString listing =
            runProcess(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"),
                                                  QStringLiteral("-o"), s_printer});
        const QRegularExpression job(QRegularExpression::escape(s_printer) +
                                     QStringLiteral("-(\\d+)"));
        for (auto it = job.globalMatch(listing); it.hasNext();)
            ids << it.next().captured(1).toInt();
        return ids;
    }
    static QString spooled(int job)
    {
        // The job number is padded to five digits, so the first document of job 7 is
        // spool/d00007-001.
        return QDir(s_dir->path())
            .filePath(QStringLiteral("spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
    }
    // The temporary folders printing leaves in the system's temporary folder.
    static QStringList printingLeftovers()
    {
        return QDir::temp().entryList({QStringLiteral("r10-impressao-*")},
                                      QDir::AllEntries | QDir::Hidden);
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_skip;
    static inline QString s_printer;
    // Declared before the viewer, so it is destroyed after the viewer that was given its address.
    OrdersReport r;
    Viewer viewer;
};

TEST_F(ViewerPrinting, ThePrinterGetsTheRangeAsOnePdfJobWithTheLayoutAndCopies)
{
    for (int id = 1; id <= 12; ++id)
        r.addOrder(id, 20);
    viewer.generate();
    const QList<int> before = jobs();
    const QStringList leftoversBefore = printingLeftovers();
    // Set up before print(), which does not return until its modal dialogs have been dealt with.
    r10test::ModalWatch watch([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            r10test::printOn(dialog, s_printer, 2, 2, 3);
            return true;
        }
        return false;
    });
    viewer.print();
    EXPECT_TRUE(watch.done());

    const QList<int> after = jobs();
    // Fatal, because the checks below read the newly added job.
    ASSERT_EQ(after.size(), before.size() + 1) << "one job";
    const int job = after.last();
    // The document is the engine's PDF of the two pages, landscape, once: the printer
    // makes the copies.
    const QString document = spooled(job);
    EXPECT_EQ(pdfInfo(document, "Producer"), "r10report");
    EXPECT_EQ(pdfInfo(document, "Title"), "Pedidos");
    // Two copies of two pages would make four here if the copies were written into the document.
    EXPECT_EQ(pdfInfo(document, "Pages"), "2");
    // A4 as the report has it, or as the printer's own description rounds it.
    const QString size = pdfInfo(document, "Page size");
    // 297 mm x 72 / 25.4 is 841.89 points and 210 mm is 595.276; the larger number first means
    // landscape.
    EXPECT_TRUE(size.startsWith("841.89 x 595.276") || size.startsWith("842 x 595"))
        << size.toStdString();
    const QString text = runProcess(QStringLiteral("pdftotext"), {document, QStringLiteral("-")});
    // The word boundary keeps "Página 2" from matching a page such as 20.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Página 2\\b"))) &&
                text.contains(QRegularExpression(QStringLiteral("Página 3\\b"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Página 1\\b"))))
        << "the range starts at page 2";

    const JobAttributes attributes = jobAttributes(job);
    EXPECT_EQ(attributes.format, "application/pdf");
    EXPECT_EQ(attributes.copies, 2);
    EXPECT_EQ(attributes.orientation, 4); // landscape
    EXPECT_TRUE(attributes.media.contains(QStringLiteral("a4"), Qt::CaseInsensitive))
        << attributes.media.toStdString();
    EXPECT_EQ(printingLeftovers(), leftoversBefore) << "the temporary document is removed";
    EXPECT_EQ(viewer.absolutePageNo(), 1) << "the view shows its page again";
}

TEST_F(ViewerPrinting, ACancelWhileTheReportIsMadeLeavesNothingAtThePrinter)
{
    r.addSlowOrders(1, 60);
    viewer.generate();
    const QList<int> before = jobs();
    const QStringList leftoversBefore = printingLeftovers();
    bool cancelled = false;
    r10test::ModalWatch watch([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            r10test::printOn(dialog, s_printer, 1);
            // False although the dialog was filled: the watch must go on to the progress dialog
            // that follows.
            return false;
        }
        auto *progress = qobject_cast<QProgressDialog *>(modal);
        if (progress && progress->objectName() == QLatin1String("dlgProgresso")) {
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
            cancelled = true;
            return true;
        }
        return false;
    });
    viewer.print();
    // Without this, a run in which the progress dialog never appeared could be mistaken for a
    // cancelled one.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Impressão cancelada."));
    EXPECT_EQ(jobs(), before) << "no job reached the printer";
    EXPECT_EQ(printingLeftovers(), leftoversBefore) << "the temporary document is removed";
}

} // namespace
