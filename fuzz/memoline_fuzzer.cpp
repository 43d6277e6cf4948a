// The integer lines of the report window's list memos. Besides not crashing, a plain
// decimal line must convert exactly when its value fits 32 bits, to that value.

#include "common/failure.h"
#include "reports/filterlist.h"

#include <QRegularExpression>
#include <cstdlib>
#include <limits>

namespace {

// Compares strToInt with a separate 64-bit conversion of the same line; a line outside the pattern
// below is not judged here.
void checkDecimal(const QString &line)
{
    // At most 18 digits keep the value within qint64, so toLongLong cannot overflow: 2147483648
    // matches, does not fit 32 bits, and strToInt must throw for it.
    static const QRegularExpression decimal(QStringLiteral("^ *[+-]?[0-9]{1,18}$"));
    if (!decimal.match(line).hasMatch())
        return;
    const qint64 expected = line.trimmed().toLongLong();
    const bool fits = expected >= std::numeric_limits<qint32>::min() && expected <= std::numeric_limits<qint32>::max();
    bool accepted = true;
    qint64 value = 0;
    try {
        value = reports::strToInt(line);
    } catch (const common::NotAnInteger &) {
        accepted = false;
    }
    if (accepted != fits || (accepted && value != expected))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        checkDecimal(line);
        try {
            reports::strToInt(line);
        } catch (const common::NotAnInteger &) {
        }
    }
    try {
        reports::FilterList::fromLines(lines, reports::FilterList::Kind::Integer);
    } catch (const common::NotAnInteger &) {
    }
    // Stands outside a try block, unlike the Integer list, which may refuse a line: an exception
    // from text lines ends the run as a failure.
    reports::FilterList::fromLines(lines, reports::FilterList::Kind::Text);
    return 0;
}
