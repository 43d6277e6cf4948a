#include "plantfixture.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// Two users filling the same key at the same time on the same database file.
TEST(ListTable, EachSessionSeesOnlyItsOwnRowsAcrossCommits)
{
    PlantFixture plant;
    RawSession first(plant.path(), kUser, kPassword);
    RawSession second(plant.path(), kUser, kPassword);
    for (RawSession *s : {&first, &second})
        s->exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));

    // Each statement commits on its own, as the module's do.
    first.exec(QStringLiteral("INSERT INTO temp.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'UE')"));
    second.exec(QStringLiteral("INSERT INTO temp.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'CHN')"));
    first.exec(QStringLiteral("INSERT INTO temp.CLAUSULA_IN (CHAVE, NUMERO) VALUES (4, 7)"));
    second.exec(QStringLiteral("DELETE FROM temp.CLAUSULA_IN WHERE CHAVE = 4"));

    const QString key3 = QStringLiteral(
        "SELECT GROUP_CONCAT(CARACTER) FROM temp.CLAUSULA_IN WHERE CHAVE = 3");
    EXPECT_EQ(first.scalar(key3).toString(), QStringLiteral("UE"));
    EXPECT_EQ(second.scalar(key3).toString(), QStringLiteral("CHN"));
    EXPECT_EQ(first.scalar(QStringLiteral("SELECT NUMERO FROM temp.CLAUSULA_IN WHERE CHAVE = 4")).toInt(), 7);

    // The lists join the plant's tables as the report's subqueries do.
    EXPECT_EQ(first.scalar(QStringLiteral(
                  "SELECT GROUP_CONCAT(SIGLA) FROM KORVA_PEC.DESTINO_ABATE WHERE SIGLA IN "
                  "(SELECT CARACTER FROM temp.CLAUSULA_IN WHERE CHAVE = 3)")).toString(),
              QStringLiteral("UE"));

    // A new session starts with an empty list.
    RawSession third(plant.path(), kUser, kPassword);
    third.exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));
    EXPECT_EQ(third.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.CLAUSULA_IN")).toInt(), 0);
}

} // namespace
