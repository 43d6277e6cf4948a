// The report's queries and tally on a small plant, through the module's own session.
#include "plantfixture.h"
#include "qtprint.h"

#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "reports/r10data.h"
#include "reports/r10pdfrun.h"
#include "reports/r10queries.h"
#include "reports/r10selection.h"
#include "tests/common/serverdriver.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace reports;

namespace {

// Shared ground for the tests that need a database. Google Test builds a new object for each test,
// so each starts from a freshly loaded plant and may update rows or fill filter lists without
// affecting the next. The helpers turn open queries into plain lists and sums that can be compared
// with expected values.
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

    // Sorts the ids, so a comparison checks which openings came back and not the order in which
    // the report lists them.
    static QList<double> openings(db::Query &q)
    {
        QList<double> ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName("ID_HISTORICO_ABERTURA_CAMARA").asFloat();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // One printed line of the detail, that is one side of a carcass: seq joins the slaughter
    // sequence and the side, as in "101-A".
    struct Item
    {
        QString seq;
        QVariant pesoBanda; ///< null: blank on the page
        QVariant pesoTotal;
        QString procedencia;
        QString status;
    };
    // Keeps a null weight as a null QVariant, so that a blank can be told from a weight of 0.
    static QVariant weight(const db::Field &field)
    {
        return field.isNull() ? QVariant() : QVariant(field.asFloat());
    }
    // Keeps the query's own order, unlike openings, because the tests compare rows by position.
    static QList<Item> items(db::Query &q)
    {
        QList<Item> rows;
        for (q.first(); !q.eof(); q.next()) {
            rows << Item{q.fieldByName("SEQUENCIA_ABATE").asString(),
                         weight(q.fieldByName("PESO_BANDA")), weight(q.fieldByName("PESO_TOTAL")),
                         q.fieldByName("PROCEDENCIA").asString(),
                         q.fieldByName("STATUS").asString()};
        }
        return rows;
    }

    // Adds QUANTIDADE over all rows, however many the totals query returns; no rows give 0.
    static double totalCount(db::Query &q)
    {
        double sum = 0;
        for (q.first(); !q.eof(); q.next())
            sum += q.fieldByName("QUANTIDADE").asFloat();
        return sum;
    }

    // Must stay declared before data, whose initialiser dereferences the Global_Library that the
    // fixture's constructor sets. Destruction runs in reverse, so data is gone before the
    // connection it refers to.
    PlantFixture plant;
    R10Data data{*Global_Library->DBXConnection};
};

TEST_F(QueriesTest, ARequestsImpossibleValuesAreRefusedBeforeTheDatabaseIsRead)
{
    // With the connection closed, any read would fail as a database error instead.
    Global_Library->DBXConnection->close();
    struct Case
    {
        const char *name;
        R10PdfRequest request;
        const char *messagePart;
    };
    // February 2024 ends on the 29th, so the text has the right form but names no real day. The
    // other request uses situation 3, one past the 0 to 2 that the queries are tested with.
    R10PdfRequest date;
    date.data = QStringLiteral("31/02/2024");
    R10PdfRequest situation;
    situation.situacao = 3;
    for (const Case &c : {Case{"an impossible date", date, "data válida"},
                          Case{"a fourth situation", situation, "situação"}}) {
        SCOPED_TRACE(c.name);
        try {
            selectionFromRequest(data, c.request);
            // Reached only if no exception was thrown, which would mean the bad value got through.
            ADD_FAILURE() << "accepted";
        } catch (const common::Failure &e) {
            // The kind is what tells a refused request from a failure of another sort, such as one
            // raised by the closed connection.
            EXPECT_EQ(e.kind(), common::FailureKind::BadRequest);
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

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
    // There is no WHERE, so every parameter row becomes NULL. Company 1 answered true just above
    // and must now answer false, which shows both that NULL counts as off and that the value is
    // read again on each call.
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
    // Opening 2 holds only carcass 5, an 'EX', and so is missing from situation 1; opening 1 holds
    // 'EX' and 'NC' carcasses and appears in all three. Opening 3 contains carcass 1, an 'EX', yet
    // its chamber of type 'T' keeps it out.
    for (const Case &c : cases) {
        data.OpenRelatorio(filtros(c.situacao));
        EXPECT_EQ(openings(data.Q_Relatorio), c.ids) << "situation " << c.situacao;
    }
    // Situation 1 leaves opening 1 as the single row, so the fields below can be read without
    // moving through the query. The SIF text takes 1234 and Fábrica Norte from the line itself,
    // not the company's 4321.
    data.OpenRelatorio(filtros(1));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("SITUACAO_FILTRO").asString(), QString("Não Conforme"));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("SIF").asString(),
              QString("Serviço de Inspeção Federal - 1234 - Fábrica Norte"));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("USUARIO").asString(), QString("TESTE"));
    EXPECT_EQ(data.Q_Relatorio.fieldByName("DESCRICAO_LINHA").asString(), QString("Linha Bovinos"));
}

TEST_F(QueriesTest, LineWithoutSifTakesTheCompanys)
{
    plant.exec("UPDATE KORVA_PEC.HISTORICO_ABERTURA_CAMARA SET ID_LINHA_PRODUCAO = 12 WHERE "
               "ID_HISTORICO_ABERTURA_CAMARA = 2");
    R10Filtros f = filtros();
    f.idLinhaProducao = 12;
    data.OpenRelatorio(f);
    ASSERT_FALSE(data.Q_Relatorio.eof());
    EXPECT_EQ(data.Q_Relatorio.fieldByName("SIF").asString(),
              QString("Serviço de Inspeção Federal - 4321 - Campo Grande-MS"));
}

TEST_F(QueriesTest, EveryHalfCarcassReadIsListedWithItsOwnWeightsOnce)
{
    // Carcass 1 was read twice on side A and shares its lot with two other weighed
    // carcasses: it still prints its own side weight and total once. Carcass 3 has no
    // weighing row: listed, with blank weights. Carcass 4's company has no parameter
    // row: listed, its destinations read for both sides together.
    data.OpenDetalhe(1, 100, filtros());
    const QList<Item> rows = items(data.Q_RelatorioItem);
    const QVariant blank;
    // Opening 1 has nine reads, of which items 1 and 3 are the same side of carcass 1, leaving
    // eight rows. The total is the sum of both sides, as in 1100.25 + 101 = 1201.25 for carcass 2.
    // Carcasses with no pH destination show MI, their lot's destination. The status is left out of
    // this table and is not compared in the loop; only carcass 4's is checked further down.
    const Item expected[] = {
        {"101-A", 120.5, 240.0, "UE", {}},     {"101-B", 119.5, 240.0, "UE", {}},
        {"102-A", 1100.25, 1201.25, "MI", {}}, {"102-B", 101.0, 1201.25, "MI", {}},
        {"103-A", 130.0, 261.0, "MI", {}},     {"103-B", 131.0, 261.0, "MI", {}},
        {"201-A", blank, blank, "MI", {}},     {"201-B", blank, blank, "MI", {}}};
    // Has to stop the test on a mismatch, because the loop indexes expected by the number of rows
    // found.
    ASSERT_EQ(rows.size(), int(std::size(expected)));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].seq.toStdString());
        EXPECT_EQ(rows[i].seq, expected[i].seq);
        EXPECT_EQ(rows[i].pesoBanda.isNull(), expected[i].pesoBanda.isNull());
        EXPECT_EQ(rows[i].pesoTotal.isNull(), expected[i].pesoTotal.isNull());
        EXPECT_DOUBLE_EQ(rows[i].pesoBanda.toDouble(), expected[i].pesoBanda.toDouble());
        EXPECT_DOUBLE_EQ(rows[i].pesoTotal.toDouble(), expected[i].pesoTotal.toDouble());
        EXPECT_EQ(rows[i].procedencia, expected[i].procedencia);
    }
    // Without parameters the company disqualifies both sides together, as the tally reads it.
    db::Query ab(*Global_Library->DBXConnection);
    // Asks the package directly for carcass 4 with both sides, 'AB', and compares the answer with
    // rows 4 and 5, which are 103-A and 103-B.
    ab.setSql("SELECT KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(4, 'AB') S FROM DUAL");
    ab.open();
    EXPECT_EQ(rows[4].status, ab.fieldByName("S").asString());
    EXPECT_EQ(rows[5].status, ab.fieldByName("S").asString());
    // The rows listed are the half carcasses the totals count.
    EXPECT_EQ(totalCount(data.Q_Total), rows.size());
}

TEST_F(QueriesTest, ASideWithoutItsWeighingRowIsListedBlank)
{
    // Side B of carcass 1 was never weighed (its weighing row carries side A only).
    plant.exec("UPDATE KORVA_PEC.CARCACA_PESAGEM SET CARCACA2 = NULL, PESO2 = NULL WHERE "
               "ID_REGISTRO_ABATE = 1");
    // Situation 0 keeps carcasses 1 and 4 of this opening, which makes four rows; only the first
    // two are looked at closely.
    data.OpenDetalhe(1, 100, filtros(0));
    const QList<Item> rows = items(data.Q_RelatorioItem);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].seq, QString("101-A"));
    EXPECT_DOUBLE_EQ(rows[0].pesoBanda.toDouble(), 120.5);
    // The missing side adds nothing to side A's total, which stays at 120.5 and does not turn
    // blank. Side B, having no weight of its own, shows no total either, but is still counted as a
    // half carcass.
    EXPECT_DOUBLE_EQ(rows[0].pesoTotal.toDouble(), 120.5);
    EXPECT_EQ(rows[1].seq, QString("101-B"));
    EXPECT_TRUE(rows[1].pesoBanda.isNull());
    EXPECT_TRUE(rows[1].pesoTotal.isNull());
    EXPECT_EQ(totalCount(data.Q_Total), rows.size());
}

TEST_F(QueriesTest, ItemsAndTotalsFollowTheSituation)
{
    struct Case
    {
        int situacao;
        QStringList seqs;
        double total;
    };
    // Each carcass gives two rows: 1 and 4 are 'EX', 2 is 'NC', and situation 2 adds carcass 3, so
    // the totals are 4, 2 and 4 + 2 + 2 = 8. The second read of 101-A must not raise them.
    const Case cases[] = {
        {0, {"101-A", "101-B", "103-A", "103-B"}, 4},
        {1, {"102-A", "102-B"}, 2},
        {2, {"101-A", "101-B", "102-A", "102-B", "103-A", "103-B", "201-A", "201-B"}, 8}};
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
    // Opening 1 belongs to chamber 100, so the opening id alone is not enough: both ids have to
    // match.
    EXPECT_TRUE(data.Q_RelatorioItem.eof());
    EXPECT_EQ(totalCount(data.Q_Total), 0);
}

TEST_F(QueriesTest, HabilitationListDecidesOpeningsBySideA)
{
    // The list is emptied first so that CHN is its single entry. This key holds destination
    // acronyms as text, not ids.
    ClearClausulaIn(ChaveProcedencia);
    AddClausulaIn(ChaveProcedencia, data::Variant::fromString("CHN"));
    R10Filtros f = filtros();
    f.filtrarProcedencia = 1;
    data.OpenRelatorio(f);
    EXPECT_TRUE(data.Q_Relatorio.eof()); // carcass 5 matches CHN only through its side B
    // The detail is opened directly, although the report did not list opening 2. Items are matched
    // side by side: 202-B has CHN as its pH destination and is kept, while 202-A has none and is
    // left out.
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
    // Pointers to members let one loop switch on a different filter for each key.
    const Case cases[] = {{ChaveCamara, &R10Filtros::filtrarCamara},
                          {ChaveLote, &R10Filtros::filtrarLote},
                          {ChaveIdade, &R10Filtros::filtrarIdade},
                          {ChaveProcedencia, &R10Filtros::filtrarProcedencia}};
    for (const Case &c : cases) {
        ClearClausulaIn(c.chave);
        // Neither "XX" nor 999 occurs in the plant, so a list that is applied leaves no opening at
        // all.
        AddClausulaIn(c.chave, c.chave == ChaveProcedencia ? data::Variant::fromString("XX")
                                                           : data::Variant::fromInteger(999));
        R10Filtros f = filtros();
        data.OpenRelatorio(f);
        EXPECT_EQ(openings(data.Q_Relatorio), QList<double>({1, 2})) << "key " << c.chave;
        // The second half proves the first: the same stale row empties the report once its switch
        // is on, so with the switch at 0 it was present and ignored.
        f.*c.switchField = 1;
        data.OpenRelatorio(f);
        EXPECT_TRUE(data.Q_Relatorio.eof()) << "key " << c.chave;
        // Cleared so that the next key is tried with no other list filled.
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
    // Lot 2 has carcass 3 in opening 1 and carcass 5 in opening 2, so both openings remain; the
    // detail of opening 1 then shrinks to carcass 3's two sides.
    EXPECT_EQ(openings(data.Q_Relatorio), QList<double>({1, 2}));
    data.OpenDetalhe(1, 100, f);
    const QList<Item> rows = items(data.Q_RelatorioItem); // carcass 3 of lot 2 has no weighing
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].seq, QString("201-A"));
    EXPECT_EQ(totalCount(data.Q_Total), 2);

    ClearClausulaIn(ChaveCamara);
    // The list holds chamber codes and not ids: 2 is the code of chamber 101, where opening 2 took
    // place. The lot filter is still on in f, so the two lists apply together.
    AddClausulaIn(ChaveCamara, data::Variant::fromInteger(2));
    f.filtrarCamara = 1;
    data.OpenRelatorio(f);
    EXPECT_EQ(openings(data.Q_Relatorio), QList<double>({2}));
}

TEST_F(QueriesTest, TallyCountsCutListsAndItemsOutsideTheItemList)
{
    // CountAnomalias has to run before OpenLegenda, since the legend reads the counts that the
    // tally stores under ChaveContagemAnomalias.
    data.CountAnomalias(filtros());
    data.OpenLegenda();
    QMap<double, double> legend;
    for (data.qLegendaAnomalias.first(); !data.qLegendaAnomalias.eof();
         data.qLegendaAnomalias.next())
        legend[data.qLegendaAnomalias.fieldByName("CODIGO").asFloat()] =
            data.qLegendaAnomalias.fieldByName("QTDE").asFloat();
    // Carcass 2's list is cut at 40 characters: 1009 is lost and its first digit "1"
    // matches no reason. Carcass 4 is counted although its company has no parameters.
    QMap<double, double> expected{{101, 4}};
    // The tally counts half carcasses: code 101 gets two from carcass 2 and two from carcass 4,
    // the others two from carcass 2 alone. Carcass 2's full list is 3 + 8 × 5 = 43 characters long
    // with its commas. Up to 1008 it takes 38, so the cut at 40 leaves a comma and a "1" behind.
    for (int code = 1002; code <= 1008; ++code)
        expected[code] = 2;
    EXPECT_EQ(legend, expected);
    // One row per code with its count (the eight above and the cut "1").
    EXPECT_EQ(plant.countClausulaIn(ChaveContagemAnomalias), 9);

    // The tally is rebuilt, not added to.
    data.CountAnomalias(filtros(0));
    // Situation 0 leaves carcass 4 as the one carcass with an anomaly, code 101. The nine earlier
    // rows must be gone, or the count would not drop to 1.
    EXPECT_EQ(plant.countClausulaIn(ChaveContagemAnomalias), 1);
}

TEST_F(QueriesTest, LegendComparesCodesAsTextSoANonNumericItemMatchesNothing)
{
    // Oracle would convert every item to a number to compare it with the code, and a
    // non-numeric one would stop the summary with ORA-01722; as text it just matches
    // no reason.
    EXPECT_TRUE(
        sql::legendaAnomalias().contains(QStringLiteral("WHERE CL.CARACTER = TO_CHAR(MD.CODIGO)")));
    // Starts from a tally with one real entry, 101 with a count of 2 for carcass 4's two sides,
    // which must be all that the legend shows at the end.
    data.CountAnomalias(filtros(0));
    // "10O2" has a letter O where code 1002 has a zero, and "1,5" a decimal comma: near-numbers
    // that a conversion would trip over.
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

// Works on the query texts alone and needs no plant, hence a plain TEST without the fixture.
TEST(ListKeys, TextsNameTheirKeysAndOnlyRegisteredOnes)
{
    // Each text's keys as the registry numbers them; nothing named is left behind.
    for (const char *text : {sql::Relatorio, sql::RelatorioItem, sql::Total, sql::Anomalias,
                             sql::PesquisaProcedencia, sql::PesquisaIdade}) {
        const QString resolved = comChaves(text);
        EXPECT_FALSE(resolved.contains(QLatin1String("{Chave"))) << text;
        // Makes sure the text had a placeholder to begin with; without this the check on the
        // resolved text would pass for a query that names no key.
        EXPECT_TRUE(QString::fromUtf8(text).contains(QLatin1String("{Chave"))) << text;
    }
    // Pins the numbers themselves, so renumbering a key in the registry fails here.
    EXPECT_TRUE(comChaves(sql::Relatorio).contains(QLatin1String("WHERE CHAVE = 2)")));
    EXPECT_TRUE(sql::legendaAnomalias().contains(QLatin1String("CL.CHAVE = 99")));
    EXPECT_TRUE(sql::pesquisaCamara(1, QDate(2024, 5, 6)).contains(QLatin1String("C.CHAVE = 1)")));
    // Registered names become numbers, here 6 and 7, while other text in braces such as {outra} is
    // left as written. A name that starts with Chave but is not registered throws, so the mistake
    // shows before any SQL is sent.
    EXPECT_EQ(comChaves("X {ChaveIdade} {outra} {ChaveLinhaPainel}"),
              QStringLiteral("X 6 {outra} 7"));
    EXPECT_THROW(comChaves("CHAVE = {ChaveInexistente}"), std::logic_error);
}

TEST_F(QueriesTest, NoTableIsOuterJoinedToTwoOthers)
{
    // ORA-01417 before Oracle 12c. Per SELECT branch, every alias marked (+) may meet only
    // one other alias in its marked conditions.
    const QRegularExpression marked(QStringLiteral(R"(^\s*AND\s+(.*\(\+\).*)$)"),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::MultilineOption);
    // Captures the alias before each dotted column and, if present, the (+) after it. A line like
    // "AND A.X (+) = B.Y" gives A as the marked alias and B as its partner.
    const QRegularExpression alias(QStringLiteral(R"(\b([A-Z_]+)\.[A-Z_0-9]+\s*(\(\+\))?)"),
                                   QRegularExpression::CaseInsensitiveOption);
    for (const char *text : {sql::RelatorioItem, sql::Total, sql::Anomalias, sql::Relatorio}) {
        // Each branch of a UNION ALL joins its tables on its own, so partners are collected afresh
        // for each one.
        for (const QString &branch : comChaves(text).split(QStringLiteral("UNION ALL"))) {
            QMap<QString, QSet<QString>> partners;
            for (auto line = marked.globalMatch(branch); line.hasNext();) {
                QString outer;
                QSet<QString> others;
                for (auto a = alias.globalMatch(line.next().captured(1)); a.hasNext();) {
                    const auto m = a.next();
                    // Aliases are put in upper case, so one written in two ways still counts as
                    // one.
                    if (!m.captured(2).isEmpty())
                        outer = m.captured(1).toUpper();
                    else
                        others << m.captured(1).toUpper();
                }
                // Partners add up over all the lines of a branch, which is how an alias joined to
                // one table here and to another further down ends up with two and fails. An alias
                // compared with a constant only has none, which is allowed.
                partners[outer] += others;
            }
            for (auto it = partners.cbegin(); it != partners.cend(); ++it)
                EXPECT_LE(it.value().size(), 1)
                    << it.key().toStdString() << " in " << branch.toStdString();
        }
    }
    // The constant condition needs the (+) as well: without it Oracle would drop the rows that
    // found no weighing, and carcasses such as 3 would vanish from the list.
    EXPECT_TRUE(comChaves(sql::RelatorioItem).contains(QStringLiteral("AND CP.CARCACA1 (+) = 1")));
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
    // Each case puts one value in the list and expects the others that the picker would have
    // offered. The second lot case asks for the next day, on which no lot exists, so it comes back
    // empty. The chamber picker has a key of its own, ChavePesquisaCamara, apart from the report's
    // ChaveCamara.
    const Case cases[] = {
        {comChaves(sql::PesquisaProcedencia),
         ChaveProcedencia,
         data::Variant::fromString("UE"),
         {"CHN", "MI"}},
        {sql::pesquisaLote(1, day), ChaveLote, data::Variant::fromInteger(1), {"2"}},
        {sql::pesquisaLote(1, day.addDays(1)), ChaveLote, data::Variant::fromInteger(1), {}},
        {sql::pesquisaCamara(1, day), ChavePesquisaCamara, data::Variant::fromInteger(1), {"2"}},
        {comChaves(sql::PesquisaIdade), ChaveIdade, data::Variant::fromInteger(2), {"1"}},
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
        // Fields are numbered from 0, so this reads the second column of each picker query.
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
        // Executions pile up in the recorder, so it is emptied for each driver to keep the count
        // of three below exact.
        serverdriver::recorder().reset();
        db::Connection server;
        server.setBackendDriver(QString::fromLatin1(driver));
        server.params().setValue(QStringLiteral("Database"), QStringLiteral("PLANTA"));
        server.open();
        // Uses its own R10Data on the new connection and not the member data, which would query
        // the plant.
        R10Data onServer(server);
        onServer.OpenRelatorio(filtros());
        onServer.CountAnomalias(filtros());
        // The tally clears its key on the connection it fills, this one.
        QList<serverdriver::Execution> runs = serverdriver::recorder().executions;
        // The expected runs are the report, the DELETE that empties the tally's key, and the
        // anomaly query, in that order. Taking out the DELETE leaves the two that carry the date,
        // at positions 0 and 1.
        ASSERT_EQ(runs.size(), 3);
        EXPECT_TRUE(runs[1].prepared.startsWith(QStringLiteral("DELETE")))
            << runs[1].prepared.toStdString();
        runs.removeAt(1);
        for (const serverdriver::Execution &run : runs) {
            EXPECT_TRUE(run.prepared.contains(QStringLiteral("/*PRG#8431*/")));
            EXPECT_TRUE(run.prepared.contains(QStringLiteral("AND H.DATA_ABATE = TO_DATE(")));
            // Checks both halves of the rule: no bound value is a QDate, and the day is bound as
            // the text 06/05/2024, which fits the DD/MM/YYYY mask in the query.
            for (const QVariant &value : run.bound)
                EXPECT_NE(value.metaType().id(), QMetaType::QDate);
            EXPECT_TRUE(run.bound.contains(QVariant(QStringLiteral("06/05/2024"))));
        }
        // For QOCI the prepared text must be the resolved query unchanged, while for QODBC the
        // date's parameter must have become a positional question mark inside TO_DATE.
        if (QLatin1String(driver) == QLatin1String("QOCI")) {
            EXPECT_EQ(runs[0].prepared, comChaves(sql::Relatorio));
            EXPECT_EQ(runs[1].prepared, comChaves(sql::Anomalias));
        } else {
            EXPECT_TRUE(runs[0].prepared.contains(
                QStringLiteral("AND H.DATA_ABATE = TO_DATE(?,'DD/MM/YYYY')")));
        }
    }
    // Leaves none of these executions behind in the recorder for a later test.
    serverdriver::recorder().reset();
}

} // namespace
