#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStringList>

namespace engine {

/// Measures text on one fixed high-resolution reference, whatever the output device, so
/// that screen, printer and PDF break lines and pages at the same places.
class TextMeasure
{
public:
    static constexpr double kReferenceDpi = 1200;

    static TextMeasure &instance();

    /// Lines of @p text broken at @p widthMm (words first, then anywhere); "\n" always breaks.
    QStringList breakLines(const QString &text, const QFont &font, double widthMm);
    double lineHeight(const QFont &font);                     ///< mm
    double textWidth(const QString &text, const QFont &font); ///< mm, one line

private:
    TextMeasure();
    QImage m_reference;
};

/// Lines and line heights already measured, kept for one generation: reports repeat their
/// texts (a status, a finishing class) row after row, and each is broken once per font
/// and width. Not shared between threads; started afresh when full.
class MeasureCache
{
public:
    QStringList breakLines(const QString &text, const QFont &font, double widthMm);
    double lineHeight(const QFont &font);

private:
    struct Key
    {
        QString text;
        QFont font;
        double width;
        bool operator==(const Key &other) const
        {
            return width == other.width && text == other.text && font == other.font;
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.width);
        }
    };
    QHash<Key, QStringList> m_lines;
    QHash<QFont, double> m_lineHeights;
};

} // namespace engine
