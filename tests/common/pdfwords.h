#pragma once

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

/// A word of a PDF page and its box in points from the top left (pdftotext -bbox).
struct PdfWord
{
    int page = 0; ///< from 1
    QString text;
    QRectF box;
};

/// Every word of a PDF file, page by page, as pdftotext reads it back.
inline std::vector<PdfWord> pdfWords(const QString &file)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    EXPECT_TRUE(reader.waitForFinished(60000));
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    static const QRegularExpression token(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({page, m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}
