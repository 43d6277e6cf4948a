/*
 * Keeps one shared set of regional separators and converts dates to text and text to numbers with
 * them. The shared set is built from the system's locale on first use, and SetFormatLocale
 * replaces its contents in place. FormatDate and StrToFloatDef read only the settings passed to
 * them, so a caller can use another set without touching the shared one.
 */
#include "data/formatsettings.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// Finds the first character that is no letter, digit, quote or blank: "dd/MM/yyyy" gives "/",
// "HH:mm" gives ":".
QChar firstSeparator(const QString &pattern, QChar fallback)
{
    for (const QChar c : pattern) {
        if (!c.isLetterOrNumber() && c != u'\'' && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

TFormatSettings TFormatSettings::fromSystem()
{
    return fromLocale(QLocale::system());
}

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    TFormatSettings s;
    s.Locale = locale;
    s.DateSeparator = firstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
    s.TimeSeparator = firstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // The fields hold a single QChar, so a locale whose separator is longer or empty gets the
    // fallback.
    s.DecimalSeparator = decimal.size() == 1 ? decimal.at(0) : u'.';
    s.ThousandSeparator = group.size() == 1 ? group.at(0) : u',';
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::fromSystem();
    return settings;
}

bool SetFormatLocale(const QString &name)
{
    const QLocale locale(name);
    // Qt falls back to the C locale for a name it does not know.
    if (locale.language() == QLocale::C && name != u"C" && name != u"POSIX")
        return false;
    TFormatSettings fixed = TFormatSettings::fromLocale(locale);
    // fromLocale sets its own date pattern, so the one in force is carried over before the
    // assignment.
    fixed.ShortDateFormat = FormatSettings().ShortDateFormat;
    FormatSettings() = fixed;
    return true;
}

QString FormatDate(const QString &pattern, const QDate &date, const TFormatSettings &settings)
{
    QString out;
    const QString p = pattern.toLower();
    int i = 0;
    // Counts how often c repeats from position i, without moving i.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < p.size() && p.at(i + n) == c)
            ++n;
        return n;
    };
    while (i < p.size()) {
        const QChar c = p.at(i);
        // Letters are taken in whole runs, anything else singly. For 6 May 2024, "dd/mm/yyyy" is
        // read as runs of 2, 1, 2, 1 and 4, giving "06", "05" and "2024" with the separator
        // between them.
        const int n = (c == u'd' || c == u'm' || c == u'y') ? run(c) : 1;
        if (c == u'd') {
            out += n >= 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0'))
                          : QString::number(date.day());
        } else if (c == u'm') {
            out += n >= 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0'))
                          : QString::number(date.month());
        } else if (c == u'y') {
            out += n <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QChar(u'0'))
                          : QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
        } else if (c == u'/') {
            out += settings.DateSeparator;
        } else {
            // Read from the original pattern, so literal text keeps its capitals.
            out += pattern.at(i);
        }
        i += n;
    }
    return out;
}

double StrToFloatDef(const QString &text, double defaultValue, const TFormatSettings &settings)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return defaultValue;
    // Only the regional decimal separator counts; a "." under a "," locale is not a number.
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?(\\d+(\\x{1}\\d*)?|\\x{1}\\d+)([eE][+-]?\\d+)?$"));
    QString canonical = trimmed;
    canonical.replace(settings.DecimalSeparator, QChar(0x1));
    if (!shape.match(canonical).hasMatch())
        return defaultValue;
    canonical.replace(QChar(0x1), u'.');
    bool ok = false;
    const double value = canonical.toDouble(&ok);
    return ok && std::isfinite(value) ? value : defaultValue;
}
