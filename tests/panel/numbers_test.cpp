/*
 * Checks the numbers panel::lerPainel returns, and the requests and settings the panel refuses.
 * The hand-made plant has few enough readings to count by hand, so its expected values are written
 * out; the demo plant is larger, so its values come from separate SQL run on the same connection.
 * Two more tests cover a panel read in the middle of a paged report on one session, and readings
 * whose lot, order or destination is missing. Helpers shared by the tests build dates and requests
 * and compare one row of measures. sessao() goes through Global_Library, so a plant has to exist
 * before it is called.
 */
#include "panelplant.h"

#include "data/globallibrary.h"
#include "data/modulesettings.h"
#include "db/connection.h"
#include "db/query.h"
#include "engine/pagecache.h"
#include "panel/painel.h"
#include "reports/r10error.h"
#include "reports/r10run.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using panel::Medidas;
using panel::Painel;
using panel::PainelPedido;

namespace {

// Takes the day first, the reverse of QDate, so that most calls need only the day: dia(6) is
// 06/05/2024 and dia(1, 1, 2025) is 01/01/2025.
QDate dia(int d, int m = 5, int y = 2024)
{
    return QDate(y, m, d);
}

PainelPedido pedido(QDate inicio, QDate fim, QVector<double> linhas = {10, 12})
{
    PainelPedido p;
    p.inicio = inicio;
    p.fim = fim;
    p.linhas = linhas;
    return p;
}

// Looks the connection up again on each call, so it follows the plant Global_Library points at
// now. The caller gets a reference and does not own it.
db::Connection &sessao()
{
    return *Global_Library->DBXConnection;
}

// What a table row is expected to hold; medians and means in pH.
struct Esperado
{
    // Rows are filled by position, so the order matters: readings, readings with a pH, then those
    // at or above the first and the second limit. The shares and the mean are over comPh, not
    // lidas.
    qint64 lidas, comPh, acima1, acima2;
    double media, mediana;
};

// Counts must match exactly; mean and median get a tolerance of 1e-9 because a quotient such as
// 64.29 / 11 has no exact double. The trace puts the row's name in a failure, since the same
// checks run for many rows.
void confere(const Medidas &m, const Esperado &e, const QString &onde)
{
    SCOPED_TRACE(onde.toStdString());
    EXPECT_EQ(m.lidas, e.lidas);
    EXPECT_EQ(m.comPh, e.comPh);
    EXPECT_EQ(m.acima1, e.acima1);
    EXPECT_EQ(m.acima2, e.acima2);
    EXPECT_NEAR(m.media, e.media, 1e-9);
    EXPECT_NEAR(m.mediana, e.mediana, 1e-9);
}

class PanelNumbers : public HandMadePlantSuite
{
};

TEST_F(PanelNumbers, DaysChambersAndHistogramCountWhatReportR10Counts)
{
    // The default limits apply here, 5.8 and 6.0. The expected rows check one another: days give 6
    // + 6 readings and 29.34 + 34.95 = 64.29 of summed pH, and chambers give 6 + 6 and 35.05 +
    // 29.24 = 64.29.
    const Painel p = panel::lerPainel(sessao(), pedido(dia(6), dia(7)), {});
    // Tunnel, inactive chamber, a line not granted and the day after are left out; the
    // reading without pH counts as read, not in the shares; 5.80 and 6.00 reach them.
    confere(p.total, {12, 11, 7, 3, 64.29 / 11, 5.80}, QStringLiteral("total"));
    // ASSERT rather than EXPECT, because the lines below index the list and would read past its
    // end if a day were missing.
    ASSERT_EQ(p.dias.size(), 2);
    EXPECT_EQ(p.dias[0].data, dia(6));
    confere(p.dias[0].medidas, {6, 5, 3, 2, 29.34 / 5, 5.80}, QStringLiteral("06/05"));
    EXPECT_EQ(p.dias[1].data, dia(7));
    // Six readings have a pH, an even number, so the median is the mean of the two in the middle
    // and 5.825 need not be a reading itself.
    confere(p.dias[1].medidas, {6, 6, 4, 1, 34.95 / 6, 5.825}, QStringLiteral("07/05"));

    ASSERT_EQ(p.camaras.size(), 2);
    EXPECT_EQ(p.camaras[0].codigo, 1);
    EXPECT_EQ(p.camaras[0].descricao, QStringLiteral("Câmara 01"));
    confere(p.camaras[0].medidas, {6, 6, 4, 2, 35.05 / 6, 5.85}, QStringLiteral("câmara 1"));
    EXPECT_EQ(p.camaras[1].codigo, 2);
    confere(p.camaras[1].medidas, {6, 5, 3, 1, 29.24 / 5, 5.80}, QStringLiteral("câmara 2"));

    // 0.05 steps from the lowest reading, empty steps included; 5.79 falls in 5.75.
    ASSERT_EQ(p.histograma.size(), 16);
    // From 5.50 to 6.25 in steps of 0.05 there are 15 steps between the first and last starts,
    // hence the 16 bars asked for above.
    EXPECT_NEAR(p.histograma.front().inicio, 5.50, 1e-9);
    EXPECT_NEAR(p.histograma.back().inicio, 6.25, 1e-9);
    // Keyed by hundredths of pH as integers, because a start built from 0.05 steps may differ
    // slightly from the literal. Rounding brings 5.75 to 575 either way.
    QMap<int, qint64> porFaixa;
    for (const panel::PainelFaixa &f : p.histograma)
        porFaixa[int(std::lround(f.inicio * 100))] = f.quantidade;
    EXPECT_EQ(porFaixa.value(575), 1);
    EXPECT_EQ(porFaixa.value(580), 2);
    // value() also gives 0 for a key that is not there; that the empty step is really in the list
    // follows from the size checked above.
    EXPECT_EQ(porFaixa.value(555), 0);
    EXPECT_EQ(porFaixa.value(625), 1);
    EXPECT_EQ(p.linhas, (QStringList{QStringLiteral("Linha Dois"), QStringLiteral("Linha Um")}));
    EXPECT_EQ(p.usuario, QStringLiteral("TESTE"));
}

TEST_F(PanelNumbers, ProducersAreRankedByShareAndKeepTheirCounts)
{
    // The rank follows acima1 over comPh: 2/2, 4/6, 1/2 and 0/1, that is 100%, 66.7%, 50% and 0%.
    // Counts alone would put Ana first with 4. The four rows add up to the 12 readings of the
    // period.
    const Painel p = panel::lerPainel(sessao(), pedido(dia(6), dia(7)), {});
    struct Linha
    {
        const char *nome;
        const char *propriedade;
        const char *municipio;
        qint64 lidas, comPh, acima1;
    };
    // Ana's two purchase orders, on two lines, are one producer; a blank name and a lot
    // without a purchase order each get a text of their own.
    const Linha esperado[] = {
        {"(produtor sem nome)", "Chácara Gama", "MT", 2, 2, 2},
        {"Ana Criadora", "Fazenda Alfa", "Campo Grande/MS", 6, 6, 4},
        {"(produtor não informado)", "", "", 2, 2, 1},
        {"Bruno Pecuarista", "Sítio Beta", "Dourados/MS", 2, 1, 0},
    };
    ASSERT_EQ(p.produtores.size(), int(std::size(esperado)));
    for (int i = 0; i < p.produtores.size(); ++i) {
        SCOPED_TRACE(i);
        const panel::PainelProdutor &r = p.produtores[i];
        EXPECT_EQ(r.nome, QString::fromUtf8(esperado[i].nome));
        EXPECT_EQ(r.propriedade, QString::fromUtf8(esperado[i].propriedade));
        EXPECT_EQ(r.municipio, QString::fromUtf8(esperado[i].municipio));
        EXPECT_EQ(r.medidas.lidas, esperado[i].lidas);
        EXPECT_EQ(r.medidas.comPh, esperado[i].comPh);
        EXPECT_EQ(r.medidas.acima1, esperado[i].acima1);
    }
    // The chart leaves out producers with fewer readings than the setting asks.
    panel::PainelLimites limites;
    // Three is enough to drop the producers with two readings and keep Ana, who has six. Only
    // produtoresDoGrafico() is looked at here, as the minimum concerns the chart.
    limites.minimoLeituras = 3;
    const Painel q = panel::lerPainel(sessao(), pedido(dia(6), dia(7)), limites);
    ASSERT_EQ(q.produtoresDoGrafico().size(), 1);
    EXPECT_EQ(q.produtoresDoGrafico()[0].nome, QStringLiteral("Ana Criadora"));
}

TEST_F(PanelNumbers, FiltersNarrowTheReadingsAsInReportR10)
{
    struct Caso
    {
        const char *nome;
        PainelPedido pedido;
        qint64 lidas;
    };
    // Takes the request by value, adjusts that copy and returns it, so base stays unfiltered and
    // each case below differs from it by one filter only.
    const auto com = [](PainelPedido p, auto ajuste) {
        ajuste(p);
        return p;
    };
    const PainelPedido base = pedido(dia(6), dia(7));
    // The counts can be checked against the 12 readings of the base request: 8 conforming and 2
    // not leave 2 without a result, which neither filter returns; UE and MI split them into 1 and
    // 11. Days 7 and 8 give 7, the 6 of 07/05 and one of 08/05.
    const Caso casos[] = {
        {"uma linha", pedido(dia(6), dia(7), {10}), 10},
        {"todas as linhas oferecidas", pedido(dia(6), dia(7), {}), 12},
        {"período até o dia 8", pedido(dia(7), dia(8), {}), 7},
        {"conforme", com(base, [](PainelPedido &p) { p.situacao = 0; }), 8},
        {"não conforme (sem resultado fica fora)",
         com(base, [](PainelPedido &p) { p.situacao = 1; }), 2},
        {"câmara 2", com(base, [](PainelPedido &p) { p.camaras = {QStringLiteral("2")}; }), 6},
        {"habilitação UE pelo lado da meia carcaça",
         com(base, [](PainelPedido &p) { p.habilitacoes = {QStringLiteral("UE")}; }), 1},
        {"habilitação MI",
         com(base, [](PainelPedido &p) { p.habilitacoes = {QStringLiteral("MI")}; }), 11},
        {"idade 2", com(base, [](PainelPedido &p) { p.idades = {QStringLiteral("2")}; }), 4},
    };
    // All cases run one after another on the same session, so a filter left behind by one read
    // would show as a count too low in the next.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(panel::lerPainel(sessao(), c.pedido, {}).total.lidas, c.lidas);
    }
}

TEST_F(PanelNumbers, BadRequestsAreRefusedInPortuguese)
{
    struct Caso
    {
        const char *nome;
        PainelPedido pedido;
        reports::ErrorKind tipo;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"sem data", pedido(QDate(), dia(7)), reports::ErrorKind::BadRequest,
         "Informe o período do painel"},
        {"invertido", pedido(dia(7), dia(6)), reports::ErrorKind::BadRequest,
         "Período inválido: a data inicial (07/05/2024) é posterior à data final (06/05/2024)."},
        {"367 dias", pedido(dia(1, 1), dia(1, 1, 2025)), reports::ErrorKind::BadRequest,
         "tem 367 dias; o painel cobre no máximo 366 dias."},
        {"sem leituras", pedido(dia(1, 1, 2023), dia(2, 1, 2023)), reports::ErrorKind::NoData,
         "Nenhuma meia carcaça lida de 01/01/2023 a 02/01/2023"},
        {"linha de empresa sem permissão", pedido(dia(6), dia(7), {10, 13}),
         reports::ErrorKind::NotGranted,
         "A linha de produção 13 não existe ou não está disponível para o usuário."},
        {"linha inexistente", pedido(dia(6), dia(7), {99}), reports::ErrorKind::NotGranted,
         "A linha de produção 99 não existe ou não está disponível"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            // Reaching the next statement means the request was accepted, which is the failure.
            // Each row needs both the right kind and the right text, and the text is matched as a
            // part of the message so that what surrounds it may vary.
            panel::lerPainel(sessao(), c.pedido, {});
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(common::kindOf(e), c.tipo);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.mensagem)))
                << e.what();
        }
    }
    // A whole leap year is allowed.
    EXPECT_EQ(panel::lerPainel(sessao(), pedido(dia(1, 1), dia(31, 12)), {}).total.lidas, 13);
}

TEST(PanelLimits, SettingsAreReadAndCheckedWithTheKeyNamed)
{
    struct Caso
    {
        const char *limite1, *limite2, *minimo;
        double esperado1, esperado2;
        int esperadoMinimo;
        const char *erro; ///< null when accepted
    };
    // A decimal comma and a point are both read, as 5,9 and 6.1 show. 15 is a number but is
    // refused as a pH, the first limit may not exceed the second, and the minimum must be at least
    // 1. In refused rows the expected numbers are fillers that are not compared.
    const Caso casos[] = {
        {"", "", "", 5.8, 6.0, 30, nullptr},
        {"5,9", "6.1", "10", 5.9, 6.1, 10, nullptr},
        {"abc", "", "", 0, 0, 0, "[painel] limite1=abc não é um pH"},
        {"", "15", "", 0, 0, 0, "[painel] limite2=15 não é um pH"},
        {"6.2", "6.0", "", 0, 0, 0, "limite1 (6.2) é maior que limite2 (6)"},
        {"", "", "0", 0, 0, 0, "minimo_leituras=0 não é um número inteiro positivo"},
    };
    for (const Caso &c : casos) {
        // The first piece is made a std::string because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.limite1) + "|" + c.limite2 + "|" + c.minimo);
        data::ModuleSettings s;
        // Given so that the refusal can name the file to correct; the last check below looks for
        // this path in the message.
        s.path = QStringLiteral("/etc/r10report/r10report.ini");
        s.painelLimite1 = QString::fromUtf8(c.limite1);
        s.painelLimite2 = QString::fromUtf8(c.limite2);
        s.painelMinimoLeituras = QString::fromUtf8(c.minimo);
        // An accepted row compares its three values and goes on to the next one; the rows below
        // this block are those that must throw.
        if (!c.erro) {
            const panel::PainelLimites l = panel::PainelLimites::fromSettings(s);
            EXPECT_DOUBLE_EQ(l.limite1, c.esperado1);
            EXPECT_DOUBLE_EQ(l.limite2, c.esperado2);
            EXPECT_EQ(l.minimoLeituras, c.esperadoMinimo);
            continue;
        }
        try {
            panel::PainelLimites::fromSettings(s);
            ADD_FAILURE() << "accepted";
        } catch (const common::Failure &e) {
            EXPECT_EQ(e.kind(), common::FailureKind::BadRequest);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.erro)))
                << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(s.path)) << e.what();
        }
    }
}

// The demo plant against a plain computation of the same numbers: every half carcass
// read, joined and filtered the simple way, counted per day and per chamber, its
// medians from the sorted readings.
TEST(PanelDemo, NumbersMatchAnIndependentComputation)
{
    const auto plant = PanelPlant::demo(60, 4, 3);
    db::Connection &c = *plant->library->DBXConnection;
    const Painel p = panel::lerPainel(c, pedido(dia(6), dia(8), {1, 2, 5}), {});

    // Both queries below end in this text, so counts and medians come from the same rows. Its
    // lines and dates repeat the request above and have to be changed together with it.
    const QString leituras = QStringLiteral(R"(
  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI
  JOIN KORVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
  JOIN KORVA_MAT.CAMARA C ON C.ID_CAMARA = H.ID_CAMARA
 WHERE H.ID_LINHA_PRODUCAO IN (1, 2, 5)
   AND H.DATA_ABATE >= TO_DATE('06/05/2024','DD/MM/YYYY') AND H.DATA_ABATE <= TO_DATE('08/05/2024','DD/MM/YYYY')
   AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C')");
    // Groups the readings by an SQL expression and returns one expected row per value of it, keyed
    // by its text. The first query gives counts and mean, the second the single pH values the
    // median needs.
    const auto grupos = [&](const QString &chave) {
        db::Query q(c);
        // COUNT and AVG over VALOR_PH skip nulls, and a null compared with a limit falls to ELSE
        // 0, so a reading without pH counts in LIDAS alone. 5.8 and 6.0 are the default limits the
        // panel was read with.
        q.setSql(QStringLiteral("SELECT %1 CHAVE, COUNT(*) LIDAS, COUNT(HI.VALOR_PH) COM_PH, "
                                "SUM(CASE WHEN HI.VALOR_PH >= 5.8 THEN 1 ELSE 0 END) A1, "
                                "SUM(CASE WHEN HI.VALOR_PH >= 6.0 THEN 1 ELSE 0 END) A2, "
                                "AVG(HI.VALOR_PH) MEDIA %2 GROUP BY %1 ORDER BY %1")
                     .arg(chave, leituras));
        q.open();
        // The median is left at 0 here and filled in from the second query.
        QMap<QString, Esperado> r;
        for (q.first(); !q.eof(); q.next())
            r[q.field(0).asString()] = {q.field(1).asInteger(), q.field(2).asInteger(),
                                        q.field(3).asInteger(), q.field(4).asInteger(),
                                        q.field(5).asFloat(),   0};
        db::Query v(c);
        v.setSql(QStringLiteral("SELECT %1 CHAVE, HI.VALOR_PH %2 AND HI.VALOR_PH IS NOT NULL")
                     .arg(chave, leituras));
        v.open();
        QMap<QString, std::vector<double>> valores;
        for (v.first(); !v.eof(); v.next())
            valores[v.field(0).asString()].push_back(v.field(1).asFloat());
        for (auto it = valores.begin(); it != valores.end(); ++it) {
            std::vector<double> &x = it.value();
            std::sort(x.begin(), x.end());
            // With 5 values the median is x[2]; with 6 it is the mean of x[2] and x[3]. The list
            // is never empty, since a key enters the map only together with its first value.
            const std::size_t n = x.size();
            r[it.key()].mediana = n % 2 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2;
        }
        return r;
    };

    // The key is the day as DD/MM/YYYY, the same form the loop below gives to d.data; in another
    // form the lookup would find nothing and compare with a row of zeros.
    const QMap<QString, Esperado> porDia =
        grupos(QStringLiteral("TO_CHAR(H.DATA_ABATE, 'DD/MM/YYYY')"));
    // The loop only visits days the panel returned, so this comparison of sizes is what catches a
    // day the panel left out.
    ASSERT_EQ(p.dias.size(), porDia.size());
    ASSERT_EQ(p.dias.size(), 3);
    for (const panel::PainelDia &d : p.dias) {
        const QString chave = d.data.toString(QStringLiteral("dd/MM/yyyy"));
        confere(d.medidas, porDia.value(chave), chave);
    }
    const QMap<QString, Esperado> porCamara = grupos(QStringLiteral("C.CODIGO_CAMARA"));
    ASSERT_EQ(p.camaras.size(), porCamara.size());
    for (const panel::PainelCamara &cam : p.camaras)
        confere(cam.medidas, porCamara.value(QString::number(cam.codigo)),
                QStringLiteral("câmara %1").arg(cam.codigo));

    // The days' sums are the reference for the total and for the producers. At least one reading
    // must reach the limit, or the comparison of acima1 would hold with zeros on both sides.
    qint64 lidas = 0;
    qint64 acima = 0;
    for (const Esperado &e : porDia) {
        lidas += e.lidas;
        acima += e.acima1;
    }
    EXPECT_GT(acima, 0);
    EXPECT_EQ(p.total.lidas, lidas);
    // Each reading belongs to one producer row, those without a known producer included, so the
    // rows must add up to the total with nothing lost or counted twice.
    qint64 produtores = 0;
    qint64 produtoresAcima = 0;
    for (const panel::PainelProdutor &r : p.produtores) {
        produtores += r.medidas.lidas;
        produtoresAcima += r.medidas.acima1;
    }
    EXPECT_EQ(produtores, lidas);
    EXPECT_EQ(produtoresAcima, acima);
    // The bars add up to comPh and not to lidas, because a reading without pH has no step to fall
    // in.
    qint64 barras = 0;
    for (const panel::PainelFaixa &f : p.histograma)
        barras += f.quantidade;
    EXPECT_EQ(barras, p.total.comPh);
}

} // namespace

TEST(PanelDemo, APanelReadWhileAReportIsPagedLeavesThatReportsFilters)
{
    // The window's report reads each opening as its pages reach it, on the session the
    // panel uses too: the panel's lists must not become the report's.
    const auto plant = PanelPlant::demo(60, 4, 3);
    db::Connection &c = *plant->library->DBXConnection;
    reports::R10Selection selecao;
    selecao.idLinhaProducao = 1;
    selecao.dataAbate = dia(6);
    // Puts the rows of all openings into one list, in order, so that two runs can be compared as a
    // whole.
    const auto linhas = [](const reports::R10Modelo &m) {
        QList<QVariantList> todas;
        for (const reports::R10Abertura &a : m.aberturas)
            todas += a.itens;
        return todas;
    };
    QString sigla;
    int todas = 0;
    {
        // An unfiltered run, ended with this block, supplies a filter that surely matches
        // something: the PROCEDENCIA of its first row. Its row count is kept to show later that
        // the filter removes some.
        reports::R10Run tudo(c);
        tudo.start(selecao);
        const reports::R10Modelo &m = tudo.modelo();
        ASSERT_GT(m.aberturas.size(), 2u) << "openings left to read after the first page";
        sigla = m.itens(0).valor(0, QStringLiteral("PROCEDENCIA")).toString();
        todas = m.meiasCarcacas();
    }
    selecao.habilitacoes = {sigla};
    // The reference: the filtered report read in full, and its rows copied, before a panel has
    // touched the session.
    reports::R10Run direto(c);
    direto.start(selecao);
    const QList<QVariantList> esperadas = linhas(direto.modelo());
    ASSERT_GT(esperadas.size(), 0);
    // If the filter kept every row, a report that lost it halfway would still give the same rows
    // and the test would prove nothing.
    ASSERT_LT(esperadas.size(), todas) << "the filter must matter";

    reports::R10Run paginado(c);
    paginado.start(selecao);
    engine::PageCache paginas(paginado.report());
    // Asking for page 1 only leaves later openings unread, so the panel read below falls between
    // two reads of the same report.
    ASSERT_TRUE(paginas.page(1));
    // Line and period include the report's own, so only the filters keep the panel from finding
    // anything. If they replaced the report's on the session, the openings still to be read would
    // come back empty.
    PainelPedido outro = pedido(dia(6), dia(8), {1});
    outro.habilitacoes = {QStringLiteral("ZZ")};
    outro.camaras = {QStringLiteral("999")};
    outro.idades = {QStringLiteral("999")};
    EXPECT_THROW(panel::lerPainel(c, outro, {}), reports::R10Error) << "nothing read";
    // Compared only after the panel read, so the rows include the openings that were still to
    // come.
    EXPECT_EQ(linhas(paginado.modelo()), esperadas);
}

namespace {

// Line 10, chamber 100, 06/05/2024: carcasses that point at what the plant lacks. Lot 99
// does not exist (carcass 2), order 9 does not exist (lot 2), lot 3 has no destination,
// lot 4 and side A of carcass 5000000 name destination 8, which does not exist. A side's
// pH destination is the carcass's own (side B: PROCEDENCIA_PH_B first), else the lot's.
// On 07/05 one carcass with a plain lot. The carcass ids are far apart: the module finds
// a day's carcasses by id and several days' by reading every carcass.
const char *const kMissingLinksRows = R"(
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CIDADE, UF) VALUES
  (1, 'Frigorífico Teste', '4321', 'Campo Grande', 'MS');
INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, TIPO_PROCESSO) VALUES
  (10, 1, 'Linha Um', 1, 'M');
INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, DESCRICAO, TIPO_CAMARA, ATIVO) VALUES
  (100, 1, 'Câmara 01', 'C', 1);
INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES
  (1, 'UE', 'União Europeia', 'P', 1, 1, 'S'), (3, 'MI', 'Mercado Interno', 'P', 3, 1, 'N');
INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA) VALUES (1, 'Normal', 0);
INSERT INTO KORVA_PEC.IDADE (ID_IDADE, DESCRICAO) VALUES (1, 'Até 24 meses');
INSERT INTO KORVA_PEC.PECUARISTA (ID_PECUARISTA, NOME) VALUES (1, 'Ana Criadora');
INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, MUNICIPIO, UF) VALUES
  (1, 1, 'Fazenda Alfa', 'Campo Grande', 'MS');
INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_PECUARISTA, ID_PROPRIEDADE_RURAL, DATA) VALUES
  (1, 1, 1, 1, '2024-05-01');
INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES
  (1, 1, 1, '2024-05-06', 3), (2, 9, 2, '2024-05-06', 3), (3, 1, 3, '2024-05-06', NULL),
  (4, 1, 4, '2024-05-06', 8);
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_IDADE, SEXO, RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B) VALUES
  (1, 1, 1, '2024-05-06', 1, 1, 1, 'M', 'EX', NULL, NULL),
  (2, 99, 1, '2024-05-06', 2, 1, 1, 'M', 'EX', NULL, NULL),
  (3, 2, 1, '2024-05-06', 3, 1, 1, 'M', 'EX', NULL, NULL),
  (4, 3, 1, '2024-05-06', 4, 1, 1, 'M', 'EX', NULL, 1),
  (5, 4, 1, '2024-05-06', 5, 1, 1, 'M', 'EX', 3, NULL),
  (5000000, 1, 1, '2024-05-06', 6, 1, 1, 'M', 'EX', 8, 3),
  (7, 1, 1, '2024-05-07', 1, 1, 1, 'M', 'EX', NULL, NULL);
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, ID_LINHA_PRODUCAO, DATA_ABATE) VALUES
  (1, 100, 10, '2024-05-06'), (2, 100, 10, '2024-05-07');
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA_ITEM, ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH) VALUES
  (1, 1, 1, 1, 5.50), (2, 1, 1, 2, 5.60), (3, 1, 2, 1, 5.70), (4, 1, 3, 1, 5.80),
  (5, 1, 4, 1, 5.90), (6, 1, 4, 2, 6.00), (7, 1, 5, 1, 6.10), (8, 1, 5, 2, 6.20),
  (9, 1, 5000000, 1, 6.30), (10, 1, 5000000, 2, 6.40), (11, 2, 7, 1, 5.55);
)";

// What report R10's joins drop, the panel drops on either backend: a reading whose
// carcass's lot is missing, whose side has no pH destination or names one that does not
// exist; a lot whose order is missing is counted under the producer not informed.
TEST(PanelMissingLinks, ReadingsAreJoinedAsReportR10JoinsThem)
{
    // sessao() reads the plant Global_Library points at, so this one must be built before the
    // first read and live until the end of the test.
    PanelPlant plant(QString::fromUtf8(kMissingLinksRows));
    PainelPedido todas = pedido(dia(6), dia(6), {10});
    // Three of the day's ten readings drop out: 5.70 (no lot), 5.90 (no destination on carcass or
    // lot) and 6.30 (destination 8 does not exist). The seven left sum to 41.60, and their fourth
    // in order, 6.00, is the median.
    const Painel p = panel::lerPainel(sessao(), todas, {});
    // Counted: carcass 1 both sides, 3 side A, 4 side B (its own 'UE'), 5 both sides (the
    // carcass's 'MI' over the lot's missing one), 5000000 side B.
    confere(p.total, {7, 7, 5, 4, 41.60 / 7, 6.00}, QStringLiteral("total"));
    ASSERT_EQ(p.produtores.size(), 2);
    QMap<QString, qint64> porNome;
    for (const panel::PainelProdutor &produtor : p.produtores)
        porNome[produtor.nome] = produtor.medidas.lidas;
    // The one reading not under Ana is carcass 3: its lot exists, so it counts, but the lot's
    // order does not.
    EXPECT_EQ(porNome.value(QStringLiteral("Ana Criadora")), 6);
    EXPECT_EQ(porNome.value(QStringLiteral("(produtor não informado)")), 1);

    struct Caso
    {
        const char *habilitacao;
        qint64 lidas;
    };
    // UE finds only side B of carcass 4, by that side's own destination; the other six are MI,
    // from the carcass or from its lot. Together they make the seven of the total.
    for (const Caso &c : {Caso{"UE", 1}, Caso{"MI", 6}}) {
        SCOPED_TRACE(c.habilitacao);
        PainelPedido filtrado = todas;
        filtrado.habilitacoes = {QString::fromLatin1(c.habilitacao)};
        EXPECT_EQ(panel::lerPainel(sessao(), filtrado, {}).total.lidas, c.lidas);
    }
    EXPECT_EQ(panel::lerPainel(sessao(), pedido(dia(7), dia(7), {10}), {}).total.lidas, 1);
    // A read of several days must drop the same three readings as the single day did: 7 + 1 = 8,
    // where keeping them would give 11.
    EXPECT_EQ(panel::lerPainel(sessao(), pedido(dia(6), dia(7), {10}), {}).total.lidas, 8);
}

} // namespace
