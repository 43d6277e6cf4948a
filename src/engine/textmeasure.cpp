#include "engine/textmeasure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

namespace engine {

namespace {
constexpr double kUnitsPerMm = TextMeasure::kReferenceDpi / 25.4;
}

TextMeasure &TextMeasure::instance()
{
    static TextMeasure measure;
    return measure;
}

TextMeasure::TextMeasure() : m_reference(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = qRound(kReferenceDpi / 0.0254);
    m_reference.setDotsPerMeterX(dotsPerMeter);
    m_reference.setDotsPerMeterY(dotsPerMeter);
}

namespace {

// Reports repeat their texts (a status, a finishing class) on row after row: each text is
// broken once per font and width. Per thread, as layouts are; started afresh when full.
struct BreakKey
{
    QString text;
    QFont font;
    double width;
    bool operator==(const BreakKey &other) const
    {
        return width == other.width && text == other.text && font == other.font;
    }
};

size_t qHash(const BreakKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width);
}

constexpr qsizetype kMaxCachedTexts = 20000;

} // namespace

QStringList TextMeasure::breakLines(const QString &text, const QFont &font, double widthMm)
{
    thread_local QHash<BreakKey, QStringList> broken;
    BreakKey key{text, font, widthMm};
    if (auto it = broken.constFind(key); it != broken.constEnd())
        return *it;
    if (broken.size() >= kMaxCachedTexts)
        broken.clear();
    QStringList lines = breakUncached(text, font, widthMm);
    broken.insert(std::move(key), lines);
    return lines;
}

QStringList TextMeasure::breakUncached(const QString &text, const QFont &font, double widthMm)
{
    QStringList lines;
    const double width = widthMm * kUnitsPerMm;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, &m_reference);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // The blank a line broke at belongs to no line.
            while (piece.endsWith(u' '))
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

double TextMeasure::lineHeight(const QFont &font)
{
    thread_local QHash<QFont, double> heights;
    if (auto it = heights.constFind(font); it != heights.constEnd())
        return *it;
    if (heights.size() >= kMaxCachedTexts)
        heights.clear();
    const double height = QFontMetricsF(font, &m_reference).height() / kUnitsPerMm;
    heights.insert(font, height);
    return height;
}

double TextMeasure::textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font, &m_reference).horizontalAdvance(text) / kUnitsPerMm;
}

} // namespace engine
