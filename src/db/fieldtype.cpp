/*
 * Reduces a column's type, however it is described, to one SourceType and then picks the DataType
 * the program works with. A description comes either as a declared type text or as a QSqlField
 * from a Qt driver; both paths express exact numbers with the same precision and scale convention,
 * so one rule table serves them. MappingRules takes that result and may replace its type. Nothing
 * here fails on unfamiliar input: an unrecognised text gives an untouched SourceType, and an
 * unlisted field type becomes a string.
 */
#include "db/fieldtype.h"

#include <QRegularExpression>
#include <QSqlField>
#include <algorithm>
#include <climits>

namespace db {

// The switch has no default, so compilers that check enum switches can point out a DataType added
// without a name; the final return covers values outside the enum.
QString dataTypeName(DataType type)
{
    switch (type) {
    case DataType::Unknown: return QStringLiteral("Unknown");
    case DataType::Boolean: return QStringLiteral("Boolean");
    case DataType::SByte: return QStringLiteral("SByte");
    case DataType::Int16: return QStringLiteral("Int16");
    case DataType::Int32: return QStringLiteral("Int32");
    case DataType::Int64: return QStringLiteral("Int64");
    case DataType::Double: return QStringLiteral("Double");
    case DataType::Bcd: return QStringLiteral("Bcd");
    case DataType::FmtBcd: return QStringLiteral("FmtBcd");
    case DataType::String: return QStringLiteral("String");
    case DataType::Memo: return QStringLiteral("Memo");
    case DataType::Blob: return QStringLiteral("Blob");
    case DataType::Date: return QStringLiteral("Date");
    case DataType::DateTime: return QStringLiteral("DateTime");
    case DataType::DateTimeStamp: return QStringLiteral("DateTimeStamp");
    }
    return QStringLiteral("Unknown");
}

// Matching ignores case and outer spaces. A text that does not fit the pattern, such as
// "TIMESTAMP(6) WITH TIME ZONE", or a name no branch lists, returns the default-constructed
// result.
SourceType SourceType::fromDeclared(const QString &declared)
{
    // The name group is lazy and may contain spaces, so "LONG RAW" is captured whole without
    // trailing blanks. "VARCHAR2(30 CHAR)" gives 30 as the first number and no second.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_ ]*?)\s*(?:\(\s*(\d+)\s*(?:(?:,\s*(-?\d+))|\s+(?:BYTE|CHAR))?\s*\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    SourceType result;
    const QRegularExpressionMatch m = pattern.match(declared);
    if (!m.hasMatch())
        return result;
    const QString name = m.captured(1).toUpper();
    const bool hasPrecision = m.capturedLength(2) > 0;
    // Missing groups read as 0: "NUMBER(5)" has scale 0, and "VARCHAR2" without a length has size
    // 0.
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();

    if (name == QLatin1String("NUMBER") || name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL")) {
        if (!hasPrecision) {
            // An unconstrained NUMBER is described as the widest decimal with
            // unknown scale.
            result.type = DataType::FmtBcd;
            result.precision = 38;
            result.scale = 0;
        } else {
            result.precision = first;
            result.scale = second;
            // NUMBER(10,2) becomes FmtBcd and NUMBER(8) becomes Bcd. A negative scale also gives
            // Bcd but keeps its sign, so the default integer rules, which require scale 0, do not
            // match it.
            result.type = second > 0 ? DataType::FmtBcd : DataType::Bcd;
        }
    } else if (name == QLatin1String("INTEGER") || name == QLatin1String("INT") || name == QLatin1String("BIGINT")) {
        result.type = DataType::Int64;
    } else if (name == QLatin1String("SMALLINT")) {
        result.type = DataType::Int16;
    } else if (name == QLatin1String("FLOAT") || name == QLatin1String("REAL") || name == QLatin1String("DOUBLE")
               || name == QLatin1String("DOUBLE PRECISION") || name == QLatin1String("BINARY_DOUBLE")) {
        result.type = DataType::Double;
    } else if (name == QLatin1String("VARCHAR2") || name == QLatin1String("VARCHAR") || name == QLatin1String("CHAR")
               || name == QLatin1String("NVARCHAR2") || name == QLatin1String("NCHAR")
               || name == QLatin1String("CHARACTER")) {
        result.type = DataType::String;
        result.size = first;
    } else if (name == QLatin1String("TEXT")) {
        result.type = DataType::String;
    } else if (name == QLatin1String("CLOB") || name == QLatin1String("LONG") || name == QLatin1String("NCLOB")) {
        result.type = DataType::Memo;
    } else if (name == QLatin1String("BLOB") || name == QLatin1String("RAW") || name == QLatin1String("LONG RAW")) {
        result.type = DataType::Blob;
        result.size = first;
    } else if (name == QLatin1String("DATE") || name == QLatin1String("TIMESTAMP") || name == QLatin1String("DATETIME")) {
        // Oracle's DATE carries a time of day, so drivers report it as a date-time.
        result.type = DataType::DateTime;
    } else if (name == QLatin1String("BOOLEAN")) {
        result.type = DataType::Boolean;
    }
    return result;
}

namespace {

// Uses the same split as fromDeclared, so a server column and its declaration meet the same
// mapping rules: 10 digits with scale 2 give FmtBcd, 8 with scale 0 give Bcd.
SourceType decimalType(int digits, int scale)
{
    SourceType s;
    s.type = scale > 0 ? DataType::FmtBcd : DataType::Bcd;
    s.precision = digits;
    s.scale = scale;
    return s;
}

// As a declared NUMBER without precision reads.
SourceType unconstrainedNumber()
{
    return SourceType::fromDeclared(QStringLiteral("NUMBER"));
}

SourceType floatingType()
{
    SourceType s;
    s.type = DataType::Double;
    return s;
}

// Oracle's OCI reports the column's precision as the length (38 when it has none) and
// its scale as the precision. A scale of -127 marks both FLOAT(b) and a NUMBER without
// precision, which is also what every computed number is.
SourceType ociNumber(const QSqlField &field)
{
    const int digits = field.length();
    const int scale = field.precision();
    // Must be tested before the scale is clamped below; otherwise -127 would become 0 and a FLOAT
    // column would pass for a whole number.
    if (scale == -127)
        return digits == 38 ? unconstrainedNumber() : floatingType();
    if (digits <= 0)
        return unconstrainedNumber();
    return decimalType(digits, std::max(0, scale));
}

// ODBC: only SQL_NUMERIC (2) and SQL_DECIMAL (3), given as the field's type id, are
// exact. Qt reports a scale of 0 as -1; drivers describe a NUMBER without precision
// as SQL_DOUBLE, or as an exact type of 38 digits or of no size.
SourceType odbcNumber(const QSqlField &field)
{
    const bool exact = field.typeID() == 2 || field.typeID() == 3;
    if (!exact)
        return floatingType();
    const int digits = field.length();
    const int scale = std::max(0, field.precision());
    // NUMBER(38,0) arrives looking the same as an unconstrained NUMBER and is treated as one.
    if (digits <= 0 || (digits >= 38 && scale == 0))
        return unconstrainedNumber();
    return decimalType(digits, scale);
}

// PostgreSQL: numeric(p,s) has length p and precision s, numeric without a modifier
// -1 for both; float4 and float8 have their size in bytes as the length.
SourceType psqlNumber(const QSqlField &field)
{
    // A float8 has length 8 but a negative precision, so it fails this test and the next one and
    // ends as floating. Testing the length alone would turn it into an 8-digit decimal.
    if (field.length() > 0 && field.precision() >= 0)
        return decimalType(field.length(), field.precision());
    if (field.length() < 0)
        return unconstrainedNumber();
    return floatingType();
}

} // namespace

SourceType SourceType::fromServerField(const QSqlField &field, const QString &qtDriver)
{
    SourceType s;
    switch (field.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        s.type = DataType::Int16;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
        s.type = DataType::Int32;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        s.type = DataType::Int64;
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        // A floating metatype does not tell an exact decimal from a real float, and each driver
        // encodes length and precision differently, so the driver name selects the decoder. Other
        // drivers get Double.
        if (qtDriver == QLatin1String("QOCI"))
            return ociNumber(field);
        if (qtDriver == QLatin1String("QODBC"))
            return odbcNumber(field);
        if (qtDriver == QLatin1String("QPSQL"))
            return psqlNumber(field);
        return floatingType();
    case QMetaType::QDate:
        s.type = DataType::Date;
        break;
    case QMetaType::QDateTime:
        s.type = DataType::DateTime;
        break;
    case QMetaType::QByteArray:
        s.type = DataType::Blob;
        break;
    case QMetaType::Bool:
        s.type = DataType::Boolean;
        break;
    default:
        s.type = DataType::String;
        // A driver reports an unknown length as -1, which is stored as size 0.
        s.size = std::max(0, field.length());
        break;
    }
    return s;
}

MappingRules::MappingRules()
{
    // Ranges are inclusive, precision before scale. NUMBER(4) becomes Int16 and NUMBER(8) Int32,
    // while NUMBER(9) matches nothing and stays Bcd. The integer limits ensure the digits fit: two
    // digits reach 99, within a signed byte. The FmtBcd rule starts at scale 1, so an
    // unconstrained NUMBER, held as 38 and 0, stays FmtBcd instead of losing digits in a Double.
    // The DateTime rule accepts any precision and scale.
    rules = {
        {DataType::FmtBcd, 0, 38, 1, 38, DataType::Double},
        {DataType::Bcd, 0, 2, 0, 0, DataType::SByte},
        {DataType::Bcd, 3, 4, 0, 0, DataType::Int16},
        {DataType::Bcd, 5, 8, 0, 0, DataType::Int32},
        {DataType::DateTime, INT_MIN, INT_MAX, INT_MIN, INT_MAX, DataType::DateTimeStamp},
    };
}

// The first matching rule wins, so where ranges overlap a narrower rule must come earlier. With
// ownMapRules off the table is ignored, and a type no rule matches passes through unchanged.
DataType MappingRules::map(const SourceType &source) const
{
    if (!ownMapRules)
        return source.type;
    for (const MappingRule &rule : rules) {
        if (rule.source == source.type && source.precision >= rule.precisionMin
            && source.precision <= rule.precisionMax && source.scale >= rule.scaleMin
            && source.scale <= rule.scaleMax)
            return rule.target;
    }
    return source.type;
}

} // namespace db
