#include "db/fieldtype.h"

#include "dbfixture.h"

#include <gtest/gtest.h>

using db::DataType;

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
    EXPECT_EQ(db::SourceType::fromDeclared(QStringLiteral("VARCHAR2(30)")).size, 30);

    db::MappingRules off;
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
    q.setSql(QStringLiteral("SELECT T.*, QTD * 2 DOBRO, PRECO / 2 METADE, NOME || '!' GRITO FROM T"));
    q.open();

    struct Expect
    {
        const char *field;
        DataType type;
        QVariant value;
    };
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
        EXPECT_EQ(f.value().metaType(), e.value.metaType());
    }
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).size(), 30);
}
