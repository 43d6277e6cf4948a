#pragma once

#include <QFont>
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
    QStringList breakUncached(const QString &text, const QFont &font, double widthMm);
    QImage m_reference;
};

} // namespace engine
