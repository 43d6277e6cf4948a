/*
 * Calls the plant's stored programs as SQL functions and compares their results with values worked
 * out from the fixture's rows. A session with the role already enabled is ready before each test.
 * The first tests cover single results, the session's company and date format, and bad arguments.
 * The later ones call the programs for many rows, change the tables through the builder's separate
 * connection, and check that the next statement shows the change.
 */
#include "plantfixture.h"

#include <gtest/gtest.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

class StoredPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Logs in anew for each test, so a company or date format set by one test is gone in the
        // next.
        m_session = std::make_unique<RawSession>(m_plant.path(), kUser, kPassword);
        // Without the role the programs answer with an error, so each test needs this first.
        m_session->exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));
    }
    PlantFixture m_plant;
    // Declared after the plant so that it is destroyed first, closing the session before the
    // temporary files are removed.
    std::unique_ptr<RawSession> m_session;
};

struct Case
{
    const char *sql;
    QVariant expected; // null QVariant: SQL NULL
};

// For carcass 101 at PH the times give 102 (B), 101 (A), 103 (whole) and 102 (B). Side A keeps
// 101,103, a fourth argument of 1 drops the repeated 102, and a third argument of 2 keeps only the
// reason with id 2, whose code is 102. For destinations, reason 103 rules out nothing, so side B
// loses only UE.
TEST_F(StoredPrograms, ComputeTheirDocumentedResultsFromTheTables)
{
    const QVariant null;
    const Case cases[] = {
        {"SELECT USER()", QStringLiteral("ANA")},
        {"SELECT \"KORVA.PERMISSAO_EMPRESA\"(1)", 1},
        {"SELECT \"KORVA.PERMISSAO_EMPRESA\"(1.0)", 1},
        {"SELECT \"KORVA.PERMISSAO_EMPRESA\"(2)", 0},
        {"SELECT \"KORVA.PERMISSAO_EMPRESA\"(NULL)", 0},
        // Destinations: all active 'P' ones in priority order, the traceable UE only with a D.I.A.
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(100)", QStringLiteral("UE/CHN/MI")},
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(102)", QStringLiteral("CHN/MI")},
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(103)", null}, // rendering
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(999)", null},
        // 101: side A has reason 101 (takes UE, CHN), side B reason 102 (takes UE).
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(101)", QStringLiteral("MI")},
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(101, 'AB')", QStringLiteral("MI")},
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(101, 'A')", QStringLiteral("MI")},
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(101, 'B')", QStringLiteral("CHN/MI")},
        {"SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(100, 'B')", QStringLiteral("UE/CHN/MI")},
        // Anomalies at a control point, in recording order, side plus whole carcass.
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(101, 'PH', 0, 0, 'AB')",
         QStringLiteral("102,101,103,102")},
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(101, 'PH', 0, 0, 'A')",
         QStringLiteral("101,103")},
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(101, 'PH', 0, 0, 'B')",
         QStringLiteral("102,103,102")},
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(101, 'PH', 0, 1, 'AB')",
         QStringLiteral("102,101,103")},
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(101, 'PH', 2, 0, 'AB')",
         QStringLiteral("102,102")},
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(101, 'toi', 0, 0, 'AB')",
         QStringLiteral("103")},
        {"SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(100, 'PH', 0, 0, 'AB')", null},
        {"SELECT \"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE\"(10)", QStringLiteral("JOSÉ DA SILVA")},
        {"SELECT \"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE\"(10)", QStringLiteral("FAZENDA BOA VISTA")},
        {"SELECT \"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE\"(11)", null},  // order without owner
        {"SELECT \"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE\"(12)", null}, // lot without order
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QVariant value = m_session->scalar(QString::fromUtf8(c.sql));
        // Nullness is compared on its own because a null QVariant and an empty string both turn
        // into empty text.
        EXPECT_EQ(value.isNull(), c.expected.isNull());
        if (!c.expected.isNull()) {
            EXPECT_EQ(value.toString(), c.expected.toString());
        }
    }
}

TEST_F(StoredPrograms, CompanyIsPerSessionAndNullUntilSet)
{
    const QString get = QStringLiteral("SELECT \"KORVA.PKG_KORVA.GET_EMPRESA\"()");
    EXPECT_TRUE(m_session->scalar(get).isNull());
    // The company arrives as a floating-point number and must be kept as the integer 12, which the
    // typed comparison below checks.
    m_session->exec(QStringLiteral("SELECT \"KORVA.PKG_KORVA.SET_EMPRESA\"(12.0)"));
    EXPECT_EQ(m_session->scalar(get), QVariant(qint64(12)));
    EXPECT_EQ(m_session->session().company(), QVariant(qint64(12)));

    // A second login on the same files sets its own company. Reading the first one again
    // afterwards shows that neither overwrites the other.
    RawSession other(m_plant.path(), kUser, kPassword);
    other.exec(QStringLiteral("SELECT SET_ROLE('KORVA_USER', '%1')").arg(kRolePassword));
    other.exec(QStringLiteral("SELECT \"KORVA.PKG_KORVA.SET_EMPRESA\"(5)"));
    EXPECT_EQ(m_session->scalar(get), QVariant(qint64(12)));
    EXPECT_EQ(other.scalar(get), QVariant(qint64(5)));

    // Text that is not a number is an error and is not taken as zero or null.
    EXPECT_NE(m_session->errorOf(QStringLiteral("SELECT \"KORVA.PKG_KORVA.SET_EMPRESA\"('x')")),
              QString());
}

TEST_F(StoredPrograms, NlsParametersSwitchTheSessionToDayMonthYear)
{
    const QString format = QStringLiteral(
        "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'");
    // The starting value is checked too, so the test shows a real switch and not a format that was
    // there from the beginning.
    EXPECT_EQ(m_session->scalar(format).toString(), QStringLiteral("DD-MON-RR"));
    m_session->exec(QStringLiteral("SELECT \"KORVA.SET_NLS_PARAMETERS\"()"));
    EXPECT_EQ(m_session->scalar(format).toString(), QStringLiteral("DD/MM/YYYY"));
}

TEST_F(StoredPrograms, RejectAnUnknownSide)
{
    EXPECT_NE(m_session->errorOf(QStringLiteral(
                  "SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(100, 'C')")),
              QString());
    // Carcass 100 has no anomalies at PH, and a valid side would simply give null. The error must
    // therefore come from the side argument, even when there is nothing to list.
    EXPECT_NE(m_session->errorOf(QStringLiteral(
                  "SELECT \"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(100, 'PH', 0, 0, 'X')")),
              QString());
}

TEST_F(StoredPrograms, RunOncePerRowOfAQuery)
{
    // The report calls them inside its queries; the prepared statements are reused row by row.
    const QVariant joined = m_session->scalar(QStringLiteral(
        "SELECT GROUP_CONCAT(R.ID_REGISTRO_ABATE || '=' || "
        "COALESCE(\"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(R.ID_REGISTRO_ABATE, 'A'), '-'), ';') "
        "FROM (SELECT ID_REGISTRO_ABATE FROM KORVA_PEC.REGISTRO_ABATE ORDER BY 1) R"));
    // The dash stands for null. Without COALESCE the joined text for 103 would be null and
    // GROUP_CONCAT would leave the carcass out unnoticed.
    EXPECT_EQ(joined.toString(), QStringLiteral("100=UE/CHN/MI;101=MI;102=CHN/MI;103=-"));
}

TEST_F(StoredPrograms, RowsOfAQueryFollowEveryCommittedChange)
{
    // Within one statement a carcass's results are reused; a change committed before the
    // next statement (by another connection here, as the plant's own systems do) must show.
    const QString destinations =
        QStringLiteral("SELECT GROUP_CONCAT(R.ID_REGISTRO_ABATE || '=' || "
                       "COALESCE(\"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(R.ID_REGISTRO_"
                       "ABATE), '-'), ';') "
                       "FROM (SELECT R.ID_REGISTRO_ABATE FROM KORVA_PEC.REGISTRO_ABATE R, "
                       "(SELECT 1 N UNION ALL SELECT 2) S ORDER BY S.N, R.ID_REGISTRO_ABATE) R");
    // Joining with a two-row table lists carcasses 100 to 103 and then the same four again, so
    // each call is repeated within one statement and any reused result is compared with the first.
    const QString anomalies = QStringLiteral(
        "SELECT "
        "GROUP_CONCAT(COALESCE(\"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\""
        "(R.ID_REGISTRO_ABATE, 'PH', 0, 0, 'A'), '-'), ';') "
        "FROM (SELECT R.ID_REGISTRO_ABATE FROM KORVA_PEC.REGISTRO_ABATE R, "
        "(SELECT 1 N UNION ALL SELECT 2) S ORDER BY S.N, R.ID_REGISTRO_ABATE) R");
    // One change and what the session must read after it. The changes add up, so each expected
    // text also reflects the steps before it.
    struct Step
    {
        const char *change;       // committed by another connection; null: none
        const char *destinations; // of carcasses 100 to 103, read twice in the statement
        const char *anomalies;
    };
    // In the third step RUS, with priority 5, takes its place before MI at 9. In the last step 103
    // has a D.I.A., an ordinary type and no anomalies, so it gets UE as well: UE/RUS/MI.
    const Step steps[] = {
        {nullptr, "100=UE/CHN/MI;101=MI;102=CHN/MI;103=-;100=UE/CHN/MI;101=MI;102=CHN/MI;103=-",
         "-;101,103;-;-;-;101,103;-;-"},
        // A reason taking UE away from 100's whole carcass.
        {"INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
         "ID_PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, BANDA, DATA_HORA) "
         "VALUES (6, 100, 1, 2, NULL, '2024-05-07 07:00:00')",
         "100=CHN/MI;101=MI;102=CHN/MI;103=-;100=CHN/MI;101=MI;102=CHN/MI;103=-",
         "102;101,103;-;-;102;101,103;-;-"},
        // The destinations themselves: CHN no longer active, RUS active again.
        {"UPDATE KORVA_PEC.DESTINO_ABATE SET ATIVO = CASE SIGLA WHEN 'CHN' THEN 0 ELSE 1 END "
         "WHERE SIGLA IN ('CHN', 'RUS')",
         "100=RUS/MI;101=RUS/MI;102=RUS/MI;103=-;100=RUS/MI;101=RUS/MI;102=RUS/MI;103=-",
         "102;101,103;-;-;102;101,103;-;-"},
        // 103 is no longer a rendering carcass.
        {"UPDATE KORVA_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = 1 WHERE ID_REGISTRO_ABATE = 103",
         "100=RUS/MI;101=RUS/MI;102=RUS/MI;103=UE/RUS/MI;100=RUS/MI;101=RUS/MI;102=RUS/MI;103=UE/"
         "RUS/MI",
         "102;101,103;-;-;102;101,103;-;-"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.change ? step.change : "before any change");
        // The builder has its own connection, so the session isn't told of the change and has to
        // notice it in the files.
        if (step.change)
            m_plant.builder().exec(QString::fromUtf8(step.change));
        EXPECT_EQ(m_session->scalar(destinations).toString().toStdString(), step.destinations);
        EXPECT_EQ(m_session->scalar(anomalies).toString().toStdString(), step.anomalies);
    }
}

TEST_F(StoredPrograms, ATransactionSeesWhatItsStatementsSaw)
{
    // Inside a read transaction the file cannot change under the session; after it ends,
    // what another connection committed meanwhile shows.
    const QString destination = QStringLiteral(
        "SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(ID_REGISTRO_ABATE) "
        "FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 102");
    // BEGIN by itself reads nothing. SQLite takes its view of the file at the first SELECT that
    // follows.
    m_session->exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(m_session->scalar(destination).toString(), QStringLiteral("CHN/MI"));
    // The repeated read inside the same transaction must agree with the first.
    EXPECT_EQ(m_session->scalar(destination).toString(), QStringLiteral("CHN/MI"));
    // The update comes after this COMMIT, so it falls between two transactions and not inside one.
    m_session->exec(QStringLiteral("COMMIT"));
    m_plant.builder().exec(QStringLiteral("UPDATE KORVA_PEC.DESTINO_ABATE SET PRIORIDADE = 10 "
                                          "WHERE SIGLA = 'CHN'"));
    m_session->exec(QStringLiteral("BEGIN"));
    // CHN moves from priority 2 to 10, behind MI at 9, so the order turns round. UE is missing
    // both times because carcass 102 has no D.I.A.
    EXPECT_EQ(m_session->scalar(destination).toString(), QStringLiteral("MI/CHN"));
    m_session->exec(QStringLiteral("COMMIT"));
}

} // namespace
