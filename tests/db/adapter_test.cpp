/*
 * Runs Oracle-style SQL through db::Connection and db::Query on SQLite files and compares the
 * outcome with what Oracle would answer. Tables of expressions go through expectExpressions(),
 * which selects them from DUAL one at a time; the other tests drive a Query themselves: setSql(),
 * then the parameters the text names, then open() or execute(). AdapterTest connects with no
 * embedded server of its own, while ServerAdapterTest installs one before the fixture connects,
 * because stored programs, roles, USER and the redirected list table come from it. Results are
 * compared as text, with nulls spelled out by dbtest::rowsOf().
 */
#include "db/errors.h"
#include "db/oracleadapter.h"
#include "db/query.h"
#include "db/statementcache.h"

#include "dbfixture.h"

#include <gtest/gtest.h>

namespace {

// The match is on the exact text, so blanks count: " 05" and "05" are different results.
struct ExprCase
{
    const char *expression; // an Oracle expression, selected from DUAL
    const char *expected;   // its text, "<null>" for null
};

// Failures are recorded case by case and the loop goes on, so one broken expression does not hide
// the state of those after it. The trace puts the expression into the failure message, since the
// line number is the same for the whole table.
void expectExpressions(db::Connection &connection, const std::vector<ExprCase> &cases)
{
    for (const ExprCase &c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            // Both texts are decoded as UTF-8 because some cases hold accented letters. One row of
            // one column comes back as a list of a single text, which is why the expected side is
            // a one-element list.
            EXPECT_EQ(dbtest::select(connection, QStringLiteral("SELECT %1 AS V FROM DUAL").arg(QString::fromUtf8(c.expression))),
                      QStringList{QString::fromUtf8(c.expected)});
        } catch (const db::DatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

} // namespace

// GoogleTest builds a new fixture object for each test, so the rows one test deletes are there
// again for the next.
class AdapterTest : public ::testing::Test
{
protected:
    dbtest::PlantFixture plant;
};

TEST_F(AdapterTest, DecodeNvlAndFriendsKeepOracleMeaning)
{
    // DECODE treats two nulls as equal, unlike the = operator, and yields null when nothing
    // matches and no default is given: DECODE(3, 1, 'a', 2, 'b') has two pairs and no fifth
    // argument left over. NVL2 asks only about null, so 0 takes the "not null" branch and gives 1.
    // An empty text literal is null throughout.
    expectExpressions(plant.connection, {
        {"DECODE(NULL, NULL, 'null matches null', 'no')", "null matches null"},
        {"DECODE(2, 1, 'a', 2, 'b', 'c')", "b"},
        {"DECODE(3, 1, 'a', 2, 'b')", "<null>"},
        {"DECODE(3, 1, 'a', 'default')", "default"},
        {"DECODE(1, 1, DECODE(2, 2, 'nested', 'x'), 'y')", "nested"},
        {"NVL(NULL, 5)", "5"},
        {"NVL('', 'empty is null')", "empty is null"},
        {"NVL('x', 'y')", "x"},
        {"NVL2(NULL, 1, 2)", "2"},
        {"NVL2(0, 1, 2)", "1"},
        {"''", "<null>"},
        {"CASE WHEN '' IS NULL THEN 'yes' END", "yes"},
    });
}

TEST_F(AdapterTest, TextFunctionsKeepOracleMeaning)
{
    // Several cases differ from plain SQLite. Start 0 in SUBSTR counts as 1, where SQLite's own
    // substr('abcdef', 0, 3) gives "ab". Null joined to a text adds nothing instead of making the
    // result null. SQLite binds || tighter than arithmetic, so 'a' || 2 * 3 would be ('a' || 2) *
    // 3; here the product comes first, giving "a6". With + and || of equal rank, 1 + 2 || 'x' runs
    // left to right: 3, then "3x".
    expectExpressions(plant.connection, {
        {"SUBSTR('abcdef', 0, 3)", "abc"},
        {"SUBSTR('abcdef', 1, 3)", "abc"},
        {"SUBSTR('abcdef', 3)", "cdef"},
        {"SUBSTR('abcdef', -2)", "ef"},
        {"SUBSTR('abc', 5)", "<null>"},
        {"SUBSTR('abc', 2, 0)", "<null>"},
        {"SUBSTR(12345, 2, 2)", "23"},
        {"SUBSTR('ação', 2, 2)", "çã"},
        {"TRIM('  a b  ')", "a b"},
        {"TRIM('    ')", "<null>"},
        {"UPPER('ção')", "ÇÃO"},
        {"LOWER('ÇÃO')", "ção"},
        {"'a' || NULL", "a"},
        {"NULL || NULL", "<null>"},
        {"'' || ''", "<null>"},
        {"'a' || 2 * 3", "a6"},
        {"1 + 2 || 'x'", "3x"},
        {"'n' || 0.5 || '-' || 1.50", "n.5-1.5"},
        {"'(' || SUBSTR('abc', 0, 1) || ')'", "(a)"},
        {"'x' || DECODE(1, 1, 'A', 'B') || '-' || NVL(NULL, 'z')", "xA-z"},
        {"(SELECT 'S' || MAX(SIGLA) FROM KORVA_PEC.DEST)", "SUE"},
    });
}

TEST_F(AdapterTest, ToCharFormatsLikeOracle)
{
    // A number format reserves one place for the sign, blank when positive, so '00' gives three
    // characters: " 05" or "-05". A value too long for the format fills that whole width with #,
    // as 123 in '00' does. 12.345 in '990.00' is rounded to two decimals and padded to seven
    // characters; FM removes the padding. Without a format, 0.5 loses its leading zero.
    expectExpressions(plant.connection, {
        {"TO_CHAR(5, '00')", " 05"},
        {"TO_CHAR(-5, '00')", "-05"},
        {"TO_CHAR(123, '0000')", " 0123"},
        {"TO_CHAR(123, '00')", "###"},
        {"TO_CHAR(0, '99')", "  0"},
        {"TO_CHAR(7, '99')", "  7"},
        {"TO_CHAR(1234.5, '9,999.99')", " 1,234.50"},
        {"TO_CHAR(12.345, '990.00')", "  12.35"},
        {"TO_CHAR(5, 'FM00')", "05"},
        {"TO_CHAR(12)", "12"},
        {"TO_CHAR(0.5)", ".5"},
        {"TO_CHAR('abc')", "abc"},
        {"TO_CHAR(7, '00') || '-' || TO_CHAR(42, '0000') || '-' || 1", " 07- 0042-1"},
        {"TO_CHAR(TO_DATE('05/03/2024', 'DD/MM/YYYY'), 'DD/MM/YYYY')", "05/03/2024"},
        {"TO_CHAR(TO_DATE('05/03/2024 14:07', 'DD/MM/YYYY HH24:MI'), 'YYYY-MM-DD HH24:MI:SS')", "2024-03-05 14:07:00"},
        {"TO_NUMBER('12') + 1", "13"},
    });
}

TEST_F(AdapterTest, SessionValuesAndDualAndPseudoColumns)
{
    // SYSDATE is the database clock read as a date-time.
    db::Query q(plant.connection);
    // The quoted alias must keep its mixed case; the unquoted names further down come back in
    // upper case.
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    ASSERT_EQ(q.fieldCount(), 1);
    EXPECT_EQ(q.field(0).fieldName(), QStringLiteral("Data"));
    // A few seconds are allowed because the two clocks are read at different moments.
    EXPECT_LT(std::abs(q.field(0).asDateTime().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(q.field(0).dataType(), db::DataType::String); // an expression: typed by its value

    EXPECT_EQ(dbtest::select(plant.connection, QStringLiteral("SELECT DUMMY FROM DUAL")), QStringList{QStringLiteral("X")});
    // ROWID of a table read through a subquery, under its own name.
    db::Query r(plant.connection);
    // The condition leaves one of the two DIA rows. The value of ROWID is not fixed by the test,
    // only that the outer * delivers the column under that name and not null.
    r.setSql(QStringLiteral("SELECT * FROM (SELECT ROWID, D.NUMERO FROM KORVA_PEC.DIA D) WHERE NUMERO = 'D501'"));
    r.open();
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.field(0).fieldName(), QStringLiteral("ROWID"));
    EXPECT_FALSE(r.field(0).isNull());

    // Unquoted names are upper case, as Oracle reports them.
    db::Query names(plant.connection);
    // DEST rows 10 and 11 come in that order, so UE stands before CHN in the expected rows.
    names.setSql(QStringLiteral("select 0 sel, d.sigla, d.ativo from korva_pec.dest d order by d.id"));
    names.open();
    EXPECT_EQ(names.field(0).fieldName(), QStringLiteral("SEL"));
    EXPECT_EQ(names.field(1).fieldName(), QStringLiteral("SIGLA"));
    EXPECT_EQ(dbtest::rowsOf(names), (QStringList{QStringLiteral("0|UE|1"), QStringLiteral("0|CHN|0")}));
}

TEST_F(AdapterTest, DatesComparedWithDayMonthYearTextAndBoundDates)
{
    struct Case
    {
        const char *condition;
        const char *expected;
    };
    // Rows 100 and 101 are dated 2024-03-05 and row 102 is dated 2024-03-06 10:30. The file keeps
    // dates as year-first text, so '05/03/2024' can match only once it is read as a date. That
    // must happen on either side of the comparison and inside BETWEEN, but not in the last case:
    // there the literal is part of a concatenation and stays text, so only row 100, with SEXO 'F',
    // matches.
    const Case cases[] = {
        {"R.DATA = '05/03/2024'", "100,101"},
        {"R.DATA <> '05/03/2024'", "102"},
        {"'05/03/2024' = R.DATA", "100,101"},
        {"R.DATA BETWEEN '01/03/2024' AND '05/03/2024'", "100,101"},
        {"R.DATA = TO_DATE('05/03/2024', 'DD/MM/YYYY')", "100,101"},
        {"R.DATA = :D", "100,101"},
        {"R.DATA > :D", "102"},
        {"R.DATA = TO_DATE(:T, 'DD/MM/YYYY')", "100,101"},
        {"R.DATA = TO_DATE(:T,'DD/MM/YYYY')", "100,101"},
        {"R.SEXO || '05/03/2024' = 'F05/03/2024'", "100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        db::Query q(plant.connection);
        q.setSql(QStringLiteral("SELECT R.ID FROM KORVA_PEC.REG R WHERE %1 ORDER BY R.ID").arg(QLatin1String(c.condition)));
        // A condition without the parameter yields a null pointer here, so one loop serves bound
        // and literal conditions alike.
        if (db::Param *p = q.findParam(QStringLiteral("D")))
            p->setDate(QDate(2024, 3, 5));
        if (db::Param *p = q.findParam(QStringLiteral("T")))
            p->setString(QStringLiteral("05/03/2024"));
        q.open();
        EXPECT_EQ(dbtest::rowsOf(q).join(QLatin1Char(',')), QLatin1String(c.expected));
    }
}

TEST_F(AdapterTest, StatementFormsAndLikeAndAnalyticSums)
{
    // Oracle lets DELETE go without FROM. Of the two PESAGEM rows, one has LADO 2, so one is
    // deleted and one stays.
    db::Query del(plant.connection);
    del.setSql(QStringLiteral("DELETE KORVA_PEC.PESAGEM WHERE LADO = :LADO"));
    del.param(QStringLiteral("LADO")).setInteger(2);
    del.execute();
    EXPECT_EQ(del.rowsAffected(), 1);
    // The count is read through a separate SQLite handle, which sees committed data only, so this
    // also shows that the delete did not stay in an open transaction.
    EXPECT_EQ(dbtest::sqliteColumn(plant.pecPath, QStringLiteral("SELECT COUNT(*) FROM PESAGEM")), QStringList{QStringLiteral("1")});

    // Oracle's LIKE tells case apart.
    EXPECT_EQ(dbtest::select(plant.connection, QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE 'Abc' LIKE 'a%'")),
              QStringList{QStringLiteral("0")});

    // The sum covers the whole partition, not a running total: rows 100 and 101 share lot 1 and
    // both show 250.5 + 300 = 550.5. Lot 2 has a single row with a null weight, and a sum over
    // nulls alone is null.
    EXPECT_EQ(dbtest::select(plant.connection,
                             QStringLiteral("SELECT R.ID, SUM(R.PESO) OVER(PARTITION BY R.ID_LOTE) S "
                                            "FROM KORVA_PEC.REG R ORDER BY R.ID")),
              (QStringList{QStringLiteral("100|550.5"), QStringLiteral("101|550.5"), QStringLiteral("102|<null>")}));
    EXPECT_EQ(dbtest::select(plant.connection,
                             QStringLiteral("SELECT SEQ FROM KORVA_PEC.LOTE WHERE ID = 1 MINUS SELECT 8 FROM DUAL")),
              QStringList{QStringLiteral("7")});
}

class ServerAdapterTest : public ::testing::Test
{
protected:
    // Declared before the plant on purpose: members are built in this order and destroyed in
    // reverse. The server is therefore in place when PlantFixture opens its connection, and still
    // there when that connection goes away.
    dbtest::ServerGuard guard;
    dbtest::PlantFixture plant;
};

TEST_F(ServerAdapterTest, StoredProgramsBlocksAndRoles)
{
    db::Connection &c = plant.connection;
    db::Query q(c);
    q.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
    q.param(QStringLiteral("empresa")).setFloat(12);
    q.execute();
    // The company set by the block is read back by later statements on the same connection, with
    // or without parentheses and in either case. 12 / 12 is 1, so DECODE picks 'own'.
    expectExpressions(c, {
        {"KORVA.PKG_KORVA.GET_EMPRESA", "12"},
        {"korva.pkg_korva.Get_Empresa()", "12"},
        {"DECODE(1, KORVA.PKG_KORVA.GET_EMPRESA / 12, 'own', 'other')", "own"},
        {"TRIM(USER)", "TESTER"},
        {"USER || '@'", "TESTER@"},
    });

    q.setSql(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    q.execute();
    EXPECT_EQ(guard.server->nlsCalls, 1);

    q.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY s3cret"));
    q.execute();
    EXPECT_EQ(guard.server->rolesEnabled, QStringList{QStringLiteral("KORVA_USER")});

    // The password is taken as written, quoted or not, whatever characters it holds.
    for (const QString &password : {QStringLiteral("p@ss-w:rd'1"), QStringLiteral("\"quoted pass\"")}) {
        // The server is given the password without its quotes, which only delimit it in the
        // statement. The first one holds ":rd" and a lone apostrophe, which a scanner could take
        // for a parameter and the start of a literal; hence the check that no parameter was found.
        guard.server->rolePassword = password;
        guard.server->rolePassword.remove(QLatin1Char('"'));
        q.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + password);
        EXPECT_TRUE(q.params().empty());
        q.execute();
    }
    // One from the first SET ROLE and two from the loop.
    EXPECT_EQ(guard.server->rolesEnabled.size(), 3);

    // A refused role reports the database's message, never the password.
    q.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY wrongpass"));
    try {
        q.execute();
        FAIL() << "role enabled with a wrong password";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ORA-01979")));
        EXPECT_FALSE(e.statement().contains(QLatin1String("wrongpass")));
        EXPECT_FALSE(e.message().contains(QLatin1String("wrongpass")));
    }
}

// The role's password would otherwise stay in memory as long as the connection, as the
// key of both caches and in the translated text.
TEST_F(ServerAdapterTest, StatementsWithASecretAreNeverCached)
{
    // An adapter can translate without a connection, which lets its own cache be counted apart
    // from the statement cache below.
    db::OracleAdapter adapter;
    adapter.translate(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY s3cret"));
    EXPECT_EQ(adapter.cachedCount(), 0);
    adapter.translate(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_EQ(adapter.cachedCount(), 1);

    db::Connection &c = plant.connection;
    db::StatementCache &statements = c.statementCache();
    // Taken as a baseline, since connecting has already run an ATTACH through the same layer.
    const int cached = statements.size();
    const int prepared = statements.prepareCount();
    db::Query q(c);
    // Two rounds tell caching from its absence: SET ROLE is prepared in both, the SELECT only in
    // the first, making three prepares and one new entry.
    for (int i = 0; i < 2; ++i) {
        q.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY s3cret"));
        q.execute();
        q.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
        q.open();
    }
    EXPECT_EQ(guard.server->rolesEnabled.size(), 2);
    EXPECT_EQ(statements.size(), cached + 1);           // the SELECT only
    EXPECT_EQ(statements.prepareCount(), prepared + 3); // SET ROLE each time
}

TEST_F(ServerAdapterTest, TheListTableGoesWhereTheServerKeepsIt)
{
    db::Connection &c = plant.connection;
    // The lots have SEQ 7 and 8, so SEQ + 8 gives 15 and 16 and both are found. The repeated 15
    // must not count a lot twice, yet it is a row of its own, so the delete at the end removes
    // three.
    for (int value : {15, 16, 15}) {
        db::Query ins(c);
        ins.setSqlLines({QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , "), QStringLiteral("NUMERO ) "),
                         QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
        ins.param(QStringLiteral("CHAVE")).setInteger(4);
        ins.param(QStringLiteral("DADOS")).setValue(value);
        ins.execute();
    }
    EXPECT_EQ(dbtest::select(c, QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.LOTE L WHERE L.SEQ + 8 IN "
                                               "(SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 4)")),
              QStringList{QStringLiteral("2")});
    db::Query del(c);
    del.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    del.param(QStringLiteral("Chave")).setInteger(4);
    del.execute();
    EXPECT_EQ(del.rowsAffected(), 3);
}

// Whatever the adapter cannot carry over fails by name instead of running with
// another meaning.
TEST_F(ServerAdapterTest, UntranslatableTextsFailNamingTheConstruct)
{
    struct Case
    {
        const char *sql;
        const char *messagePart;
    };
    // Each message part names the offending construct, so a case that fails for some unrelated
    // reason does not pass.
    const Case cases[] = {
        {"SELECT KORVA.NAO_EXISTE(1) FROM DUAL", "Stored program KORVA.NAO_EXISTE does not exist"},
        {"BEGIN KORVA.NAO_EXISTE; END;", "Stored program KORVA.NAO_EXISTE does not exist"},
        {"BEGIN X := 1; END;", "Anonymous blocks may only call stored procedures"},
        {"DECLARE X NUMBER; BEGIN NULL; END;", "declarations"},
        {"SET ROLE NONE", "SET ROLE"},
        {"SELECT TRIM(LEADING 'x' FROM 'xa') FROM DUAL", "TRIM with LEADING"},
        {"SELECT DECODE(1, 2) FROM DUAL", "DECODE called with 2 arguments"},
        {"SELECT NVL(1) FROM DUAL", "NVL called with 1 arguments"},
        {"SELECT TO_CHAR(5, 'XX9') FROM DUAL", "number format element"},
        {"SELECT * FROM KORVA_PEC.DIA D WHERE D.ID = (1", "Unbalanced parentheses"},
        // an outer join would swallow the statement after the ';'
        {"SELECT A.X FROM T A, U B WHERE A.ID = B.ID(+); DELETE FROM T",
         "More than one statement in one SQL text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q(plant.connection);
        // Kept outside the try: the refusal is expected from open(), not from setting the text.
        q.setSql(QString::fromUtf8(c.sql));
        try {
            q.open();
            ADD_FAILURE() << "ran";
        } catch (const db::DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart))) << e.message().toStdString();
        }
    }
    // SQLite would read the text only up to the NUL and drop the condition after it.
    db::Query q(plant.connection);
    // Built by hand rather than listed above, because a const char * text would end at the NUL.
    q.setSql(QStringLiteral("SELECT 1 FROM DUAL") + QChar(0) + QStringLiteral(" WHERE 1 = 0"));
    try {
        q.open();
        ADD_FAILURE() << "ran";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NUL character")))
            << e.message().toStdString();
    }
}
