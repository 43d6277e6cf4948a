// The PDF writer against what the engine wrote before it had a writer of its own: every
// word where that writer put it, fonts embedded as named subsets with a Unicode map, and a
// disk that fills up stopping the report at once.
#include "goldenwords.h"
#include "testreports.h"

#include "engine/errors.h"
#include "engine/pagepainter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace engine;

namespace {

QString runOut(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(PdfWriterWords, StayWhereTheEarlierWriterPutThem)
{
    QTemporaryDir dir;
    {
        SCOPED_TRACE("orders: bold, right-aligned, wrapped text, three pages");
        OrdersReport r;
        r.addOrder(1, 40);
        r.addOrder(2, 60, true);
        const QString file = dir.filePath("orders.pdf");
        ASSERT_EQ(PdfDevice(file).write(r.report), 3);
        r10test::expectWordsAsGolden(file, "orders");
    }
    {
        SCOPED_TRACE("the benchmark table: centred cells, an opening's heading");
        MasterDetailTable table(120);
        const QString file = dir.filePath("table.pdf");
        PdfDevice device(file);
        device.setPageRange(2, 2);
        ASSERT_EQ(device.write(table.report), 1);
        r10test::expectWordsAsGolden(file, "table-page2");
    }
}

// Every font is embedded as a subset named "ABCDEF+Name" and maps its glyphs back to text.
TEST(PdfWriterFonts, AreNamedSubsetsWithAUnicodeMap)
{
    QTemporaryDir dir;
    OrdersReport r;
    r.addOrder(1, 5);
    const QString file = dir.filePath("fonts.pdf");
    ASSERT_EQ(PdfDevice(file).write(r.report), 1);
    // Columns: name type encoding emb sub uni object generation.
    const QString fonts = runOut(QStringLiteral("pdffonts"), {file});
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), 2) << fonts.toStdString(); // regular and bold
    static const QRegularExpression subsetName(QStringLiteral("^[A-Z]{6}\\+LiberationSans"));
    for (const QString &line : lines) {
        const QStringList c = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(c.size(), 8);
        EXPECT_TRUE(subsetName.match(c.first()).hasMatch()) << line.toStdString();
        EXPECT_EQ(c.mid(c.size() - 5, 3), QStringList({"yes", "yes", "yes"})) << line.toStdString();
    }
    EXPECT_NE(lines[0].left(7), lines[1].left(7)) << "each subset has a tag of its own";
}

// A disk that fills up stops the report within a few pages of the 292 (those the output's
// 64 KiB buffer holds, and those made ahead of the writer), not after painting them all, and leaves
// no file: a device that is always full, and a file that may not grow past a limit.
TEST(PdfWriterFullDisk, StopsWithinAFewPages)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QString target;
        rlim_t sizeLimit; ///< 0: none
    } cases[] = {
        {"/dev/full", QStringLiteral("/dev/full"), 0},
        {"a file size limit of 64 KiB", dir.filePath(QStringLiteral("limited.pdf")), 64 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MasterDetailTable table(10000);
        int pages = 0;
        table.onPageFooter = [&] { ++pages; };
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            const rlimit limited{c.sizeLimit, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        QString message;
        try {
            PdfDevice(c.target).write(table.report);
        } catch (const OutputError &e) {
            message = e.message();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(message.isEmpty()) << "written without error";
        // The writer stops at the first page that does not fit; the maker at the next page
        // it hands over, which may be as far ahead as it is allowed to run.
        EXPECT_LE(pages, kPagesAhead + 20) << message.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no file is left";
}

// PDF/A-1b from the same writer: what a checker looks for in the file's own structure.
TEST(PdfWriterArchive, CarriesTheClausesPdfA1bAsksFor)
{
    QTemporaryDir dir;
    OrdersReport r;
    r.addOrder(1, 5);
    const QString file = dir.filePath(QStringLiteral("archive.pdf"));
    PdfDevice device(file);
    PdfArchiveInfo info;
    info.title = QStringLiteral("R10 - Registro de pH em Meias Carcaças");
    info.description = QStringLiteral("Linha Bovinos (10), abate de 06/05/2024");
    info.author = QStringLiteral("TESTE");
    device.setArchiveInfo(info);
    ASSERT_EQ(device.write(r.report), 1);
    r10test::keepFile(file, QStringLiteral("archive.pdf"));

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    check.waitForFinished(60000);
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    const QString pdfinfo = runOut(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(pdfinfo.contains(QStringLiteral("Meias Carcaças"))) << pdfinfo.toStdString();

    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    QProcess::execute(
        QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), file, plain});
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray raw = original.readAll();
    const struct
    {
        const char *clause;
        bool holds;
    } clauses[] = {
        {"sRGB output intent with its profile",
         bytes.contains("/S /GTS_PDFA1") && bytes.contains("/DestOutputProfile")},
        {"metadata unfiltered in the catalogue",
         raw.contains("/Type /Metadata /Subtype /XML /Length") &&
             raw.contains("<pdfaid:part>1</pdfaid:part>")},
        {"a CIDSet for each of the two fonts", bytes.count("/CIDSet") == 2},
        {"a file identifier in the trailer", raw.contains("/ID [<")},
        {"no object streams", !raw.contains("/ObjStm")},
        {"no transparency", !bytes.contains("/SMask") && !bytes.contains("/CA ")},
    };
    for (const auto &c : clauses)
        EXPECT_TRUE(c.holds) << c.clause;

    // One clock reading: the metadata's creation date is the document information's.
    const QRegularExpressionMatch infoDate =
        QRegularExpression(QStringLiteral("/CreationDate \\(D:(\\d{14})"))
            .match(QString::fromLatin1(raw));
    const QRegularExpressionMatch xmpDate =
        QRegularExpression(
            QStringLiteral("<xmp:CreateDate>(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)"))
            .match(QString::fromLatin1(raw));
    ASSERT_TRUE(infoDate.hasMatch() && xmpDate.hasMatch());
    QString joined;
    for (int i = 1; i <= 6; ++i)
        joined += xmpDate.captured(i);
    EXPECT_EQ(infoDate.captured(1), joined);
}
