#include "testreports.h"

#include "engine/errors.h"
#include "engine/outputfile.h"
#include "engine/pdfarchive.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace engine;

namespace {

struct ProcessResult
{
    int exitCode;
    QString out;
};

ProcessResult run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

int pdfPages(const QString &file)
{
    const QString info = run("pdfinfo", {file}).out;
    for (const QString &line : info.split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

struct Output : testing::Test
{
    Output()
    {
        r.addOrder(1, 40);
        r.addOrder(2, 60, true); // three pages in all
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    OrdersReport r;
};

TEST_F(Output, PdfReadsBackWithItsTextAndEmbeddedFontSubsets)
{
    const QString file = path("orders.pdf");
    EXPECT_EQ(PdfDevice(file).write(r.report), 3);
    EXPECT_EQ(pdfPages(file), 3);

    const ProcessResult text = run("pdftotext", {"-layout", file, "-"});
    ASSERT_EQ(text.exitCode, 0);
    for (const char *expected :
         {"Orders", "Order 1", "Order 2", "P2-60", "74.070,000", "Página 3", "End of report"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(expected))) << expected;
    // Pages come out in order: the last page's footer comes after the first's.
    EXPECT_LT(text.out.indexOf("Página 1"), text.out.indexOf("Página 3"));

    EXPECT_EQ(run("qpdf", {"--check", file}).exitCode, 0);
    // Columns: name type encoding emb sub uni object generation. The writer embeds only
    // the glyphs used (without tagging the subset's name), so the whole file stays far
    // smaller than one complete font file.
    const QString fonts = run("pdffonts", {file}).out;
    const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 2) << fonts.toStdString(); // regular and bold
    for (const QString &line : lines) {
        const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 8);
        EXPECT_EQ(columns.at(columns.size() - 5), "yes") << "not embedded: " << line.toStdString();
    }
    EXPECT_LT(QFileInfo(file).size(), 150 * 1024);
}

TEST_F(Output, PdfPageRangeAndFailures)
{
    const QString file = path("range.pdf");
    PdfDevice device(file);
    device.setPageRange(2, 2);
    EXPECT_EQ(device.write(r.report), 1);
    const QString text = run("pdftotext", {file, "-"}).out;
    EXPECT_TRUE(text.contains("Página 2"));
    EXPECT_FALSE(text.contains("Página 1"));

    EXPECT_THROW(PdfDevice(path("no/such/folder/x.pdf")).write(r.report), ReportError);

    // A generation error leaves no half-written file behind.
    static_cast<DataText *>(r.report.findElement("txtWeight"))->setFieldName("PESO");
    const QString broken = path("broken.pdf");
    EXPECT_THROW(PdfDevice(broken).write(r.report), ReportError);
    EXPECT_FALSE(QFile::exists(broken));
}

TEST(OutputWhileMaking, ALongReportComesOutWholeAndInOrderAndALateFailureLeavesNoFile)
{
    // The pages are painted on a second thread while the next ones are made: every page
    // must arrive, in order, and a failure many pages in must stop both sides.
    QTemporaryDir dir;
    OrdersReport r;
    for (int id = 1; id <= 60; ++id)
        r.addOrder(id, 20);
    const QString file = dir.filePath("long.pdf");
    const int pages = PdfDevice(file).write(r.report);
    EXPECT_GT(pages, 20);
    EXPECT_EQ(pdfPages(file), pages);
    const QString text = run("pdftotext", {file, "-"}).out;
    int at = -1;
    for (int page = 1; page <= pages; ++page) {
        const int next = text.indexOf(QStringLiteral("Página %1\n").arg(page));
        ASSERT_GT(next, at) << "page " << page << " missing or out of order";
        at = next;
    }

    // The maker fails at the 50th order, many pages in, while the painter is behind.
    int ordersPrinted = 0;
    r.report.band(BandKind::Detail)->beforePrint = [&] {
        if (++ordersPrinted == 50)
            throw ReportError(QStringLiteral("falha no pedido 50"));
    };
    const QString broken = dir.filePath("broken.pdf");
    try {
        PdfDevice(broken).write(r.report);
        ADD_FAILURE() << "written without error";
    } catch (const ReportError &e) {
        EXPECT_STREQ(e.what(), "falha no pedido 50");
    }
    EXPECT_FALSE(QFile::exists(broken));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.pdf"})
        << "no temporary file is left";
}

TEST_F(Output, PrinterPrintsItsPageRangeAndCopies)
{
    PrinterDevice device(r.report);
    const QString file = path("printed.pdf");
    device.printer().setOutputFormat(QPrinter::PdfFormat);
    device.printer().setOutputFileName(file);
    device.printer().setPrintRange(QPrinter::PageRange);
    device.printer().setFromTo(2, 3);
    device.printer().setCopyCount(2);
    EXPECT_EQ(device.print(), 4);
    EXPECT_EQ(pdfPages(file), 4);
    EXPECT_EQ(device.printer().pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(device.printer().docName(), "Report");
}

TEST_F(Output, PrintDialogOffersTheReportsDefaultFile)
{
    EXPECT_EQ(r.report.fileFormat(), "PDF");
    EXPECT_TRUE(Report::defaultFileName().endsWith("/Report.pdf"));
    const QString file = path("Report.pdf");
    r.report.setFileName(file);
    PrinterDevice device(r.report);
    QTimer::singleShot(0, [] {
        // Answer the modal dialog as soon as it is up.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialog->accept();
                timer->deleteLater();
            }
        });
        timer->start(20);
    });
    ASSERT_TRUE(device.execDialog());
    if (device.printer().outputFormat() != QPrinter::PdfFormat)
        GTEST_SKIP() << "a real printer is installed here";
    EXPECT_EQ(device.printer().outputFileName(), file);
    EXPECT_EQ(device.print(), 3);
    EXPECT_EQ(pdfPages(file), 3);
}

} // namespace

// The date a PDF/A file's document information carries is the metadata's, put in the
// writer's place without moving a byte; what does not fit is said, not written.
TEST(PdfArchiveDate, TheCreationDateTakesTheWritersPlace)
{
    const QDateTime saoPaulo(QDate(2024, 5, 6), QTime(10, 10, 11), Qt::OffsetFromUTC, -3 * 3600);
    const struct
    {
        const char *name;
        QByteArray pdf;
        QByteArray expected; ///< empty: refused
    } cases[] = {
        {"the writer read the clock a second later",
         "1 0 obj\n<< /CreationDate (D:20240506101012-03'00')\n>>\nendobj\n",
         "1 0 obj\n<< /CreationDate (D:20240506101011-03'00')\n>>\nendobj\n"},
        {"the writer wrote UTC: the same instant in UTC",
         "<< /CreationDate (D:20240506131012Z)\n>>", "<< /CreationDate (D:20240506131011Z)\n>>"},
        {"a shorter form is padded after the string",
         "<< /CreationDate (D:20240506101012-03'00'xx)\n>>",
         "<< /CreationDate (D:20240506101011-03'00')  \n>>"},
        {"no creation date", "<< /Title (R10) >>", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected.isEmpty()) {
            EXPECT_THROW(engine::stampPdfCreationDate(c.pdf, saoPaulo), engine::OutputError);
            continue;
        }
        const QByteArray stamped = engine::stampPdfCreationDate(c.pdf, saoPaulo);
        EXPECT_EQ(stamped.toStdString(), c.expected.toStdString());
        EXPECT_EQ(stamped.size(), c.pdf.size());
    }
}

// A disk that fills up while a file is written: the message says so with the system's
// words, not "Unknown error", and no file is left. A small memory file system stands in
// for the full disk where the test may mount one.
TEST(OutputFileOnAFullDisk, TellsTheSystemsReason)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("cheio"));
    QDir().mkpath(mountPoint);
    if (QProcess::execute(QStringLiteral("mount"),
                          {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) != 0)
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const QString target = mountPoint + QStringLiteral("/R10.pdf");
    // Block by block as the PDF writer writes, and at once as an archived PDF made in
    // memory is.
    QStringList messages;
    for (const int blocks : {64, 1}) {
        try {
            engine::OutputFile file(target);
            const QByteArray block(256 * 1024 / blocks, 'x');
            for (int i = 0; i < blocks; ++i)
                file.device()->write(block);
            file.commit();
            messages << QString();
        } catch (const engine::OutputError &e) {
            messages << e.message();
        }
    }
    const QString message = messages.join(QLatin1Char('\n'));
    const QStringList left =
        QDir(mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QProcess::execute(QStringLiteral("umount"), {mountPoint});
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Unknown error"))) << message.toStdString();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString() << "\n" << message.toStdString();
}
