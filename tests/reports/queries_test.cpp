// The report's queries and tally on a small plant, through the module's own session.
#include "plantfixture.h"
#include "qtprint.h"

#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "reports/r10data.h"
#include "reports/r10queries.h"
#include "tests/common/serverdriver.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace reports;

namespace {

class QueriesTest : public ::testing::Test
{
protected:
    R10Filtros filtros(int situacao = 2) const
    {
        R10Filtros f;
        f.idLinhaProducao = 10;
        f.dataAbate = QDate(2024, 5, 6);
        f.situacao = situacao;
        return f;
    }

    static QList<double> openings(db::Query &q)
    {
        QList<double> ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName("ID_HISTORICO_ABERTURA_CAMARA").asFloat();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    struct Item
    {
        QString seq;
        double pesoBanda;
        double pesoTotal;
        QString procedencia;
    };
    static QList<Item> items(db::Query &q)
    {
        QList<Item> rows;
        for (q.first(); !q.eof(); q.next()) {
            rows << Item{q.fieldByName("SEQUENCIA_ABATE").asString(), q.fieldByName("PESO_BANDA").asFloat(),
                         q.fieldByName("PESO_TOTAL").asFloat(), q.fieldByName("PROCEDENCIA").asString()};
        }
        return rows;
    }

    static double totalCount(db::Query &q)
    {
        double sum = 0;
        for (q.first(); !q.eof(); q.next())
            sum += q.fieldByName("QUANTIDADE").asFloat();
        return sum;
    }

    PlantFixture plant;
    R10Data data{*Global_Library->DBXConnection};
};

TEST_F(QueriesTest, ProductionLinesTheUserMayUse)
{
    data.OpenLinhaProducao();
    QStringList names;
    for (data.Q_LinhaProducao.first(); !data.Q_LinhaProducao.eof(); data.Q_LinhaProducao.next())
        names << data.Q_LinhaProducao.fieldByName("DESCRICAO").asString();
    EXPECT_EQ(names, QStringList({"Abate Auxiliar", "Linha Bovinos", "Linha Filial"}));
}

TEST_F(QueriesTest, EmissionDateSwitchPerCompany)
{
    EXPECT_TRUE(data.LerImprimiDataEmissao(1));
    EXPECT_FALSE(data.LerImprimiDataEmissao(2)); // no parameter row
    plant.exec("UPDATE KORVA_PEC.PARAMETROS SET DATA_EMISSAO_RELATORIO = NULL");
    EXPECT_FALSE(data.LerImprimiDataEmissao(1));
}

TEST_F(QueriesTest, OpeningsBySituationDropNullResults)
{
    struct Case
    {
        int situacao;
        QList<double> ids;
    };
    // Carcass 3 has no result: it never makes opening 1 appear on its own, and only
    // situation 2 shows it. Opening 3 is in a chamber that is not a cold chamber.
    const Case cases[] = {{0, {1, 2}}, {1, {1}}, {2, {1, 2}}};
    for (const Case &c : cases) {
        data.OpenRelatorio(filtros(c.situacao));
        EXPECT_EQ(openings(data.Q_Relatorio), c.ids) << "situation " << c.situacao;
    }
    data.OpenRelatorio(filtros(1));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("SITUACAO_FILTRO").asString(), QString("Não Conforme"));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("SIF").asString(),
              QString("Serviço de Inspeção Federal - 1234 - Fábrica Norte"));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("USUARIO").asString(), QString("TESTE"));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("DESCRICAO_LINHA").asString(), QString("Linha Bovinos"));
}

TEST_F(QueriesTest, LineWithoutSifTakesTheCompanys)
{
    plant.exec("UPDATE KORVA_PEC.HISTORICO_ABERTURA_CAMARA SET ID_LINHA_PRODUCAO = 12 WHERE ID_HISTORICO_ABERTURA_CAMARA = 2");
    R10Filtros f = filtros();
    f.idLinhaProducao = 12;
    data.OpenRelatorio(f);
    ASSERT_FALSE(data.Q_Relatorio.eof());
    EXPECT_EQ(data.Q_Relatorio.fieldByName("SIF").asString(),
              QString("Serviço de Inspeção Federal - 4321 - Campo Grande-MS"));
}

TEST_F(QueriesTest, HalfCarcassesCarryTheirOwnWeightsOnce)
{
    // Carcass 1 was read twice on side A and shares its lot with two other weighed
    // carcasses: it still prints its own side weight and total once. Carcass 3 has no
    // weighing and carcass 4's company no parameters: both are left out.
    data.OpenDetalhe(1, 100, filtros());
    const QList<Item> rows = items(data.Q_RelatorioItem);
    ASSERT_EQ(rows.size(), 4);
    const Item expected[] = {{"101-A", 120.5, 240, "UE"},
                             {"101-B", 119.5, 240, "UE"},
                             {"102-A", 1100.25, 1201.25, "MI"},
                             {"102-B", 101, 1201.25, "MI"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].seq, expected[i].seq);
        EXPECT_DOUBLE_EQ(rows[i].pesoBanda, expected[i].pesoBanda) << expected[i].seq.toStdString();
        EXPECT_DOUBLE_EQ(rows[i].pesoTotal, expected[i].pesoTotal) << expected[i].seq.toStdString();
        EXPECT_EQ(rows[i].procedencia, expected[i].procedencia);
    }
    // The totals join no weighings and no parameters: every distinct reading counts.
    EXPECT_EQ(totalCount(data.Q_Total), 8);
}

TEST_F(QueriesTest, ItemsAndTotalsFollowTheSituation)
{
    struct Case
    {
        int situacao;
        QStringList seqs;
        double total;
    };
    const Case cases[] = {{0, {"101-A", "101-B"}, 4}, {1, {"102-A", "102-B"}, 2}, {2, {"101-A", "101-B", "102-A", "102-B"}, 8}};
    for (const Case &c : cases) {
        data.OpenDetalhe(1, 100, filtros(c.situacao));
        QStringList seqs;
        for (const Item &item : items(data.Q_RelatorioItem))
            seqs << item.seq;
        EXPECT_EQ(seqs, c.seqs) << "situation " << c.situacao;
        EXPECT_EQ(totalCount(data.Q_Total), c.total) << "situation " << c.situacao;
    }
    // Another chamber's id leaves nothing of the opening.
    data.OpenDetalhe(1, 101, filtros());
    EXPECT_TRUE(data.Q_RelatorioItem.eof());
    EXPECT_EQ(totalCount(data.Q_Total), 0);
}

TEST_F(QueriesTest, HabilitationListDecidesOpeningsBySideA)
{
    ClearClausulaIn(ChaveProcedencia);
    AddClausulaIn(ChaveProcedencia, data::Variant::fromString("CHN"));
    R10Filtros f = filtros();
    f.filtrarProcedencia = 1;
    data.OpenRelatorio(f);
    EXPECT_TRUE(data.Q_Relatorio.eof()); // carcass 5 matches CHN only through its side B
    data.OpenDetalhe(2, 101, f);
    const QList<Item> rows = items(data.Q_RelatorioItem);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].seq, QString("202-B"));
    EXPECT_EQ(rows[0].procedencia, QString("CHN"));
}

TEST_F(QueriesTest, SwitchesAtZeroIgnoreStaleRows)
{
    struct Case
    {
        int chave;
        qint16 R10Filtros::*switchField;
    };
    const Case cases[] = {{ChaveCamara, &R10Filtros::filtrarCamara},
                          {ChaveLote, &R10Filtros::filtrarLote},
                          {ChaveIdade, &R10Filtros::filtrarIdade},
                          {ChaveProcedencia, &R10Filtros::filtrarProcedencia}};
    for (const Case &c : cases) {
        ClearClausulaIn(c.chave);
        AddClausulaIn(c.chave, c.chave == ChaveProcedencia ? data::Variant::fromString("XX") : data::Variant::fromInteger(999));
        R10Filtros f = filtros();
        data.OpenRelatorio(f);
        EXPECT_EQ(openings(data.Q_Relatorio), QList<double>({1, 2})) << "key " << c.chave;
        f.*c.switchField = 1;
        data.OpenRelatorio(f);
        EXPECT_TRUE(data.Q_Relatorio.eof()) << "key " << c.chave;
        ClearClausulaIn(c.chave);
    }
}

TEST_F(QueriesTest, ListsNarrowOpeningsAndItems)
{
    ClearClausulaIn(ChaveLote);
    AddClausulaIn(ChaveLote, data::Variant::fromInteger(2));
    R10Filtros f = filtros();
    f.filtrarLote = 1;
    data.OpenRelatorio(f);
    EXPECT_EQ(openings(data.Q_Relatorio), QList<double>({1, 2}));
    data.OpenDetalhe(1, 100, f);
    EXPECT_TRUE(data.Q_RelatorioItem.eof()); // carcass 3 of lot 2 has no weighing
    EXPECT_EQ(totalCount(data.Q_Total), 2);

    ClearClausulaIn(ChaveCamara);
    AddClausulaIn(ChaveCamara, data::Variant::fromInteger(2));
    f.filtrarCamara = 1;
    data.OpenRelatorio(f);
    EXPECT_EQ(openings(data.Q_Relatorio), QList<double>({2}));
}

TEST_F(QueriesTest, TallyCountsCutListsAndItemsOutsideTheItemList)
{
    data.CountAnomalias(filtros());
    data.OpenLegenda();
    QMap<double, double> legend;
    for (data.qLegendaAnomalias.first(); !data.qLegendaAnomalias.eof(); data.qLegendaAnomalias.next())
        legend[data.qLegendaAnomalias.fieldByName("CODIGO").asFloat()] = data.qLegendaAnomalias.fieldByName("QTDE").asFloat();
    // Carcass 2's list is cut at 40 characters: 1009 is lost and its first digit "1"
    // matches no reason. Carcass 4 is counted although its company has no parameters.
    QMap<double, double> expected{{101, 4}};
    for (int code = 1002; code <= 1008; ++code)
        expected[code] = 2;
    EXPECT_EQ(legend, expected);
    EXPECT_EQ(plant.countClausulaIn(ChaveContagemAnomalias), 2 * 9 + 2);

    // The tally is rebuilt, not added to.
    data.CountAnomalias(filtros(0));
    EXPECT_EQ(plant.countClausulaIn(ChaveContagemAnomalias), 2);
}

TEST_F(QueriesTest, LegendComparesCodesAsTextSoANonNumericItemMatchesNothing)
{
    // Oracle would convert every item to a number to compare it with the code, and a
    // non-numeric one would stop the summary with ORA-01722; as text it just matches
    // no reason.
    EXPECT_TRUE(
        sql::legendaAnomalias().contains(QStringLiteral("WHERE CL.CARACTER = TO_CHAR(MD.CODIGO)")));
    data.CountAnomalias(filtros(0));
    for (const char *item : {"", "10O2", "X", "1,5"})
        data.AddContagem(ChaveContagemAnomalias, QString::fromLatin1(item), 1);
    data.OpenLegenda();
    QMap<double, double> legend;
    for (data.qLegendaAnomalias.first(); !data.qLegendaAnomalias.eof();
         data.qLegendaAnomalias.next())
        legend[data.qLegendaAnomalias.fieldByName("CODIGO").asFloat()] =
            data.qLegendaAnomalias.fieldByName("QTDE").asFloat();
    EXPECT_EQ(legend, (QMap<double, double>{{101, 2}}));
}

TEST_F(QueriesTest, WeighingsJoinInnerSoNoTableIsOuterJoinedToTwo)
{
    // ORA-01417 before Oracle 12c; the rows are those of HalfCarcassesCarryTheirOwnWeightsOnce.
    const QString text = QString::fromUtf8(sql::RelatorioItem);
    EXPECT_EQ(text.count(QStringLiteral("AND CP.ID_LOTE_ABATE = L.ID_LOTE_ABATE")), 2);
    EXPECT_EQ(text.count(QStringLiteral("AND CP.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE")), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("CP.ID_LOTE_ABATE (+)")));
    EXPECT_FALSE(text.contains(QStringLiteral("CP.ID_REGISTRO_ABATE (+)")));
}

TEST_F(QueriesTest, PickerQueriesLeaveOutWhatTheMemoHolds)
{
    struct Case
    {
        QString sql;
        int chave;
        data::Variant held;
        QStringList expected;
    };
    const QDate day(2024, 5, 6);
    const Case cases[] = {
        {QString::fromUtf8(sql::PesquisaProcedencia), ChaveProcedencia, data::Variant::fromString("UE"), {"CHN", "MI"}},
        {sql::pesquisaLote(1, day), ChaveLote, data::Variant::fromInteger(1), {"2"}},
        {sql::pesquisaLote(1, day.addDays(1)), ChaveLote, data::Variant::fromInteger(1), {}},
        {sql::pesquisaCamara(1, day), ChavePesquisaCamara, data::Variant::fromInteger(1), {"2"}},
        {QString::fromUtf8(sql::PesquisaIdade), ChaveIdade, data::Variant::fromInteger(2), {"1"}},
    };
    // The date reaches the server as a DATE of its own, whatever the session's format.
    EXPECT_TRUE(sql::pesquisaLote(1, day).contains(
        QStringLiteral("and l.data = TO_DATE('06/05/2024','DD/MM/YYYY')")));
    EXPECT_TRUE(sql::pesquisaCamara(1, day).contains(
        QStringLiteral("AND H.DATA_ABATE = TO_DATE('06/05/2024','DD/MM/YYYY')")));
    for (const Case &c : cases) {
        ClearClausulaIn(c.chave);
        AddClausulaIn(c.chave, c.held);
        db::Query q(*Global_Library->DBXConnection);
        q.setSql(c.sql);
        q.open();
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.field(1).asString();
        EXPECT_EQ(values, c.expected) << c.sql.toStdString();
    }
}

TEST_F(QueriesTest, OnAServerTheSlaughterDateIsBoundAsTextTheQueryReadsAsADate)
{
    // A date value would reach Oracle as a time stamp with the client's time zone and
    // match no opening when the session's zone differs on that day.
    serverdriver::registerDrivers();
    for (const char *driver : {"QOCI", "QODBC"}) {
        SCOPED_TRACE(driver);
        serverdriver::recorder().reset();
        db::Connection server;
        server.setBackendDriver(QString::fromLatin1(driver));
        server.params().setValue(QStringLiteral("Database"), QStringLiteral("PLANTA"));
        server.open();
        R10Data onServer(server);
        onServer.OpenRelatorio(filtros());
        onServer.CountAnomalias(filtros());
        const QList<serverdriver::Execution> runs = serverdriver::recorder().executions;
        ASSERT_EQ(runs.size(), 2);
        for (const serverdriver::Execution &run : runs) {
            EXPECT_TRUE(run.prepared.contains(QStringLiteral("/*PRG#8431*/")));
            EXPECT_TRUE(run.prepared.contains(QStringLiteral("AND H.DATA_ABATE = TO_DATE(")));
            for (const QVariant &value : run.bound)
                EXPECT_NE(value.metaType().id(), QMetaType::QDate);
            EXPECT_TRUE(run.bound.contains(QVariant(QStringLiteral("06/05/2024"))));
        }
        if (QLatin1String(driver) == QLatin1String("QOCI")) {
            EXPECT_EQ(runs[0].prepared, QString::fromUtf8(sql::Relatorio));
            EXPECT_EQ(runs[1].prepared, QString::fromUtf8(sql::Anomalias));
        } else {
            EXPECT_TRUE(runs[0].prepared.contains(
                QStringLiteral("AND H.DATA_ABATE = TO_DATE(?,'DD/MM/YYYY')")));
        }
    }
    serverdriver::recorder().reset();
}

} // namespace
