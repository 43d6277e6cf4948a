/*
 * Gives SQLite the Oracle functions that translated SQL calls, as scalar functions registered on a
 * connection. The first half works on Qt values alone: it turns numbers and dates into text under
 * Oracle format strings, parses dates back, and cuts substrings. The second half wraps these for
 * SQLite: each wrapper settles nulls, converts its arguments, calls the Qt side and hands back
 * text, a number, null or an error. Dates have no type of their own here; they travel as
 * 'yyyy-MM-dd' text, with ' HH:mm:ss' added when there is a time. One table drives both the
 * registration and the list of names.
 */
#include "db/oraclefunctions.h"

#include "db/errors.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string>

namespace db::oracle {

QString numberText(qint64 value)
{
    return QString::number(value);
}

QString numberText(double value)
{
    // Neither has digits to print, so both become '~' and never reach the integer cast below,
    // which is undefined for them.
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("~");
    // Below 1e15 a whole double fits qint64 exactly, so it prints as plain digits, and -0.0 prints
    // as 0.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // 15 significant digits: what a double carries.
    QString text = QString::number(value, 'g', 15);
    // Exponent form is replaced by fixed notation with 20 decimals, then trailing zeros go. The
    // point stops the loop, so zeros of the whole part survive: 1e20 keeps its twenty zeros and
    // loses only the point. 0.00001 ends as '.00001'.
    if (text.contains(u'e')) {
        text = QString::number(value, 'f', 20);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // Oracle writes no zero before the point: 0.5 gives '.5' and -0.5 gives '-.5'.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

// Lays the digits out under the format from right to left, then settles group separators, then the
// sign. Without FM the result is one character longer than the format, the extra place being the
// sign's: 1234.5 under '9G990D00' gives ' 1,234.50'. Throws DatabaseError for a second decimal
// point or an element other than 0, 9, comma, G, point and D.
QString formatNumber(double value, const QString &formatText)
{
    QString format = formatText.toUpper();
    bool fillMode = false;
    if (format.startsWith(QLatin1String("FM"))) {
        fillMode = true;
        format.remove(0, 2);
    }
    int point = -1;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'.' || c == u'D') {
            if (point >= 0)
                throw DatabaseError(
                    QStringLiteral("TO_CHAR: invalid number format '%1'").arg(formatText));
            point = i;
        } else if (c != u'0' && c != u'9' && c != u',' && c != u'G') {
            throw DatabaseError(
                QStringLiteral("TO_CHAR: number format element '%1' is not supported").arg(c));
        }
    }
    const QString intFormat = point >= 0 ? format.left(point) : format;
    const QString decFormat = point >= 0 ? format.mid(point + 1) : QString();
    const int decimals = int(decFormat.size());
    int intDigits = 0;
    for (QChar c : intFormat)
        if (c == u'0' || c == u'9')
            ++intDigits;

    const bool negative = value < 0;
    // Rounds once, on the scaled absolute value, so that a carry reaches the whole part: 9.996
    // with two decimals becomes 1000, which splits into '10' and '00'. Halves go away from zero.
    const double rounded = std::round(std::fabs(value) * std::pow(10.0, decimals));
    const QString all = QString::number(rounded, 'f', 0);
    // With no more digits than decimals there is no whole part, and the decimals are padded on the
    // left: 0.05 under two decimals scales to '5' and yields '05'.
    QString intPart = all.size() > decimals ? all.left(all.size() - decimals) : QString();
    QString decPart = all.right(decimals).rightJustified(decimals, u'0');
    if (intPart == QLatin1String("0"))
        intPart.clear();
    // A format without decimals must still show a zero value, so 0 under '999' gives one digit,
    // not blanks.
    if (intPart.isEmpty() && decimals == 0)
        intPart = QStringLiteral("0");
    // The whole part does not fit, so hashes fill the full width instead of a truncated number:
    // 1000 under '999' gives '####'.
    if (intPart.size() > intDigits)
        return QString(format.size() + 1, u'#');

    // From the leftmost 0 of the format onwards, places without a digit are filled with '0';
    // places before it stay blank. 5 under '9900' shows '05' after two blanks.
    const int firstZero = int(intFormat.indexOf(u'0'));
    QString out;
    int digitFromRight = 0;
    bool anyShown = false;
    QString intOut;
    for (int i = int(intFormat.size()) - 1; i >= 0; --i) {
        const QChar c = intFormat.at(i);
        if (c == u',' || c == u'G') {
            intOut.prepend(QChar(u'#')); // decided below once we know the left neighbour
            continue;
        }
        const bool forced = firstZero >= 0 && i >= firstZero;
        if (digitFromRight < intPart.size()) {
            intOut.prepend(intPart.at(intPart.size() - 1 - digitFromRight));
            anyShown = true;
        } else {
            intOut.prepend(forced ? QChar(u'0') : QChar(u' '));
        }
        ++digitFromRight;
    }
    Q_UNUSED(anyShown);
    // A group separator shows only between digits that are shown.
    for (int i = 0; i < intOut.size(); ++i) {
        // The '#' marks stand for separators. Each looks left for the nearest digit place: under
        // '9G990', 1234 has a digit there and gets a comma, while 234 has a blank there and the
        // separator turns blank too.
        if (intOut.at(i) != u'#')
            continue;
        bool leftShown = false;
        for (int j = i - 1; j >= 0; --j) {
            if (intOut.at(j) == u'#')
                continue;
            leftShown = intOut.at(j) != u' ';
            break;
        }
        intOut[i] = leftShown ? u',' : u' ';
    }
    out = intOut;
    if (point >= 0)
        out += u'.' + decPart;
    // The sign takes the place just left of the first character shown.
    int firstShown = 0;
    while (firstShown < out.size() && out.at(firstShown) == u' ')
        ++firstShown;
    // A value that rounds to zero loses its minus: -0.001 under '0D00' gives ' 0.00'. The sign
    // sits next to the digits, after the padding, so -5 under '990' gives '  -5'.
    out.insert(firstShown, negative && rounded != 0 ? u'-' : u' ');
    // FM drops the padding and the blank sign place, not the decimals.
    if (fillMode)
        out = out.trimmed();
    return out;
}

namespace {

struct DateElement
{
    const char *name;
    int kind; // 0 day, 1 month, 2 year4, 3 year2, 4 hour24, 5 hour12, 6 minute, 7 second
};

// Order matters, because the first name that matches wins: HH24 and HH12 must stand before HH, and
// YYYY before YY, or the short name would match and leave the rest to be rejected.
const DateElement dateElements[] = {
    {"HH24", 4}, {"HH12", 5}, {"YYYY", 2}, {"DD", 0}, {"MM", 1},
    {"YY", 3},   {"HH", 5},   {"MI", 6},   {"SS", 7},
};

// Splits a date format into elements and literal text and reports them strictly from left to
// right; parseDate depends on that order to advance through its input. Element names match in
// either case, while literals are passed on as written.
template <typename OnElement, typename OnLiteral>
void walkDateFormat(const QString &format, OnElement onElement, OnLiteral onLiteral)
{
    const QString upper = format.toUpper();
    int i = 0;
    while (i < upper.size()) {
        if (upper.at(i) == u'"') {
            const int end = int(upper.indexOf(u'"', i + 1));
            // An unclosed quote takes everything up to the end of the format as literal text.
            const int stop = end < 0 ? int(upper.size()) : end;
            onLiteral(format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        bool matched = false;
        for (const DateElement &e : dateElements) {
            const QLatin1String name(e.name);
            if (upper.mid(i, name.size()) == name) {
                onElement(e.kind);
                i += int(name.size());
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        const QChar c = upper.at(i);
        // A letter or digit that starts no known element is refused rather than copied: 'DD-MON'
        // throws at 'MON'. Punctuation and blanks pass as literals.
        if (c.isLetterOrNumber())
            throw DatabaseError(
                QStringLiteral("Date format element at '%1' is not supported").arg(format.mid(i)));
        onLiteral(QString(format.at(i)));
        ++i;
    }
}

} // namespace

QString formatDate(const QDateTime &value, const QString &format)
{
    QString out;
    const QDate d = value.date();
    const QTime t = value.time();
    walkDateFormat(
        format,
        [&](int kind) {
            switch (kind) {
            case 0:
                out += QString::number(d.day()).rightJustified(2, u'0');
                break;
            case 1:
                out += QString::number(d.month()).rightJustified(2, u'0');
                break;
            case 2:
                out += QString::number(d.year()).rightJustified(4, u'0');
                break;
            case 3:
                out += QString::number(d.year() % 100).rightJustified(2, u'0');
                break;
            case 4:
                out += QString::number(t.hour()).rightJustified(2, u'0');
                break;
            case 5:
                // On a 12-hour clock both 0 and 12 show as 12, and 13 shows as 01.
                out += QString::number(t.hour() % 12 == 0 ? 12 : t.hour() % 12)
                           .rightJustified(2, u'0');
                break;
            case 6:
                out += QString::number(t.minute()).rightJustified(2, u'0');
                break;
            case 7:
                out += QString::number(t.second()).rightJustified(2, u'0');
                break;
            }
        },
        [&](const QString &literal) { out += literal; });
    return out;
}

// Reads the text in step with the format, pos being the shared place in the text. Returns nullopt
// when the text does not fit or names no real date or time; an unsupported format element throws
// DatabaseError instead.
std::optional<QDateTime> parseDate(const QString &text, const QString &format)
{
    int pos = 0;
    // Parts missing from the format keep these values: '03/2024' under 'MM/YYYY' is 1 March 2024
    // at midnight.
    int day = 1, month = 1, year = 1, hour = 0, minute = 0, second = 0;
    bool ok = true;
    // Takes as many digits as there are, up to the limit. So '5/3/2024' fits 'DD/MM/YYYY', and
    // '05032024' fits 'DDMMYYYY', where only the limit separates the parts. No digit at all marks
    // the text as failed.
    auto readNumber = [&](int maxDigits) {
        int start = pos;
        while (pos < text.size() && pos - start < maxDigits && text.at(pos).isDigit())
            ++pos;
        if (pos == start) {
            ok = false;
            return 0;
        }
        return text.mid(start, pos - start).toInt();
    };
    walkDateFormat(
        format,
        [&](int kind) {
            switch (kind) {
            case 0:
                day = readNumber(2);
                break;
            case 1:
                month = readNumber(2);
                break;
            case 2:
                year = readNumber(4);
                break;
            case 3:
                // Two-digit years are placed in the century from 2000: '24' is 2024 and '98' is
                // 2098.
                year = 2000 + readNumber(2);
                break;
            case 4:
            case 5:
                hour = readNumber(2);
                break;
            case 6:
                minute = readNumber(2);
                break;
            case 7:
                second = readNumber(2);
                break;
            }
        },
        [&](const QString &literal) {
            for (QChar c : literal) {
                Q_UNUSED(c);
                // The separator need not be the one in the format, so '05-03-2024' also fits
                // 'DD/MM/YYYY'; a missing one fails.
                if (pos < text.size() && !text.at(pos).isLetterOrNumber())
                    ++pos;
                else
                    ok = false;
            }
        });
    // Trailing blanks are allowed, leftover text is not: '05/03/2024 10:00' under 'DD/MM/YYYY'
    // stops at 10 of 16 characters and is refused.
    if (!ok || pos != text.trimmed().size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The digits may fit the format and still name no day, as 31/02 does.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// Positions count from 1, 0 is taken as 1, and a negative start counts from the end: 'ABCDE' from
// -3 for 2 starts at index 2 and gives 'CD'. A length below 1 or a start outside the text gives
// nullopt, which the SQL wrapper returns as null.
std::optional<QString> substr(const QString &text, qint64 start, std::optional<qint64> length)
{
    const qint64 n = text.size();
    if (length && *length < 1)
        return std::nullopt;
    qint64 from;
    if (start > 0)
        from = start - 1;
    else if (start == 0)
        from = 0;
    else
        from = n + start;
    if (from < 0 || from >= n)
        return std::nullopt;
    // Capping the length at what remains keeps a huge length from running past the end.
    const qint64 count = length ? std::min(*length, n - from) : n - from;
    return text.mid(from, count);
}

// Midnight is stored as the date alone. For four-digit years plain text comparison then follows
// time, since '2024-03-05' sorts before '2024-03-05 10:00:00'.
QString storageText(const QDateTime &value)
{
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Tells the stored forms apart by length alone: 10 is a date, 16 has no seconds, 19 or more has
// them. Anything else is nullopt, which callers use to tell dates from other text.
std::optional<QDateTime> fromStorageText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        return std::nullopt;
    }
    if (t.size() >= 19) {
        QString normal = t.left(19);
        // Overwriting the separator lets 'T' stand between date and time as well as a blank.
        // Whatever follows the seconds, such as a fraction, was cut off above.
        normal[10] = u' ';
        const QDateTime dt = QDateTime::fromString(normal, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    if (t.size() == 16) {
        QString normal = t;
        normal[10] = u' ';
        const QDateTime dt = QDateTime::fromString(normal, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------
// SQLite side

namespace {

// Numbers go through numberText, so a float reads as Oracle writes it ('.5'). Null becomes an
// empty text, so wrappers that must tell the two apart check the type first.
QString argText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return numberText(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }
}

// Oracle has no empty string: an empty result is NULL.
void resultUtf8(sqlite3_context *ctx, const char *text, std::size_t size)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the callers' buffers are locals that
    // are gone when the function returns.
    if (size == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, text, int(size), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    resultUtf8(ctx, utf8.constData(), std::size_t(utf8.size()));
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// Text counts as a number when all of it parses with a point as decimal mark, outer blanks aside.
// Null and blobs return false, which callers report as an invalid number.
bool argNumber(sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        bool ok = false;
        out = argText(v).trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

bool argInteger(sqlite3_value *v, qint64 &out)
{
    double d = 0;
    if (!argNumber(v, d))
        return false;
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    out = qint64(std::trunc(d));
    return true;
}

void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Any null argument makes the result null. This comes before the conversions, which would
    // otherwise report a null as an invalid number.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    qint64 start = 0;
    if (!argInteger(argv[1], start))
        return resultError(ctx, QStringLiteral("SUBSTR: invalid number"));
    std::optional<qint64> length;
    if (argc == 3) {
        qint64 len = 0;
        if (!argInteger(argv[2], len))
            return resultError(ctx, QStringLiteral("SUBSTR: invalid number"));
        length = len;
    }
    const auto result = substr(argText(argv[0]), start, length);
    if (!result)
        return sqlite3_result_null(ctx);
    resultText(ctx, *result);
}

// Joined as the database holds text (UTF-8): a report concatenates in every row.
void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i) {
        sqlite3_value *v = argv[i];
        switch (sqlite3_value_type(v)) {
        // Null adds nothing, so 'A' joined with null is 'A'; if nothing is added at all, the
        // result is null.
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            // The longest 64-bit integer takes 20 characters with its sign, so 24 are enough.
            char digits[24];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, sqlite3_int64(sqlite3_value_int64(v)))
                    .ptr;
            out.append(digits, end);
            break;
        }
        case SQLITE_FLOAT:
            out += argText(v).toStdString();
            break;
        default:
            out.append(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                       std::size_t(sqlite3_value_bytes(v)));
        }
    }
    resultUtf8(ctx, out.data(), out.size());
}

void fnToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (argc == 1)
        return resultText(ctx, argText(v));
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString format = argText(argv[1]);
    try {
        // Dates arrive as text, so the stored date forms are tried first: '2024-03-05' under
        // 'DD/MM/YYYY' gives '05/03/2024'. Text that is no date, such as '12.5', goes on as a
        // number with a number format.
        if (sqlite3_value_type(v) == SQLITE_TEXT) {
            if (const auto date = fromStorageText(argText(v)))
                return resultText(ctx, formatDate(*date, format));
        }
        double number = 0;
        if (!argNumber(v, number))
            return resultError(ctx, QStringLiteral("TO_CHAR: invalid number"));
        // formatNumber and formatDate throw on a bad format. The exception has to end in this
        // function, as it must not pass through SQLite's C code; it becomes an SQL error.
        resultText(ctx, formatNumber(number, format));
    } catch (const DatabaseError &e) {
        resultError(ctx, e.message());
    }
}

void fnToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString text = argText(argv[0]);
    try {
        std::optional<QDateTime> value;
        // Without a format, stored text is accepted as it is, then day/month/year: '05/03/2024'
        // fails the first reading, passes the second and comes back as '2024-03-05'.
        if (argc == 1) {
            value = fromStorageText(text);
            if (!value)
                value = parseDate(text, QStringLiteral("DD/MM/YYYY"));
        } else {
            value = parseDate(text, argText(argv[1]));
        }
        if (!value)
            return resultError(ctx, QStringLiteral("TO_DATE: '%1' is not a valid date").arg(text));
        resultText(ctx, storageText(*value));
    } catch (const DatabaseError &e) {
        resultError(ctx, e.message());
    }
}

void fnToNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, sqlite3_value_double(v));
    default:
        break;
    }
    const QString text = argText(v).trimmed();
    bool ok = false;
    // The integer reading comes first because a double is exact only up to 2^53: 9007199254740993
    // would come back changed.
    const qint64 integer = text.toLongLong(&ok);
    if (ok)
        return sqlite3_result_int64(ctx, integer);
    const double d = text.toDouble(&ok);
    if (!ok)
        return resultError(ctx, QStringLiteral("TO_NUMBER: invalid number '%1'").arg(text));
    sqlite3_result_double(ctx, d);
}

void fnTrim(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString text = argText(argv[0]);
    int b = 0, e = int(text.size());
    // Only blanks are removed; tabs and line ends stay, which QString::trimmed would take too.
    // Text of blanks alone ends empty and so becomes null.
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    resultText(ctx, text.mid(b, e - b));
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Qt also folds accented letters, 'ç' to 'Ç', where SQLite's built-in upper handles only
    // ASCII.
    resultText(ctx, argText(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    QDateTime now = QDateTime::currentDateTime();
    // Local time with the milliseconds dropped, to match the whole seconds of the text form.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    resultText(ctx, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

struct Function
{
    const char *name;
    int argc;
    Fn fn;
    // Lets SQLite reuse a result for equal arguments. It must be false for a function whose result
    // changes between calls, as the clock's does.
    bool deterministic = true;
};

// One row for each argument count; -1 takes any number. SQLite refuses calls with other counts, so
// the wrappers read argv without checking argc.
const Function kFunctions[] = {
    {"ORA_SUBSTR", 2, fnSubstr},  {"ORA_SUBSTR", 3, fnSubstr},
    {"ORA_CONCAT", -1, fnConcat}, {"ORA_TO_CHAR", 1, fnToChar},
    {"ORA_TO_CHAR", 2, fnToChar}, {"ORA_TO_DATE", 1, fnToDate},
    {"ORA_TO_DATE", 2, fnToDate}, {"ORA_TO_NUMBER", 1, fnToNumber},
    {"ORA_TRIM", 1, fnTrim},      {"ORA_UPPER", 1, fnUpper},
    {"ORA_LOWER", 1, fnLower},    {"R10_SYSDATE", 0, fnSysdate, false},
};

} // namespace

// SQLite keeps functions per connection, so each new handle needs this call before translated SQL
// runs on it. Throws DatabaseError at the first failure; functions registered before it stay.
void registerFunctions(sqlite3 *handle)
{
    for (const Function &f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(handle, f.name, f.argc, flags, nullptr, f.fn, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
}

QStringList functionNames()
{
    QStringList names;
    // Names registered for several argument counts, such as ORA_SUBSTR, are listed once, in table
    // order.
    for (const Function &f : kFunctions)
        if (!names.contains(QLatin1String(f.name)))
            names << QLatin1String(f.name);
    return names;
}

} // namespace db::oracle
