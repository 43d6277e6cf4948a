/*
 * Runs SQL carrying Oracle's (+) outer-join marks through the query layer against a small database
 * and compares the rows; misplaced marks must instead raise an error whose text says what is
 * wrong. Both tests are tables of cases walked by one loop, so a new situation is a new table row,
 * not new code. The cases of one test share the fixture's connection, which works because they
 * only read.
 */
#include "db/errors.h"
#include "db/query.h"

#include "dbfixture.h"

#include <gtest/gtest.h>

// The fixture: carcasses (REG) 100 and 101 of lot 1, 102 of lot 2; 100 has D.I.A.
// 500, 102 has 501, 101 none; lot 1 goes to destination 10 (UE), lot 2 to none;
// lot 1 has weighings for sides 1 (120) and 2 (130).
class OuterJoinTest : public ::testing::Test
{
protected:
    dbtest::PlantFixture plant;
};

// An unmarked condition is applied after the join and a marked one is part of it. With D.NUMERO =
// 'D500' unmarked only 100 survives; marked, all three carcasses stay and 102 merely loses its
// D501.
TEST_F(OuterJoinTest, MarkedConditionsJoinOuterAndUnmarkedOnesStillFilter)
{
    struct Case
    {
        const char *name;
        const char *sql;
        // Columns are joined by '|' and a null reads <null>. The comparison includes row order, so
        // a query that returns several rows needs an ORDER BY.
        QStringList rows;
    };
    // In the weighing case DECODE picks side 1 for 100 (SEXO 'F', weight 120) and side 2 for 101
    // (130), while 102's lot has no weighing and gives null. 102 has a null SEXO, which is why
    // neither UNION ALL branch returns it but the OR group does.
    const Case cases[] = {
        {"mark on the right", "SELECT R.ID, D.NUMERO FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID (+) ORDER BY R.ID",
         {"100|D500", "101|<null>", "102|D501"}},
        {"mark on the left, outer table listed first",
         "SELECT R.ID, D.NUMERO FROM KORVA_PEC.DIA D, KORVA_PEC.REG R WHERE D.ID(+) = R.ID_DIA ORDER BY R.ID",
         {"100|D500", "101|<null>", "102|D501"}},
        {"unmarked condition on the outer table filters",
         "SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+) AND D.NUMERO = 'D500'",
         {"100"}},
        {"marked constant condition only limits the join",
         "SELECT R.ID, D.NUMERO FROM KORVA_PEC.REG R, KORVA_PEC.DIA D "
         "WHERE R.ID_DIA = D.ID(+) AND D.NUMERO(+) = 'D500' ORDER BY R.ID",
         {"100|D500", "101|<null>", "102|<null>"}},
        {"inner join before the outer one",
         "SELECT R.ID, DS.SIGLA FROM KORVA_PEC.REG R, KORVA_PEC.LOTE L, KORVA_PEC.DEST DS "
         "WHERE R.ID_LOTE = L.ID AND L.DESTINO = DS.ID(+) ORDER BY R.ID",
         {"100|UE", "101|UE", "102|<null>"}},
        {"outer table joined to two others, listed first",
         "SELECT R.ID, P.PESO FROM KORVA_PEC.PESAGEM P, KORVA_PEC.REG R, KORVA_PEC.LOTE L "
         "WHERE R.ID_LOTE = L.ID AND P.ID_LOTE(+) = L.ID AND P.LADO(+) = DECODE(R.SEXO, 'F', 1, 2) ORDER BY R.ID",
         {"100|120", "101|130", "102|<null>"}},
        {"chain of outer joins listed backwards",
         "SELECT R.ID, DS.SIGLA FROM KORVA_PEC.DEST DS, KORVA_PEC.LOTE L, KORVA_PEC.REG R "
         "WHERE R.ID_LOTE = L.ID(+) AND L.DESTINO = DS.ID(+) ORDER BY R.ID",
         {"100|UE", "101|UE", "102|<null>"}},
        {"inside UNION ALL branches of a nested select",
         "SELECT * FROM (SELECT R.ID, D.NUMERO FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+) AND R.SEXO = 'F' "
         "UNION ALL SELECT R.ID, D.NUMERO FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.SEXO = 'M' AND R.ID_DIA = D.ID(+)) T "
         "ORDER BY 1",
         {"100|D500", "101|<null>"}},
        {"inside an IN subquery",
         "SELECT L.SEQ FROM KORVA_PEC.LOTE L WHERE L.ID IN "
         "(SELECT R.ID_LOTE FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+) AND D.NUMERO IS NULL)",
         {"7"}},
        {"the mark is the only condition", "SELECT COUNT(*) FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+)",
         {"3"}},
        {"an OR group beside the marks",
         "SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+) AND (R.SEXO = 'F' OR R.SEXO IS NULL) "
         "ORDER BY R.ID",
         {"100", "102"}},
        {"marked condition in parentheses with a function",
         "SELECT R.ID, D.NUMERO FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE (NVL(R.ID_DIA, 0) = D.ID(+)) "
         "GROUP BY R.ID, D.NUMERO ORDER BY R.ID",
         {"100|D500", "101|<null>", "102|D501"}},
        {"unaliased tables qualified by name",
         "SELECT REG.ID, DIA.NUMERO FROM KORVA_PEC.REG, KORVA_PEC.DIA WHERE REG.ID_DIA = DIA.ID(+) AND REG.ID = 101",
         {"101|<null>"}},
        {"columns concatenated across the outer join",
         "SELECT R.ID || '-' || D.NUMERO FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+) ORDER BY R.ID",
         {"100-D500", "101-", "102-D501"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Catching inside the loop records an error against its own case and lets the remaining
        // ones run; the trace above supplies the case's name.
        try {
            EXPECT_EQ(dbtest::select(plant.connection, QString::fromUtf8(c.sql)), c.rows);
        } catch (const db::DatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// A mark makes its table wait for the table on the other side. In the circle case D could start
// the FROM, but R waits for L and L for R; with R and L alone, both marked, there is no table to
// start from, hence the other message.
TEST_F(OuterJoinTest, MarksWithoutAnOracleMeaningHereFailByName)
{
    struct Case
    {
        const char *sql;
        // Only a fragment is compared, so the rest of the message may be reworded freely.
        const char *messagePart;
    };
    const Case cases[] = {
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = D.ID(+) OR R.ID = 1",
         "inside an OR"},
        // In parentheses the same condition once sent the adapter round in circles.
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE (R.ID_DIA = D.ID(+) OR R.ID = 1)",
         "inside an OR"},
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID > 0 AND ((R.ID_DIA = "
         "D.ID(+)) OR R.ID = 1)",
         "inside an OR"},
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA(+) = D.ID(+)",
         "more than one table"},
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = ID(+)",
         "unqualified column ID"},
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.DIA D WHERE R.ID_DIA = X.ID(+)",
         "names no table"},
        {"SELECT R.ID FROM KORVA_PEC.DIA D, KORVA_PEC.REG R, KORVA_PEC.LOTE L "
         "WHERE D.ID = R.ID_DIA(+) AND R.ID_LOTE = L.ID(+) AND L.ID = R.ID_LOTE(+)",
         "in a circle"},
        {"SELECT R.ID FROM KORVA_PEC.REG R, KORVA_PEC.LOTE L WHERE R.ID_LOTE = L.ID(+) AND L.ID = "
         "R.ID_LOTE(+)",
         "no table to join to"},
        {"SELECT R.ID FROM KORVA_PEC.REG R JOIN KORVA_PEC.DIA D ON 1 = 1 WHERE R.ID_DIA = D.ID(+)",
         "JOIN syntax"},
        {"SELECT D.ID(+) FROM KORVA_PEC.DIA D", "outside the WHERE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Each case gets its own query. The text is set outside the try because the error is
        // expected from open(); an exception from setSql would end the test instead of passing as
        // the expected one.
        db::Query q(plant.connection);
        q.setSql(QString::fromUtf8(c.sql));
        try {
            q.open();
            // Reached only if the statement opened, which means the mark was accepted. It is
            // recorded without leaving the loop.
            ADD_FAILURE() << "ran";
        } catch (const db::DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart))) << e.message().toStdString();
        }
    }
}
