// The PostgreSQL target of the adapter and the field types from QPSQL's metadata.
// What the translated texts mean is checked against a real server in the server suites
// (tests/reports, tests/lookup, tests/hostdb with R10_TEST_BACKEND=server).

#include "db/errors.h"
#include "db/fieldtype.h"
#include "db/oracleadapter.h"
#include "db/postgres.h"

#include <QSqlField>

#include <gtest/gtest.h>

namespace {

db::AdapterContext serverContext()
{
    db::AdapterContext context;
    context.target = db::SqlTarget::Postgres;
    context.storedPrograms = {QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"),
                              QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"),
                              QStringLiteral("KORVA.SET_NLS_PARAMETERS"),
                              QStringLiteral("KORVA.PERMISSAO_EMPRESA"),
                              QStringLiteral("KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO")};
    context.tableFormPrograms = {QStringLiteral("KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO")};
    context.redirectTable = [](const QString &name) {
        return name == QLatin1String("KORVA.CLAUSULA_IN") ? QStringLiteral("PG_TEMP.CLAUSULA_IN")
                                                          : QString();
    };
    return context;
}

struct DialectCase
{
    const char *oracle;
    const char *postgres;
};

} // namespace

TEST(PostgresDialect, SharedRewritesEmitTheServersSpelling)
{
    const DialectCase cases[] = {
        // null-safe DECODE, NVL, '' as null
        {"SELECT DECODE(A, 1, 'x', '') FROM T",
         "SELECT CASE WHEN(A) IS NOT DISTINCT FROM(1) THEN('x') ELSE(NULL) END FROM T"},
        {"SELECT NVL(A, 0) FROM T", "SELECT COALESCE(A, 0) FROM T"},
        // || keeps Oracle's null-as-empty, and an empty result is null
        {"SELECT A || '-' || B FROM T", "SELECT NULLIF(CONCAT(A, '-', B), '') FROM T"},
        // helpers with Oracle's meaning; TO_CHAR with a format is the server's own
        {"SELECT SUBSTR(A, 0, 40), TO_CHAR(N), TO_CHAR(N, '00'), TRIM(A) FROM T",
         "SELECT NULLIF(SUBSTR((A), 1, 40), ''), R10_ORA.TO_CHAR(N), TO_CHAR(N, '00'), "
         "R10_ORA.TRIM(A) "
         "FROM T"},
        // the lookup's search runs UPPER over any column, a number's too
        {"SELECT * FROM T WHERE UPPER(N) LIKE :P OR LOWER(A) LIKE :P",
         "SELECT * FROM T WHERE R10_ORA.UPPER(N) LIKE ? OR R10_ORA.LOWER(A) LIKE ?"},
        {"SELECT * FROM T WHERE D = TO_DATE(:DIA, 'DD/MM/YYYY')",
         "SELECT * FROM T WHERE D = R10_ORA.TO_DATE(?, 'DD/MM/YYYY')"},
        {"SELECT SYSDATE, USER FROM DUAL",
         "SELECT LOCALTIMESTAMP(0), CAST(SESSION_USER AS VARCHAR) FROM (SELECT 'X' AS DUMMY) DUAL"},
        // package calls with and without parentheses, anonymous blocks
        {"SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL",
         "SELECT KORVA.PKG_KORVA__GET_EMPRESA () FROM (SELECT 'X' AS DUMMY) DUAL"},
        {"BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
         "SELECT KORVA.PKG_KORVA__SET_EMPRESA (?)"},
        {"BEGIN KORVA.SET_NLS_PARAMETERS; END;", "SELECT KORVA.SET_NLS_PARAMETERS ()"},
        // the per-session list table, DELETE without FROM
        {"DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave",
         "DELETE FROM PG_TEMP.CLAUSULA_IN WHERE CHAVE = ?"},
        // a derived table needs an alias on the server
        {"SELECT * FROM (SELECT A FROM T) ORDER BY A",
         "SELECT * FROM(SELECT A FROM T) R10_DERIVED_1 ORDER BY A"},
        {"SELECT * FROM (SELECT A FROM T) X", "SELECT * FROM(SELECT A FROM T) X"},
        {"SELECT (SELECT 1 FROM DUAL) FROM T",
         "SELECT(SELECT 1 FROM (SELECT 'X' AS DUMMY) DUAL) FROM T"},
        // outer joins: every table stays in reach of each ON
        {"SELECT * FROM A, B, C WHERE A.X = B.X AND C.Y (+) = A.Y",
         "SELECT * FROM A CROSS JOIN B LEFT JOIN C ON(C.Y = A.Y) WHERE A.X = B.X"},
        // a day/month/year text compared with a date
        {"SELECT * FROM T WHERE D = '10/05/2024'", "SELECT * FROM T WHERE D = '2024-05-10'"},
        {"SELECT A FROM T MINUS SELECT A FROM U", "SELECT A FROM T EXCEPT SELECT A FROM U"},
        // SUBSTR is the server's own only for a start and a length written as whole
        // numbers: a negative start counts from the end, a length below 1 gives null
        {"SELECT SUBSTR(A, 3, 2), SUBSTR(A, -3, 2), SUBSTR(A, 1, 0), SUBSTR(A, :P, 2), SUBSTR(A, "
         "2) "
         "FROM T",
         "SELECT NULLIF(SUBSTR((A), 3, 2), ''), R10_ORA.SUBSTR(A, - 3, 2), R10_ORA.SUBSTR(A, 1, 0), "
         "R10_ORA.SUBSTR(A, ?, 2), R10_ORA.SUBSTR(A, 2) FROM T"},
        // a per-row program with a table form is read through it, its arguments rewritten
        {"SELECT KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID, DECODE(B, 1, 'A', 'B')) "
         "FROM R",
         "SELECT(SELECT R10_LINHA FROM "
         "KORVA_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO__LINHAS (R.ID, "
         "CASE WHEN(B) IS NOT DISTINCT FROM(1) THEN('A') ELSE('B') END) R10_LINHA) FROM R"},
        // quoted names: upper case is Oracle's unquoted spelling, the server's is lower case
        {"SELECT T.\"ATIVO\", 1 \"Data\" FROM T WHERE \"SEL\" = 1",
         "SELECT T.\"ativo\", 1 \"Data\" FROM T WHERE \"sel\" = 1"},
    };
    for (const DialectCase &c : cases) {
        SCOPED_TRACE(c.oracle);
        try {
            EXPECT_EQ(
                db::translateOracle(QString::fromUtf8(c.oracle), serverContext()).sql.toStdString(),
                std::string(c.postgres));
        } catch (const db::DatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST(PostgresDialect, RolePasswordStaysWithTheLayerForTheProof)
{
    const db::Translation t = db::translateOracle(
        QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"S3cr3t pw\""), serverContext());
    EXPECT_TRUE(t.sensitive);
    EXPECT_TRUE(t.roleChallenge);
    // Role, nonce and proof: the password has no placeholder of its own.
    EXPECT_EQ(t.sql, QStringLiteral("SELECT KORVA_AUTH.SET_ROLE (?, ?, ?)"));
    EXPECT_FALSE(t.sql.contains(QLatin1String("S3cr3t")));
    EXPECT_EQ(t.leadingValues,
              (QVariantList{QStringLiteral("KORVA_USER"), QStringLiteral("S3cr3t pw")}));

    // Parameters that follow take the places after the leading values.
    const db::Translation block = db::translateOracle(
        QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), serverContext());
    EXPECT_TRUE(block.leadingValues.isEmpty());
    EXPECT_EQ(block.parameters, QStringList{QStringLiteral("empresa")});
}

TEST(PostgresDialect, UntranslatableConstructsAreNamed)
{
    const DialectCase cases[] = {
        {"DECLARE X NUMBER; BEGIN NULL; END;",
         "Anonymous blocks with declarations are not supported"},
        {"SELECT KORVA.NAO_EXISTE(1) FROM DUAL", "Stored program KORVA.NAO_EXISTE does not exist"},
        {"SELECT TRIM(LEADING 'x' FROM A) FROM T",
         "TRIM with LEADING, TRAILING, BOTH or FROM is not supported"},
        {"SELECT ROWID, A FROM T", "ROWID has no counterpart on the PostgreSQL server"},
        {"SELECT * FROM A, B WHERE A.X (+) = B.X (+)",
         "Outer-join marks (+) on columns of more than one table in one condition"},
    };
    for (const DialectCase &c : cases) {
        SCOPED_TRACE(c.oracle);
        try {
            db::translateOracle(QString::fromUtf8(c.oracle), serverContext());
            ADD_FAILURE() << "translated";
        } catch (const db::DatabaseError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.postgres));
        }
    }
}

TEST(PostgresFieldTypes, ServerMetadataGoesThroughTheModulesMappingRules)
{
    struct Case
    {
        QMetaType::Type type; // what QPSQL makes of the column's type
        int length;
        int precision;
        db::DataType source;
        db::DataType delivered;
    };
    // QPSQL reports NUMERIC(p,s) as a double of length p and precision s, -1 for both
    // without a modifier; float8 has its size, 8, as the length.
    const Case cases[] = {
        {QMetaType::Double, 10, 2, db::DataType::FmtBcd, db::DataType::Double}, // NUMBER(10,2)
        {QMetaType::Double, 4, 2, db::DataType::FmtBcd, db::DataType::Double},  // NUMBER(4,2)
        {QMetaType::Double, 1, 0, db::DataType::Bcd, db::DataType::SByte},      // NUMBER(1)
        {QMetaType::Double, 2, 0, db::DataType::Bcd, db::DataType::SByte},      // NUMBER(2)
        {QMetaType::Double, 4, 0, db::DataType::Bcd, db::DataType::Int16},      // NUMBER(4)
        {QMetaType::Double, 5, 0, db::DataType::Bcd, db::DataType::Int32},      // NUMBER(5)
        {QMetaType::Double, 8, 0, db::DataType::Bcd, db::DataType::Int32},      // NUMBER(8)
        {QMetaType::Double, 10, 0, db::DataType::Bcd,
         db::DataType::Bcd}, // NUMBER(10) keeps its type
        {QMetaType::Double, -1, -1, db::DataType::FmtBcd, db::DataType::FmtBcd}, // NUMBER, SUM(...)
        {QMetaType::Double, 8, -1, db::DataType::Double, db::DataType::Double},  // float8
        {QMetaType::QDateTime, 8, 3, db::DataType::DateTime,
         db::DataType::DateTimeStamp}, // TIMESTAMP(0)
        {QMetaType::QString, 30, -1, db::DataType::String, db::DataType::String},
        {QMetaType::QByteArray, -1, -1, db::DataType::Blob, db::DataType::Blob},
        {QMetaType::LongLong, 8, -1, db::DataType::Int64, db::DataType::Int64}, // COUNT(*)
        {QMetaType::Int, 4, -1, db::DataType::Int32, db::DataType::Int32},
        {QMetaType::Bool, 1, -1, db::DataType::Boolean, db::DataType::Boolean},
    };
    const db::MappingRules rules;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << QMetaType(c.type).name() << " (" << c.length << "," << c.precision << ")");
        QSqlField field(QStringLiteral("c"), QMetaType(c.type));
        field.setLength(c.length);
        field.setPrecision(c.precision);
        const db::SourceType source =
            db::SourceType::fromServerField(field, QStringLiteral("QPSQL"));
        EXPECT_EQ(db::dataTypeName(source.type), db::dataTypeName(c.source));
        EXPECT_EQ(db::dataTypeName(rules.map(source)), db::dataTypeName(c.delivered));
    }
    EXPECT_EQ(db::postgres::columnName(QStringLiteral("id_lote")), QStringLiteral("ID_LOTE"));
    EXPECT_EQ(db::postgres::columnName(QStringLiteral("Data")), QStringLiteral("Data"));
}

TEST(PostgresLogon, WrongPasswordAndUnknownUserReadAsOracles)
{
    const QString denied = QStringLiteral("ORA-01017: invalid username/password; logon denied");
    EXPECT_EQ(db::postgres::logonMessage(
                  QStringLiteral("connection to server at \"127.0.0.1\", port 5433 failed: FATAL:  "
                                 "password authentication failed "
                                 "for user \"ANA\"")),
              denied);
    EXPECT_EQ(db::postgres::logonMessage(QStringLiteral("FATAL:  role \"NINGUEM\" does not exist")),
              denied);
    EXPECT_EQ(db::postgres::logonMessage(
                  QStringLiteral("could not connect to server: Connection refused\n")),
              QStringLiteral("could not connect to server: Connection refused"));
}
