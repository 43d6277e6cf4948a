#pragma once

// Words of a PDF against a golden list kept with the tests: the words the engine's earlier
// writer (Qt's) put on the same pages, so that a writer keeps every word in its place.
#include "pdfwords.h"
#include "screenshots.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace r10test {

inline QString goldenPath(const QString &name)
{
    return QStringLiteral(R10_ENGINE_GOLDEN_DIR "/%1.words").arg(name);
}

// "page xMin yMin xMax yMax word", one word a line, sorted so that the reading order a
// reader chooses does not matter.
inline QStringList wordLines(const std::vector<PdfWord> &words)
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

inline std::vector<GoldenWord> parse(const QStringList &lines)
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

// Compares the words of a PDF with a golden list. With R10_WRITE_GOLDEN set the list is
// written instead (it was made with the Qt writer the engine used before).
inline void expectWordsAsGolden(const QString &pdf, const QString &name)
{
    keepFile(pdf, name + QStringLiteral(".pdf"));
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

} // namespace r10test
