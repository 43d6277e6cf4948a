/*
 * Turns the lines of a filter memo into typed values, a 0/1 switch and a display text. fromLines()
 * has lineValues() convert the lines first, through strToInt() for integer lists, and then builds
 * switch and text from the same lines. Both passes skip lines that trimBlanks() leaves empty, so
 * values and text cover the same entries.
 */
#include "reports/filterlist.h"

#include <limits>

namespace reports {

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

int strToInt(const QString &line)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && line[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (line[i] == u'-' || line[i] == u'+')) {
        negative = line[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (line[i] == u'$' || line[i] == u'x' || line[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && line[i] == u'0' && (line[i + 1] == u'x' || line[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-" or "$", ends here.
    if (i >= n)
        throw common::NotAnInteger(line);
    quint64 value = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(line[i], base);
        if (digit < 0)
            throw common::NotAnInteger(line);
        value = value * quint64(base) + quint64(digit);
        // Checked after each digit, so value fits in 32 bits before the next multiplication and
        // cannot overflow its 64.
        if (value > 0xFFFFFFFFULL)
            throw common::NotAnInteger(line);
    }
    if (base == 16) {
        // Hex digits give the 32 bits as they stand ($FFFFFFFF is -1); the one pattern
        // whose negation does not fit, -$80000000, is out of range like any other.
        const auto bits = qint32(quint32(value));
        if (negative && bits == std::numeric_limits<qint32>::min())
            throw common::NotAnInteger(line);
        return negative ? -bits : bits;
    }
    const qint64 signedValue = negative ? -qint64(value) : qint64(value);
    // The range is tested with the sign applied, so "-2147483648" passes while "2147483648" is
    // refused.
    if (signedValue < std::numeric_limits<qint32>::min() || signedValue > std::numeric_limits<qint32>::max())
        throw common::NotAnInteger(line);
    return int(signedValue);
}

QVector<QVariant> FilterList::lineValues(const QStringList &lines, Kind kind)
{
    QVector<QVariant> values;
    for (const QString &line : lines) {
        if (trimBlanks(line).isEmpty())
            continue;
        // The line is converted untrimmed: " 12" gives 12, but "12 " throws.
        if (kind == Kind::Integer)
            values << QVariant(strToInt(line));
        else
            values << QVariant(line);
    }
    return values;
}

FilterList FilterList::fromLines(const QStringList &lines, Kind kind)
{
    FilterList list;
    list.values = lineValues(lines, kind);
    for (const QString &line : lines) {
        if (trimBlanks(line).isEmpty())
            continue;
        list.filtrar = 1;
        // Only the first entry finds texto blank and gets no separator: "A" and "B" become "A, B".
        if (!trimBlanks(list.texto).isEmpty())
            list.texto += QStringLiteral(", ");
        list.texto += line;
    }
    if (trimBlanks(list.texto).isEmpty())
        list.texto = QStringLiteral("<Todas>");
    return list;
}

} // namespace reports
