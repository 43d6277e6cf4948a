/*
 * Measures and breaks text against a one-pixel image that is never drawn on and serves only for
 * its resolution, converting between millimetres and that image's dots. MeasureCache answers from
 * its hashes first; on a miss it asks the single TextMeasure instance and keeps the result. Text
 * widths are not cached.
 */
#include "engine/textmeasure.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace engine {

namespace {
// About 47.24 dots to a millimetre: 1200 / 25.4.
constexpr double kUnitsPerMm = TextMeasure::kReferenceDpi / 25.4;
constexpr qsizetype kMaxCached = 20000;
} // namespace

TextMeasure &TextMeasure::instance()
{
    static TextMeasure measure;
    return measure;
}

TextMeasure::TextMeasure() : m_reference(1, 1, QImage::Format_RGB32)
{
    // QImage keeps its resolution in whole dots per metre: 1200 / 0.0254 is 47244.09, stored as
    // 47244.
    const int dotsPerMeter = qRound(kReferenceDpi / 0.0254);
    m_reference.setDotsPerMeterX(dotsPerMeter);
    m_reference.setDotsPerMeterY(dotsPerMeter);
}

QStringList TextMeasure::breakLines(const QString &text, const QFont &font, double widthMm)
{
    QStringList lines;
    const double width = widthMm * kUnitsPerMm;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(u'\n')) {
        // An empty paragraph skips the layout but still counts as a blank line, so "a\n\nb" gives
        // three lines and an empty text gives one.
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
    return QFontMetricsF(font, &m_reference).height() / kUnitsPerMm;
}

double TextMeasure::textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font, &m_reference).horizontalAdvance(text) / kUnitsPerMm;
}

QStringList MeasureCache::breakLines(const QString &text, const QFont &font, double widthMm)
{
    Key key{text, font, widthMm};
    if (auto it = m_lines.constFind(key); it != m_lines.constEnd())
        return *it;
    // The whole cache is dropped at 20000 entries instead of tracking which are old. This bounds
    // the memory, and a dropped text is simply measured again.
    if (m_lines.size() >= kMaxCached)
        m_lines.clear();
    QStringList lines = TextMeasure::instance().breakLines(text, font, widthMm);
    m_lines.insert(std::move(key), lines);
    return lines;
}

double MeasureCache::lineHeight(const QFont &font)
{
    if (auto it = m_lineHeights.constFind(font); it != m_lineHeights.constEnd())
        return *it;
    if (m_lineHeights.size() >= kMaxCached)
        m_lineHeights.clear();
    const double height = TextMeasure::instance().lineHeight(font);
    m_lineHeights.insert(font, height);
    return height;
}

} // namespace engine
