#pragma once

#include <QString>
#include <optional>
#include <vector>

class QSqlField;

namespace db {

/// Field data types, named after the source types the database driver reports and
/// the target types the mapping rules deliver.
enum class DataType {
    Unknown,
    Boolean,
    SByte,
    Int16,
    Int32,
    Int64,
    Double,
    Bcd,    ///< NUMBER(p,0)
    FmtBcd, ///< NUMBER(p,s) with s > 0, or NUMBER without precision
    String, ///< VARCHAR2 / CHAR
    Memo,   ///< CLOB / long text
    Blob,
    Date,
    DateTime,      ///< Oracle DATE as the driver reports it
    DateTimeStamp, ///< date-time stamp record
};

QString dataTypeName(DataType type);

/// The type of a result column as the driver describes it, before mapping.
struct SourceType
{
    DataType type = DataType::Unknown;
    int precision = 0;
    int scale = 0;
    int size = 0; ///< characters for strings

    /// Parses a declared Oracle column type ("NUMBER(10,2)", "DATE", "VARCHAR2(30)", ...).
    static SourceType fromDeclared(const QString &declared);
    /// The type of a result column as a Qt server driver ("QOCI", "QODBC", "QPSQL")
    /// describes it. A number counts as whole (NUMBER(p,0)) only where the driver says
    /// so; where it cannot tell, the column stays a fractional number, so that no
    /// value is ever rounded.
    static SourceType fromServerField(const QSqlField &field, const QString &qtDriver);
};

/// One mapping rule: a source type with precision and scale ranges, and the type it
/// is delivered as.
struct MappingRule
{
    DataType source;
    int precisionMin, precisionMax;
    int scaleMin, scaleMax;
    DataType target;
};

/// The connection's format options: own mapping rules on, applied in order; the first
/// rule that covers a column decides, a column no rule covers keeps its source type.
class MappingRules
{
public:
    MappingRules(); ///< the module's rules (the table of the data module)
    bool ownMapRules = true;
    bool dataSnapCompatibility = true;
    std::vector<MappingRule> rules;
    DataType map(const SourceType &source) const;
};

} // namespace db
