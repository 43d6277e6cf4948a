/*
 * Drives the query layer from SQL text to stored values on a small SQLite file: parameters, typed
 * binding, reading rows, editing the text by line, statement reuse and errors. SetUp fills table T
 * and opens the connection that the tests hand to each db::Query. The usual order is to set the
 * text, which creates the parameters, bind them, and then call open() for rows or execute() for a
 * change.
 */
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "db/statementcache.h"

#include "dbfixture.h"

#include <QPoint>

#include <gtest/gtest.h>

namespace {

// Each test gets its own directory and database, so tests that create tables or write rows cannot
// disturb one another.
class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("q.db"));
        // The tests count on these rows: ID 2 has a null VALOR and DIA, ID 1 a date without a time
        // and ID 3 one with a time. Changing them changes expected results further down.
        dbtest::createDatabase(path, QStringLiteral(R"(
            CREATE TABLE T(ID NUMBER(10), NOME VARCHAR2(30), VALOR NUMBER(10,2), DIA DATE, FOTO BLOB);
            INSERT INTO T VALUES (1, 'um', 1.5, '2024-03-05', NULL), (2, 'dois', NULL, NULL, NULL),
                                 (3, 'tres', 3, '2024-03-06 10:30:00', NULL);
        )"));
        connection.params().setValue(QStringLiteral("Database"), path);
        connection.open();
    }

    // Reads the file by its path, not through the connection under test, so the result shows what
    // SQLite holds and not what the query layer makes of it.
    QStringList stored(const QString &sql) { return dbtest::sqliteColumn(path, sql); }

    // Members are destroyed in reverse order, so the connection goes before the directory that
    // holds its database.
    QTemporaryDir dir;
    QString path;
    db::Connection connection;
};

} // namespace

TEST_F(QueryTest, ARepeatedParameterIsOneParameterWithOneValue)
{
    db::Query q(connection);
    q.setSqlLines({QStringLiteral("SELECT ID FROM T"), QStringLiteral("WHERE ID = :Id OR ID = :ID + 1 OR NOME = :nome"),
                   QStringLiteral("ORDER BY ID")});
    ASSERT_EQ(q.params().size(), 2u);
    EXPECT_EQ(q.params()[0]->name(), QStringLiteral("Id"));
    // Compares addresses: a lookup in another case returns the very object in the list, so binding
    // through it affects the query.
    EXPECT_EQ(&q.param(QStringLiteral("ID")), q.params()[0]);
    EXPECT_EQ(q.findParam(QStringLiteral("other")), nullptr);
    EXPECT_THROW(q.param(QStringLiteral("other")), db::DatabaseError);

    // One value fills both places of the parameter: ID = 1 finds row 1, ID = 1 + 1 finds row 2,
    // and the name 'tres' adds row 3.
    q.param(QStringLiteral("id")).setInteger(1);
    q.param(QStringLiteral("NOME")).setString(QStringLiteral("tres"));
    q.open();
    EXPECT_EQ(dbtest::rowsOf(q), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

    // Editing the text keeps the values of parameters still named in it.
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID > :ID AND NOME <> :OUTRO"));
    // Setting new text closes the open result. ID stays bound although it is now spelt
    // differently, while OUTRO is new and starts without a value.
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(q.param(QStringLiteral("id")).isBound());
    EXPECT_FALSE(q.param(QStringLiteral("outro")).isBound());
}

// Placeholders inside comments and literals are not parameters; Qt's own scan would
// take them for ones.
TEST_F(QueryTest, CommentsAndLiteralsHideParameterLookalikes)
{
    db::Query q(connection);
    // The trailing -- comment runs to the end of its line, so the lines must stay separated by
    // line breaks. Run together, the comment would swallow the WHERE and :ID would vanish.
    q.setSqlLines({QStringLiteral("SELECT NOME /* :fake ? */ FROM T -- :other"),
                   QStringLiteral("WHERE NOME <> ':x?' AND ID = :ID")});
    ASSERT_EQ(q.params().size(), 1u);
    q.param(QStringLiteral("ID")).setInteger(2);
    q.open();
    EXPECT_EQ(dbtest::rowsOf(q), QStringList{QStringLiteral("dois")});
}

// Each case binds one value, inserts it and reads back its storage class and text. An empty string
// becomes null, as in Oracle, and a date-time at midnight is stored as the bare date, so it equals
// the same day bound as a date.
TEST_F(QueryTest, TypedBindingStoresWhatOracleWould)
{
    struct Case
    {
        const char *name;
        std::function<void(db::Param &)> bind;
        const char *stored; // typeof and text as SQLite holds them
    };
    const Case cases[] = {
        {"integer", [](db::Param &p) { p.setInteger(42); }, "integer:42"},
        {"float", [](db::Param &p) { p.setFloat(2.25); }, "real:2.25"},
        {"string", [](db::Param &p) { p.setString(QStringLiteral("ação")); }, "text:ação"},
        {"empty string is null", [](db::Param &p) { p.setString(QString()); }, "null:<null>"},
        {"date", [](db::Param &p) { p.setDate(QDate(2024, 3, 5)); }, "text:2024-03-05"},
        {"date-time at midnight", [](db::Param &p) { p.setDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))); },
         "text:2024-03-05"},
        {"date-time", [](db::Param &p) { p.setDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))); },
         "text:2024-03-05 07:08:09"},
        {"null", [](db::Param &p) { p.setNull(); }, "null:<null>"},
        {"variant int", [](db::Param &p) { p.setValue(QVariant(15)); }, "integer:15"},
        {"variant double", [](db::Param &p) { p.setValue(QVariant(1.5)); }, "real:1.5"},
        {"variant float", [](db::Param &p) { p.setValue(QVariant(0.5f)); }, "real:0.5"},
        {"variant string", [](db::Param &p) { p.setValue(QVariant(QStringLiteral("x"))); }, "text:x"},
        {"variant empty string", [](db::Param &p) { p.setValue(QVariant(QStringLiteral(""))); }, "null:<null>"},
        {"variant date", [](db::Param &p) { p.setValue(QVariant(QDate(2023, 12, 31))); }, "text:2023-12-31"},
        {"variant invalid", [](db::Param &p) { p.setValue(QVariant()); }, "null:<null>"},
    };
    db::Query create(connection);
    // V has no declared type, so SQLite applies no conversion and keeps the class that was bound.
    // A NUMBER column would turn the text '42' into an integer and hide a wrong binding.
    create.setSql(QStringLiteral("CREATE TABLE B(V)"));
    create.execute();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Query del(connection);
        // Leaves the table empty before each insert, so the check below finds exactly one row.
        del.setSql(QStringLiteral("DELETE B"));
        del.execute();
        db::Query ins(connection);
        ins.setSql(QStringLiteral("INSERT INTO B (V) VALUES (:V)"));
        // Must come after setSql, because the parameter exists only once the text names it.
        c.bind(ins.param(QStringLiteral("V")));
        ins.execute();
        EXPECT_EQ(ins.rowsAffected(), 1);
        // IFNULL is needed because concatenating a null would make the whole result null and lose
        // the type.
        EXPECT_EQ(stored(QStringLiteral("SELECT typeof(V) || ':' || IFNULL(V, '<null>') FROM B")),
                  QStringList{QString::fromUtf8(c.stored)});
    }
}

TEST_F(QueryTest, BadInputFailsClearlyAndWritesNothing)
{
    struct Case
    {
        const char *name;
        QString sql;
        std::function<void(db::Query &)> bind;
        const char *messagePart;
    };
    // The quoted column case matters because SQLite can read an unknown name in double quotes as a
    // string. The UPDATE would then compare 'NOMEX' with 'um', match no row and appear to succeed.
    const Case cases[] = {
        {"unbound parameter", QStringLiteral("INSERT INTO T (ID, NOME) VALUES (:ID, :NOME)"),
         [](db::Query &q) { q.param(QStringLiteral("ID")).setInteger(9); }, "Parameter 'NOME' has no value"},
        {"malformed SQL", QStringLiteral("INSERT INTO T (ID) VALUS (9)"), [](db::Query &) {}, "syntax error"},
        {"unknown column", QStringLiteral("INSERT INTO T (ID, NOPE) VALUES (9, 1)"), [](db::Query &) {},
         "no column named NOPE"},
        {"misspelt quoted column", QStringLiteral("UPDATE T SET NOME = 'x' WHERE \"NOMEX\" = 'um'"),
         [](db::Query &) {}, "no such column: NOMEX"},
        {"unterminated literal", QStringLiteral("INSERT INTO T (NOME) VALUES ('x)"), [](db::Query &) {},
         "Unterminated string literal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Query q(connection);
        q.setSql(c.sql);
        c.bind(q);
        try {
            q.execute();
            ADD_FAILURE() << "executed";
        } catch (const db::DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart))) << e.message().toStdString();
            // The error carries the statement as the caller wrote it, not a translated form.
            EXPECT_EQ(e.statement(), c.sql);
        }
    }
    db::Query q(connection);
    EXPECT_THROW(q.param(QStringLiteral("x")), db::DatabaseError);
    db::Param p(QStringLiteral("P"));
    // Types without a binding are refused, and the refusal leaves the parameter unbound.
    EXPECT_THROW(p.setValue(QVariant(true)), db::DatabaseError);
    EXPECT_THROW(p.setValue(QVariant(QPoint(1, 2))), db::DatabaseError);
    EXPECT_THROW(p.setValue(QVariant(QStringList{QStringLiteral("a")})), db::DatabaseError);
    EXPECT_FALSE(p.isBound());
    // The sum counts the rows named 'x', so 3/0 means that no insert was kept and no row was
    // renamed.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) || '/' || SUM(NOME = 'x') FROM T")),
              QStringList{QStringLiteral("3/0")});
}

TEST_F(QueryTest, NavigationAndTypedFieldReads)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("SELECT ID, NOME, VALOR, DIA FROM T ORDER BY ID"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldCount(), 4);
    // After opening, the first row is current and bof is already true.
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).fieldName(), QStringLiteral("ID"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("um"));
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR")).asFloat(), 1.5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).asDate(), QDate(2024, 3, 5));
    // As text a date reads day/month/year, unlike the year-first form in the database.
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).asString(), QStringLiteral("05/03/2024"));
    EXPECT_THROW(q.fieldByName(QStringLiteral("NOPE")), db::DatabaseError);
    EXPECT_EQ(q.findField(QStringLiteral("NOPE")), nullptr);

    q.next();
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("VALOR")).isNull());
    // A null number reads as 0.0, so only isNull() or an invalid value() tells it from a real
    // zero.
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR")).asFloat(), 0.0);
    EXPECT_FALSE(q.fieldByName(QStringLiteral("DIA")).asDateTime().isValid());
    EXPECT_FALSE(q.fieldByName(QStringLiteral("VALOR")).value().isValid());

    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).asDateTime(), QDateTime(QDate(2024, 3, 6), QTime(10, 30)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    EXPECT_FALSE(q.eof());
    q.next(); // past the last row: eof, and the last row stays current
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    q.prior();
    // Row numbers start at 0. Stepping back from eof lands on row 1, the one before the last,
    // because the last row (2) had stayed current.
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_FALSE(q.eof());
    q.last();
    EXPECT_EQ(q.recNo(), 2);
    q.moveTo(0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    q.first();
    q.prior();
    EXPECT_TRUE(q.bof());

    q.setSql(QStringLiteral("SELECT ID FROM T WHERE ID < 0"));
    q.open();
    // An empty result is at both ends at once, yet its fields still exist and read as null.
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.field(0).isNull());
    q.close();
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(q.fieldCount(), 0);
}

TEST_F(QueryTest, SqlLinesAreFoundInsertedAndRemoved)
{
    db::Query q(connection);
    q.setSqlLines({QStringLiteral("SELECT * FROM ("), QStringLiteral("SELECT ID, NOME FROM T"), QStringLiteral(")"),
                   QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */")});
    const int where = q.lastLineContaining(QStringLiteral("/* Clausula WHERE */"));
    const int order = q.lastLineContaining(QStringLiteral("/* Clausula ORDER BY */"));
    EXPECT_EQ(where, 3);
    EXPECT_EQ(order, 4);
    EXPECT_EQ(q.lastLineContaining(QStringLiteral("nothing")), -1);
    // Here where is 3 and order is 4, so one line goes. Putting the marker back and adding the
    // condition and the ORDER BY turns the five original lines into seven.
    q.removeLines(where, order - where);
    q.insertLine(where, QStringLiteral("/* Clausula WHERE */"));
    q.insertLine(where + 1, QStringLiteral("WHERE Upper(\"NOME\") LIKE :P"));
    q.appendLine(QStringLiteral("ORDER BY \"ID\" DESC"));
    EXPECT_EQ(q.sqlLines().size(), 7);
    // The parameter appears only once the inserted line names it. '%S' matches the upper-cased
    // names ending in S, DOIS and TRES, and the descending order puts 3 first.
    q.param(QStringLiteral("P")).setString(QStringLiteral("%S"));
    q.open();
    EXPECT_EQ(dbtest::rowsOf(q), (QStringList{QStringLiteral("3|tres"), QStringLiteral("2|dois")}));
}

TEST_F(QueryTest, TheSameTextRunsOnTheStatementPreparedBefore)
{
    // Taken as a starting point, so statements prepared earlier do not affect the count.
    const int before = connection.statementCache().prepareCount();
    for (int id = 1; id <= 3; ++id) {
        // A new query object each time shows that the prepared statement is kept by the connection
        // and not by the query. Only the bound value differs between rounds.
        db::Query q(connection);
        q.setSql(QStringLiteral("SELECT NOME FROM T WHERE ID = :ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.open();
        EXPECT_EQ(q.recordCount(), 1);
    }
    EXPECT_EQ(connection.statementCache().prepareCount(), before + 1);
    connection.close();
    // Closing the connection drops its prepared statements, and a query on it then fails instead
    // of reopening it.
    EXPECT_EQ(connection.statementCache().size(), 0);
    db::Query q(connection);
    q.setSql(QStringLiteral("SELECT 1 FROM T"));
    EXPECT_THROW(q.open(), db::DatabaseError);
}

TEST_F(QueryTest, ARowThatFailsToBeReadFailsTheWholeReading)
{
    // The first rows read well; the third raises. A reading that kept the first two would
    // show part of the answer as if it were all of it.
    db::Query q(connection);
    q.setSql(QStringLiteral("SELECT ID, TO_NUMBER(CASE WHEN ID = 3 THEN 'x' ELSE '1' END) N "
                            "FROM T"));
    try {
        q.open();
        // FAIL leaves the test at once, unlike ADD_FAILURE in the loops above; the checks below
        // assume the opening failed.
        FAIL() << "opened with " << q.recordCount() << " rows";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("TO_NUMBER: invalid number 'x'")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(q.isOpen());

    // Read again without the failing row: the statement was left ready for it.
    q.setSql(QStringLiteral("SELECT ID, NOME, VALOR, FOTO FROM T WHERE ID < 3 ORDER BY ID"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("um"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR")).asFloat(), 1.5);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("FOTO")).isNull());
}
