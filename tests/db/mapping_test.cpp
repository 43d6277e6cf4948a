/*
 * Checks how a column's source type becomes the type a field delivers. A db::SourceType is made
 * either from a declared Oracle type or from the description a Qt server driver gives, and
 * db::MappingRules::map() turns it into the delivered DataType. The first and last tests run these
 * steps on tables of examples without a database; the middle one runs a real query and checks the
 * values as well as the types.
 */
#include "db/fieldtype.h"

#include <QSqlField>

#include "dbfixture.h"

#include <gtest/gtest.h>

using db::DataType;

// One declared type with the two stages expected of it: what it is read as, and what the rules
// then deliver. Precision and scale are 0 for types that have none.
struct MappingCase
{
    const char *declared;
    DataType source;
    int precision;
    int scale;
    DataType delivered;
};

// The module's rules: scaled decimals as double, small whole decimals as the
// smallest integer that holds them, date-times as stamps; anything else as it is.
TEST(MappingRules, DeclaredOracleTypesAreMappedByTheRuleTable)
{
    // The whole-number steps follow the digits: two digits reach 99 and fit SByte, three or four
    // reach 9999 and fit Int16, five to eight fit Int32. From nine digits on the type stays Bcd,
    // even though 999,999,999 would still fit 32 bits. A bare NUMBER is read as precision 38 with
    // scale 0, yet as FmtBcd, so the whole-number steps do not apply to it. Unreadable text gives
    // Unknown, not an error.
    const MappingCase cases[] = {
        {"NUMBER(10,2)", DataType::FmtBcd, 10, 2, DataType::Double},
        {"NUMBER(38,38)", DataType::FmtBcd, 38, 38, DataType::Double},
        {"number(5, 1)", DataType::FmtBcd, 5, 1, DataType::Double},
        {"NUMBER(1)", DataType::Bcd, 1, 0, DataType::SByte},
        {"NUMBER(2,0)", DataType::Bcd, 2, 0, DataType::SByte},
        {"NUMBER(3)", DataType::Bcd, 3, 0, DataType::Int16},
        {"NUMBER(4,0)", DataType::Bcd, 4, 0, DataType::Int16},
        {"NUMBER(5)", DataType::Bcd, 5, 0, DataType::Int32},
        {"NUMBER(8)", DataType::Bcd, 8, 0, DataType::Int32},
        {"NUMBER(9)", DataType::Bcd, 9, 0, DataType::Bcd},
        {"NUMBER(10,0)", DataType::Bcd, 10, 0, DataType::Bcd},
        {"NUMBER", DataType::FmtBcd, 38, 0, DataType::FmtBcd},
        {"DATE", DataType::DateTime, 0, 0, DataType::DateTimeStamp},
        {"VARCHAR2(30)", DataType::String, 0, 0, DataType::String},
        {"VARCHAR2(30 CHAR)", DataType::String, 0, 0, DataType::String},
        {"CHAR(1)", DataType::String, 0, 0, DataType::String},
        {"BLOB", DataType::Blob, 0, 0, DataType::Blob},
        {"INTEGER", DataType::Int64, 0, 0, DataType::Int64},
        {"nonsense(", DataType::Unknown, 0, 0, DataType::Unknown},
    };
    const db::MappingRules rules;
    for (const MappingCase &c : cases) {
        SCOPED_TRACE(c.declared);
        const db::SourceType source = db::SourceType::fromDeclared(QString::fromLatin1(c.declared));
        EXPECT_EQ(source.type, c.source);
        EXPECT_EQ(source.precision, c.precision);
        EXPECT_EQ(source.scale, c.scale);
        EXPECT_EQ(rules.map(source), c.delivered);
    }
    // The length is kept for texts, apart from precision and scale.
    EXPECT_EQ(db::SourceType::fromDeclared(QStringLiteral("VARCHAR2(30)")).size, 30);

    db::MappingRules off;
    // With the rules switched off, map() hands the source type back: the same NUMBER(10,2) that
    // gave Double above stays FmtBcd.
    off.ownMapRules = false;
    EXPECT_EQ(off.map(db::SourceType::fromDeclared(QStringLiteral("NUMBER(10,2)"))), DataType::FmtBcd);
}

// The declared type decides, not the stored value: SQLite keeps 5.00 in a
// NUMBER(10,2) column as the integer 5, yet the field is a double.
TEST(MappingRules, QueriesDeliverFieldsTypedAfterTheRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    dbtest::createDatabase(path, QStringLiteral(R"(
        CREATE TABLE T(PRECO NUMBER(10,2), QTD NUMBER(4), ID NUMBER(10), NOME VARCHAR2(30), DIA DATE);
        INSERT INTO T VALUES (5, 12, 1234567890, 'boi', '2024-03-05');
    )"));
    db::Connection connection;
    connection.params().setValue(QStringLiteral("Database"), path);
    connection.open();
    db::Query q(connection);
    // The three expressions have no declared type and are typed by their value. METADE also guards
    // the division: the stored 5 is an integer, and SQLite's own 5 / 2 would be 2, where Oracle
    // gives 2.5.
    q.setSql(QStringLiteral("SELECT T.*, QTD * 2 DOBRO, PRECO / 2 METADE, NOME || '!' GRITO FROM T"));
    q.open();

    struct Expect
    {
        const char *field;
        DataType type;
        QVariant value;
    };
    // The variant's own type is part of the expectation and need not mirror the DataType: an Int16
    // field carries an int, and a Bcd one a 64-bit integer, which 1234567890 passes through
    // without rounding. The DATE without a time becomes midnight.
    const Expect expected[] = {
        {"PRECO", DataType::Double, QVariant(5.0)},
        {"QTD", DataType::Int16, QVariant(12)},
        {"ID", DataType::Bcd, QVariant::fromValue(qint64(1234567890))},
        {"NOME", DataType::String, QVariant(QStringLiteral("boi"))},
        {"DIA", DataType::DateTimeStamp, QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))},
        {"DOBRO", DataType::Int64, QVariant::fromValue(qint64(24))},
        {"METADE", DataType::Double, QVariant(2.5)},
        {"GRITO", DataType::String, QVariant(QStringLiteral("boi!"))},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.field);
        const db::Field &f = q.fieldByName(QString::fromLatin1(e.field));
        EXPECT_EQ(f.dataType(), e.type) << db::dataTypeName(f.dataType()).toStdString();
        EXPECT_EQ(f.value(), e.value);
        // QVariant compares numbers across types, so an int 5 would equal a double 5.0; this line
        // catches a right value in the wrong type.
        EXPECT_EQ(f.value().metaType(), e.value.metaType());
    }
    // The declared length reaches the field through the query as well.
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).size(), 30);
}

// What Qt's server drivers report for a result column (type, length, precision, and
// the driver's own type id), and what the module must make of it. From the Qt 6.4
// driver sources: QOCI qMakeOraField()/qFromOraInf() with the low-precision-double
// policy the layer sets (length = NUMBER's precision or 38, precision = its scale,
// -127 for FLOAT and for a NUMBER without precision); QODBC qMakeFieldInfo() (length
// = column size, precision = decimal digits, 0 reported as -1, type id = SQL type;
// newer Qt reports SQL_SMALLINT as Short and SQL_REAL as Float); QPSQL record()
// (numeric(p,s) as length p, precision s; -1 where there is no modifier).
TEST(MappingRules, ServerDriverColumnsAreMappedByTheRuleTable)
{
    // The first two members name the case in the trace, and the driver is also passed on to the
    // conversion. The next four are what the driver reports, and the last two the expected stages.
    struct Case
    {
        const char *driver;
        const char *column;
        QMetaType::Type type;
        int length;
        int precision;
        int typeId;
        DataType source;
        DataType delivered;
    };
    using M = QMetaType;
    // Qt's type alone is not enough, since decimals and floats both arrive as Double. For QOCI the
    // length separates the two rows with precision -127: 38 is a NUMBER without precision and 126
    // a FLOAT. For QODBC and QPSQL the type id does it: 3 or 2 against 8 or 6, and 1700 against
    // 701. A precision of -1 on a QODBC decimal means no decimals, so length 4 still becomes
    // Int16. For dates and BLOBs the reported length plays no part, as the 38 in the QOCI rows
    // shows.
    const Case cases[] = {
        {"QOCI", "NUMBER(1)", M::Double, 1, 0, -1, DataType::Bcd, DataType::SByte},
        {"QOCI", "NUMBER(4)", M::Double, 4, 0, -1, DataType::Bcd, DataType::Int16},
        {"QOCI", "NUMBER(8,0)", M::Double, 8, 0, -1, DataType::Bcd, DataType::Int32},
        {"QOCI", "NUMBER(10)", M::Double, 10, 0, -1, DataType::Bcd, DataType::Bcd},
        {"QOCI", "NUMBER(10,2)", M::Double, 10, 2, -1, DataType::FmtBcd, DataType::Double},
        {"QOCI", "NUMBER, SUM(...), COUNT(*)", M::Double, 38, -127, -1, DataType::FmtBcd,
         DataType::FmtBcd},
        {"QOCI", "FLOAT(126)", M::Double, 126, -127, -1, DataType::Double, DataType::Double},
        {"QOCI", "VARCHAR2(30)", M::QString, 30, 0, -1, DataType::String, DataType::String},
        {"QOCI", "DATE", M::QDateTime, 38, 0, -1, DataType::DateTime, DataType::DateTimeStamp},
        {"QOCI", "BLOB", M::QByteArray, 38, 0, -1, DataType::Blob, DataType::Blob},
        {"QODBC", "NUMBER(4) as SQL_DECIMAL", M::Double, 4, -1, 3, DataType::Bcd, DataType::Int16},
        {"QODBC", "NUMBER(10) as SQL_DECIMAL", M::Double, 10, -1, 3, DataType::Bcd, DataType::Bcd},
        {"QODBC", "NUMBER(10,2) as SQL_DECIMAL", M::Double, 10, 2, 3, DataType::FmtBcd,
         DataType::Double},
        {"QODBC", "NUMBER as SQL_DOUBLE", M::Double, 15, -1, 8, DataType::Double, DataType::Double},
        {"QODBC", "NUMBER as SQL_NUMERIC(38)", M::Double, 38, -1, 2, DataType::FmtBcd,
         DataType::FmtBcd},
        {"QODBC", "NUMBER as SQL_NUMERIC of no size", M::Double, -1, -1, 2, DataType::FmtBcd,
         DataType::FmtBcd},
        {"QODBC", "FLOAT as SQL_FLOAT", M::Double, 15, -1, 6, DataType::Double, DataType::Double},
        {"QODBC", "SQL_REAL (newer Qt)", M::Float, 7, -1, 7, DataType::Double, DataType::Double},
        {"QODBC", "SQL_SMALLINT (newer Qt)", M::Short, 5, -1, 5, DataType::Int16, DataType::Int16},
        {"QODBC", "SQL_INTEGER", M::Int, 10, -1, 4, DataType::Int32, DataType::Int32},
        {"QODBC", "VARCHAR2(30) as SQL_VARCHAR", M::QString, 30, -1, 12, DataType::String,
         DataType::String},
        {"QODBC", "DATE as SQL_TYPE_TIMESTAMP", M::QDateTime, 19, -1, 93, DataType::DateTime,
         DataType::DateTimeStamp},
        {"QPSQL", "numeric(4,0)", M::Double, 4, 0, 1700, DataType::Bcd, DataType::Int16},
        {"QPSQL", "numeric(10,0)", M::Double, 10, 0, 1700, DataType::Bcd, DataType::Bcd},
        {"QPSQL", "numeric(10,2)", M::Double, 10, 2, 1700, DataType::FmtBcd, DataType::Double},
        {"QPSQL", "numeric, sum(...)", M::Double, -1, -1, 1700, DataType::FmtBcd, DataType::FmtBcd},
        {"QPSQL", "float8", M::Double, 8, -1, 701, DataType::Double, DataType::Double},
        {"QPSQL", "int4", M::Int, 4, -1, 23, DataType::Int32, DataType::Int32},
        {"QPSQL", "int8, count(*)", M::LongLong, 8, -1, 20, DataType::Int64, DataType::Int64},
        {"QPSQL", "varchar(30)", M::QString, 30, -1, 1043, DataType::String, DataType::String},
        {"QPSQL", "date", M::QDate, 4, -1, 1082, DataType::Date, DataType::Date},
        {"QPSQL", "timestamp", M::QDateTime, 8, 3, 1114, DataType::DateTime,
         DataType::DateTimeStamp},
    };
    const db::MappingRules rules;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.column);
        // A field filled in by hand takes the place of a result column, so no server or driver
        // plugin is needed to run these cases.
        QSqlField field(QStringLiteral("C"), QMetaType(c.type));
        field.setLength(c.length);
        field.setPrecision(c.precision);
        field.setSqlType(c.typeId);
        // The driver's name is needed because the same numbers differ in meaning: the type ids
        // come from each driver's own numbering, and -127 is QOCI's mark.
        const db::SourceType source =
            db::SourceType::fromServerField(field, QString::fromLatin1(c.driver));
        // Compared by name so that a failure prints readable types instead of enum numbers.
        EXPECT_EQ(db::dataTypeName(source.type), db::dataTypeName(c.source));
        EXPECT_EQ(db::dataTypeName(rules.map(source)), db::dataTypeName(c.delivered));
        // The text columns in the table all report length 30, which must arrive as the size.
        if (c.type == M::QString) {
            EXPECT_EQ(source.size, 30);
        }
    }
}
