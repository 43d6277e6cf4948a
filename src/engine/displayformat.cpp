/*
 * Turns field values into printed text, taking separators, the minus sign and the names of days
 * and months from a QLocale. The value's stored type decides the route: numbers go through a
 * sectioned pattern, dates through letter codes, and other types become their plain string. For a
 * number, the format is split into sections, the section that fits the value is parsed into a
 * NumberPattern, and a magnitude without sign is poured into it. No state is kept between calls.
 */
#include "engine/displayformat.h"

#include <QStringList>
#include <cmath>

namespace engine {

namespace {

// Splits on ";" outside quoted literals.
QStringList sections(const QString &format)
{
    // Quote marks stay in the pieces because parsePattern needs them to tell literals from digit
    // marks: "0;'a;b'" gives "0" and "'a;b'". An empty format still gives one empty piece, so the
    // first piece can be read without a check.
    QStringList parts;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

// One parsed section: literal text around a single run of digit marks, with how many digits that
// run demands and allows.
struct NumberPattern
{
    QString prefix;
    QString suffix;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool hasDigits = false;
};

// Reads a section as prefix, one run of digit marks, then suffix. Ordinary text or a quote ends
// the run for good, so later digit marks are literal: "0 0" has the suffix " 0".
NumberPattern parsePattern(const QString &section)
{
    NumberPattern p;
    bool inDigits = false;
    bool afterDigits = false;
    bool afterPoint = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterDigits ? p.suffix : p.prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            if (inDigits)
                afterDigits = true;
            continue;
        }
        const bool digitChar = c == u'0' || c == u'#' || c == u',' || c == u'.';
        if (digitChar && !afterDigits) {
            inDigits = true;
            p.hasDigits = true;
            if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                if (!afterPoint)
                    p.grouping = true;
            } else if (afterPoint) {
                ++p.maxDecimals;
                // A "0" also makes any "#" before it mandatory: "0.#0" needs two decimals, while
                // "0.0#" needs one and allows two.
                if (c == u'0')
                    p.minDecimals = p.maxDecimals;
            } else if (c == u'0') {
                ++p.minInteger;
            }
            continue;
        }
        if (inDigits)
            afterDigits = true;
        (afterDigits ? p.suffix : p.prefix) += c;
    }
    return p;
}

// Expects a magnitude that is not negative; the sign is the caller's business. With "#,0.0#",
// 1234.5 becomes "1234.50", loses the optional zero, gains a group separator and prints as
// "1,234.5" in an English locale.
QString applyPattern(double magnitude, const NumberPattern &p, const QLocale &locale)
{
    // A section of text alone prints that text without the number, as a zero section of "-" does.
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString digits = QString::number(magnitude, 'f', p.maxDecimals);
    QString integer = digits;
    QString fraction;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0) {
        integer = digits.left(point);
        fraction = digits.mid(point + 1);
    }
    while (fraction.size() > p.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Without a "0" before the point the lone zero is dropped: "#.00" prints 0.5 as ".50" in an
    // English locale.
    if (integer == u"0" && p.minInteger == 0)
        integer.clear();
    while (integer.size() < p.minInteger)
        integer.prepend(u'0');
    if (p.grouping) {
        const QString separator = locale.groupSeparator();
        // Working from the right keeps the positions still to come valid: "1234567" gets a
        // separator at 4, then at 1. Stopping above 0 keeps one from leading "123".
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, separator);
    }
    QString text = integer;
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return p.prefix + text + p.suffix;
}

} // namespace

QString formatNumber(double value, const QString &format, const QLocale &locale)
{
    // These have no digits for a pattern to arrange.
    if (std::isnan(value) || std::isinf(value))
        return locale.toString(value);
    if (format.isEmpty()) {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
        return plain.toString(value, 'g', 15);
    }
    const QStringList parts = sections(format);
    NumberPattern positive = parsePattern(parts.at(0));
    // A value that rounds to zero prints as zero, never as "-0,000".
    const double rounded = std::round(std::abs(value) * std::pow(10.0, positive.maxDecimals));
    // The rounded value decides, at the positive section's decimals: -0.0004 under "0.000" scales
    // to 0.4 and rounds to 0. If the third section is missing or empty, zero uses the positive
    // one.
    if (rounded == 0 && parts.size() > 2 && !parts.at(2).isEmpty())
        return applyPattern(0, parsePattern(parts.at(2)), locale);
    if (value < 0 && rounded != 0) {
        // A negative section writes its own sign, so it gets the bare magnitude. Otherwise the
        // locale's sign goes ahead of the positive section's prefix.
        if (parts.size() > 1 && !parts.at(1).isEmpty())
            return applyPattern(-value, parsePattern(parts.at(1)), locale);
        return locale.negativeSign() + applyPattern(-value, positive, locale);
    }
    return applyPattern(std::abs(value), positive, locale);
}

QString formatDateTime(const QDateTime &value, const QString &format, const QLocale &locale)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    const qsizetype n = format.size();
    // "m" after an hour means minutes, as in the date-time formats users know.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // A quote left open takes the rest of the format as literal text.
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Repeated letters form one code whatever their case, so "DD" works as "dd"; the length of
        // the run picks the form.
        qsizetype run = 1;
        while (i + run < n && format.at(i + run).toLower() == c.toLower())
            ++run;
        const QChar k = c.toLower();
        if (k == u'd') {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            else if (run == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (k == u'm' && !lastWasHour) {
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            else if (run == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
        } else if (k == u'n' || k == u'm') {
            out += run >= 2 ? QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'))
                            : QString::number(time.minute());
            lastWasHour = false;
        } else if (k == u'y') {
            out += run <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                            : QString::number(date.year());
            lastWasHour = false;
        } else if (k == u'h') {
            out += run >= 2 ? QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'))
                            : QString::number(time.hour());
            lastWasHour = true;
        } else if (k == u's') {
            out += run >= 2 ? QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'))
                            : QString::number(time.second());
            lastWasHour = false;
        } else {
            // Copied from the format itself to keep its case. The hour flag is left alone, so the
            // ":" in "hh:mm" does not turn the minutes into a month.
            out += format.mid(i, run);
            i += run;
            continue;
        }
        i += run;
    }
    return out;
}

QString formatValue(const QVariant &value, const QString &format, const QLocale &locale)
{
    // Returns before the format is consulted, so a null number prints nothing rather than the zero
    // section.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble(), format, locale);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Skips the conversion to double, which cannot hold every integer beyond 2^53.
        if (format.isEmpty())
            return QString::number(value.toLongLong());
        return formatNumber(value.toDouble(), format, locale);
    case QMetaType::QDate:
        return formatDateTime(QDateTime(value.toDate(), QTime(0, 0)),
                              format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format, locale);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString f = format;
        // Midnight counts as having no time of day, so such a value prints as a date alone.
        if (f.isEmpty())
            f = dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                         : QStringLiteral("dd/mm/yyyy hh:nn:ss");
        return formatDateTime(dt, f, locale);
    }
    default:
        return value.toString();
    }
}

} // namespace engine
