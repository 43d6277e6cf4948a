// The PDF writer against what the engine wrote before it had a writer of its own: every
// word where that writer put it, fonts embedded as named subsets with a Unicode map, and a
// disk that fills up stopping the report at once.
#include "pdfwords.h"
#include "testreports.h"

#include "engine/errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace engine;

namespace {

QString goldenPath(const QString &name)
{
    return QStringLiteral(R10_ENGINE_GOLDEN_DIR "/%1.words").arg(name);
}

// "page xMin yMin xMax yMax word", one word a line, sorted so that the reading order a
// reader chooses does not matter.
QStringList wordLines(const std::vector<PdfWord> &words)
{
    QStringList lines;
    for (const PdfWord &w : words)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(w.page)
                     .arg(w.box.left(), 0, 'f', 2)
                     .arg(w.box.top(), 0, 'f', 2)
                     .arg(w.box.right(), 0, 'f', 2)
                     .arg(w.box.bottom(), 0, 'f', 2)
                     .arg(w.text);
    return lines;
}

struct GoldenWord
{
    int page;
    QRectF box;
    QString text;
};

std::vector<GoldenWord> parse(const QStringList &lines)
{
    std::vector<GoldenWord> words;
    for (const QString &line : lines) {
        const QStringList f = line.split(u' ');
        if (f.size() < 6)
            continue;
        words.push_back({f[0].toInt(),
                         QRectF(QPointF(f[1].toDouble(), f[2].toDouble()),
                                QPointF(f[3].toDouble(), f[4].toDouble())),
                         f.mid(5).join(u' ')});
    }
    std::sort(words.begin(), words.end(), [](const GoldenWord &a, const GoldenWord &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (qRound(a.box.bottom()) != qRound(b.box.bottom()))
            return a.box.bottom() < b.box.bottom();
        return a.box.left() < b.box.left();
    });
    return words;
}

QString runOut(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Compares the words of a PDF with a golden list. With R10_WRITE_GOLDEN set the list is
// written instead (it was made with the Qt writer the engine used before).
void expectWordsAsGolden(const QString &pdf, const QString &name)
{
    const QStringList lines = wordLines(pdfWords(pdf));
    QFile file(goldenPath(name));
    if (qEnvironmentVariableIsSet("R10_WRITE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << lines.join(u'\n') << '\n';
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
    const std::vector<GoldenWord> expected =
        parse(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts));
    const std::vector<GoldenWord> actual = parse(lines);
    ASSERT_EQ(actual.size(), expected.size());
    constexpr double kTolerance = 0.2; // points
    int off = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const GoldenWord &e = expected[i];
        const GoldenWord &a = actual[i];
        const bool same = a.page == e.page && a.text == e.text &&
                          std::abs(a.box.left() - e.box.left()) <= kTolerance &&
                          std::abs(a.box.right() - e.box.right()) <= kTolerance &&
                          std::abs(a.box.top() - e.box.top()) <= kTolerance &&
                          std::abs(a.box.bottom() - e.box.bottom()) <= kTolerance;
        if (!same && ++off <= 10)
            ADD_FAILURE() << "page " << e.page << ": expected \"" << e.text.toStdString()
                          << "\" at " << e.box.left() << "," << e.box.top() << " " << e.box.right()
                          << "," << e.box.bottom() << ", got \"" << a.text.toStdString() << "\" at "
                          << a.box.left() << "," << a.box.top() << " " << a.box.right() << ","
                          << a.box.bottom();
    }
    EXPECT_EQ(off, 0) << "words out of place";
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
        expectWordsAsGolden(file, "orders");
    }
    {
        SCOPED_TRACE("the benchmark table: centred cells, an opening's heading");
        MasterDetailTable table(120);
        const QString file = dir.filePath("table.pdf");
        PdfDevice device(file);
        device.setPageRange(2, 2);
        ASSERT_EQ(device.write(table.report), 1);
        expectWordsAsGolden(file, "table-page2");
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

// A disk that fills up stops the report within a few pages of the 292, not after painting
// them all, and leaves no file: a device that is always full, and a file that may not grow
// past a limit.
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
        {"a file size limit of 256 KiB", dir.filePath(QStringLiteral("limited.pdf")), 256 * 1024},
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
        EXPECT_LE(pages, 12) << message.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no file is left";
}
