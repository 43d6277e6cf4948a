#include "db/fieldtype.h"

#include <QRegularExpression>
#include <climits>

namespace db {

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

SourceType SourceType::fromDeclared(const QString &declared)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_ ]*?)\s*(?:\(\s*(\d+)\s*(?:(?:,\s*(-?\d+))|\s+(?:BYTE|CHAR))?\s*\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    SourceType result;
    const QRegularExpressionMatch m = pattern.match(declared);
    if (!m.hasMatch())
        return result;
    const QString name = m.captured(1).toUpper();
    const bool hasPrecision = m.capturedLength(2) > 0;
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

MappingRules::MappingRules()
{
    rules = {
        {DataType::FmtBcd, 0, 38, 1, 38, DataType::Double},
        {DataType::Bcd, 0, 2, 0, 0, DataType::SByte},
        {DataType::Bcd, 3, 4, 0, 0, DataType::Int16},
        {DataType::Bcd, 5, 8, 0, 0, DataType::Int32},
        {DataType::DateTime, INT_MIN, INT_MAX, INT_MIN, INT_MAX, DataType::DateTimeStamp},
    };
}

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
