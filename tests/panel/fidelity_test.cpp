// What the panel prints is what was read: a bar beside its own producer, each day of a
// period as that day on its own and as report R10 counts it, halves rounded one way.
#include "panelplant.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "panel/decimais.h"
#include "panel/painel.h"
#include "panel/painelgraficos.h"
#include "panel/paineltabelas.h"
#include "reports/r10run.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using panel::Painel;
using panel::PainelPedido;

namespace {

QDate dia(int d)
{
    return QDate(2024, 5, d);
}

// Both ends belong to the period, so 6 to 8 May is read as three days. linhas holds the ids of the
// production lines to read.
PainelPedido pedido(QDate inicio, QDate fim, QVector<double> linhas)
{
    PainelPedido p;
    p.inicio = inicio;
    p.fim = fim;
    p.linhas = linhas;
    return p;
}

TEST(PanelRounding, HalvesGoToTheEvenNeighbour)
{
    // esperado is numerador/denominador rounded to a whole number. The first four cases are exact
    // ties: 562.5 goes down to 562 and 563.5 up to 564, where rounding halves up would give 563
    // for the first. A tie below zero also goes to the even side, -2.5 to -2.
    struct Caso
    {
        qint64 numerador, denominador, esperado;
    };
    // In units of the last digit kept: 1125/2 is 5.625 in hundredths.
    const Caso casos[] = {
        {1125, 2, 562},  {1127, 2, 564}, {1129, 2, 564}, {1131, 2, 566},
        {6429, 11, 584}, // 5.8445... -> 5.84
        {7000, 11, 636}, // 63.63...% -> 63.6%
        {1, 3, 0},       {2, 3, 1},      {0, 7, 0},      {-5, 2, -2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.numerador) + "/" + std::to_string(c.denominador));
        EXPECT_EQ(panel::arredondarNbr5891(c.numerador, c.denominador), c.esperado);
    }
}

TEST(PanelLabels, NoTwoProducersShareALabel)
{
    // Sets just the fields the expected labels are built from. comPh is the count shown in
    // parentheses, and it takes part in telling two labels apart.
    const auto produtor = [](const char *nome, const char *propriedade, const char *municipio,
                             qint64 comPh) {
        panel::PainelProdutor p;
        p.nome = QString::fromUtf8(nome);
        p.propriedade = QString::fromUtf8(propriedade);
        p.municipio = QString::fromUtf8(municipio);
        p.medidas.comPh = comPh;
        return p;
    };
    struct Caso
    {
        const char *nome;
        QVector<panel::PainelProdutor> produtores;
        QStringList esperados;
    };
    // Each case needs one more step than a bare name and count: first the property, then the
    // municipality, and last a running number. Only labels that clash grow, so Adriana Pereira
    // stays short beside the two Antônios, and counts of 85 and 84 are already enough to separate
    // equal names. Long names are compared after being cut, since the two Fazendeiros differ only
    // in the part that is lost.
    const Caso casos[] = {
        {"nomes distintos ficam curtos",
         {produtor("Ana", "Alfa", "Campo Grande/MS", 40), produtor("Bruno", "Beta", "", 40)},
         {"Ana (40)", "Bruno (40)"}},
        {"mesmo nome, mesma contagem: a propriedade os separa",
         {produtor("Antônio dos Santos", "Fazenda Norte", "", 85),
          produtor("Antônio dos Santos", "Fazenda Sul", "", 85),
          produtor("Adriana Pereira", "Sítio", "", 85)},
         {"Antônio dos Santos – Fazenda Norte (85)", "Antônio dos Santos – Fazenda Sul (85)",
          "Adriana Pereira (85)"}},
        {"mesmo nome, contagens diferentes",
         {produtor("Antônio dos Santos", "Norte", "", 85),
          produtor("Antônio dos Santos", "Sul", "", 84)},
         {"Antônio dos Santos (85)", "Antônio dos Santos (84)"}},
        {"nomes longos cortados iguais",
         {produtor("Fazendeiro Com Um Nome Muito Comprido Alfa", "Estância A", "", 31),
          produtor("Fazendeiro Com Um Nome Muito Comprido Beta", "Estância B", "", 31)},
         {"Fazendeiro Com Um Nome … – Estância A (31)",
          "Fazendeiro Com Um Nome … – Estância B (31)"}},
        {"dois sem nome, mesma propriedade: o município",
         {produtor("(produtor sem nome)", "Sítio", "Dourados/MS", 30),
          produtor("(produtor sem nome)", "Sítio", "Maracaju/MS", 30)},
         {"(produtor sem nome) – Sítio, Dourados/MS (30)",
          "(produtor sem nome) – Sítio, Maracaju/MS (30)"}},
        {"tudo igual: um número",
         {produtor("(produtor sem nome)", "", "", 30), produtor("(produtor sem nome)", "", "", 30)},
         {"(produtor sem nome) (30) #1", "(produtor sem nome) (30) #2"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The whole list is compared, so the labels must also come back in the order of the
        // producers given.
        EXPECT_EQ(panel::rotulosProdutores(c.produtores), c.esperados);
    }
}

// Line 10, 06-08/05/2024. Chambers 200 and 201 share code 5; chamber 202 (code 7) is only
// opened at a time of day, which report R10 never finds on a date. Each day has two
// readings whose mean and median end in a half hundredth: 5.625, 5.635, 5.645. Every
// reading is one producer's; producers 1 and 2 share a name, 3 and 4 a long beginning,
// 5 and 6 have none.
const char *const kFidelityRows = R"(
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CIDADE, UF) VALUES
  (1, 'Frigorífico Teste', '4321', 'Campo Grande', 'MS');
INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, TIPO_PROCESSO) VALUES
  (10, 1, 'Linha Um', 1, 'M');
INSERT INTO KORVA_MAT.CAMARA (ID_CAMARA, CODIGO_CAMARA, DESCRICAO, TIPO_CAMARA, ATIVO) VALUES
  (200, 5, 'Câmara 05 A', 'C', 1), (201, 5, 'Câmara 05 B', 'C', 1), (202, 7, 'Câmara 07', 'C', 1);
INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES
  (3, 'MI', 'Mercado Interno', 'P', 3, 1, 'N');
INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA) VALUES (1, 'Normal', 0);
INSERT INTO KORVA_PEC.IDADE (ID_IDADE, DESCRICAO) VALUES (1, 'Até 24 meses');
INSERT INTO KORVA_PEC.PECUARISTA (ID_PECUARISTA, NOME) VALUES
  (1, 'Antônio dos Santos'), (2, 'Antônio dos Santos'), (3, 'Fazendeiro Com Um Nome Muito Comprido Alfa'),
  (4, 'Fazendeiro Com Um Nome Muito Comprido Beta'), (5, ' '), (6, '  ');
INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, MUNICIPIO, UF) VALUES
  (1, 1, 'Fazenda Norte', 'Campo Grande', 'MS'), (2, 2, 'Fazenda Sul', 'Campo Grande', 'MS'),
  (3, 3, 'Estância A', 'Dourados', 'MS'), (4, 4, 'Estância B', 'Dourados', 'MS'),
  (5, 5, 'Sítio Um', 'Maracaju', 'MS'), (6, 6, 'Sítio Dois', 'Maracaju', 'MS');
INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_PECUARISTA, ID_PROPRIEDADE_RURAL, DATA) VALUES
  (1, 1, 1, 1, '2024-05-01'), (2, 1, 2, 2, '2024-05-01'), (3, 1, 3, 3, '2024-05-01'),
  (4, 1, 4, 4, '2024-05-01'), (5, 1, 5, 5, '2024-05-01'), (6, 1, 6, 6, '2024-05-01');
INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES
  (1, 1, 1, '2024-05-06', 3), (2, 2, 2, '2024-05-06', 3), (3, 3, 3, '2024-05-07', 3),
  (4, 4, 4, '2024-05-07', 3), (5, 5, 5, '2024-05-08', 3), (6, 6, 6, '2024-05-08', 3);
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_IDADE, SEXO, RESULTADO_CLASSIFICACAO, PROCEDENCIA_PH, PROCEDENCIA_PH_B) VALUES
  (1, 1, 1, '2024-05-06', 1, 1, 1, 'M', 'EX', NULL, NULL), (2, 2, 1, '2024-05-06', 2, 1, 1, 'M', 'EX', NULL, NULL),
  (3, 3, 1, '2024-05-07', 1, 1, 1, 'M', 'EX', NULL, NULL), (4, 4, 1, '2024-05-07', 2, 1, 1, 'M', 'EX', NULL, NULL),
  (5, 5, 1, '2024-05-08', 1, 1, 1, 'M', 'EX', NULL, NULL), (6, 6, 1, '2024-05-08', 2, 1, 1, 'M', 'EX', NULL, NULL);
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, ID_LINHA_PRODUCAO, DATA_ABATE) VALUES
  (1, 200, 10, '2024-05-06'), (2, 200, 10, '2024-05-07'), (3, 201, 10, '2024-05-08'),
  (4, 202, 10, '2024-05-06 08:30:00'), (5, 202, 10, '2024-05-07 14:00:00'), (6, 202, 10, '2024-05-08 06:00:00');
INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM (ID_HISTORICO_ABERTURA_CAMARA_ITEM, ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH) VALUES
  (1, 1, 1, 1, 5.62), (2, 1, 2, 1, 5.63), (3, 2, 3, 1, 5.63), (4, 2, 4, 1, 5.64),
  (5, 3, 5, 1, 5.64), (6, 3, 6, 1, 5.65),
  (7, 4, 1, 2, 6.50), (8, 5, 3, 2, 6.50), (9, 6, 5, 2, 6.50);
)";

// One plant, loaded from kFidelityRows, serves all tests of this suite. They must leave its rows
// as they are, because the expected counts below are worked out from those rows.
class PanelFidelity : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_plant = new PanelPlant(QString::fromUtf8(kFidelityRows)); }
    static void TearDownTestSuite()
    {
        delete s_plant;
        s_plant = nullptr;
    }
    // Code that goes through Global_Library has to find the same library that sessao() takes its
    // connection from, so the pointer is set before each test.
    void SetUp() override { Global_Library = s_plant->library.get(); }
    static db::Connection &sessao() { return *s_plant->library->DBXConnection; }

    static PanelPlant *s_plant;
};

PanelPlant *PanelFidelity::s_plant = nullptr;

TEST_F(PanelFidelity, MeansAndMediansEndingInAHalfArePrintedAsTheRuleSays)
{
    const Painel p = panel::lerPainel(sessao(), pedido(dia(6), dia(8), {10}), {});
    const panel::Tabela dias = panel::tabelaDias(p);
    ASSERT_EQ(dias.linhas.size(), 3);
    // The columns are found by their titles, so their position in the table may change without
    // touching this test.
    const int media = int(dias.colunas.indexOf(QStringLiteral("Média")));
    const int mediana = int(dias.colunas.indexOf(QStringLiteral("Mediana")));
    // One list serves both columns because each day has two counted readings, whose median equals
    // their mean. On the 6th, 5.62 and 5.63 give 5.625, which goes to the even 5,62; on the 7th,
    // 5.635 goes up to 5,64. Were the timed opening's 6.50 counted too, the mean of the 6th would
    // be 17.75/3, about 5.92.
    const char *const esperados[] = {"5,62", "5,64", "5,64"}; // 5.625, 5.635, 5.645
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(dias.linhas[i].first().toStdString());
        EXPECT_EQ(dias.linhas[i][media], QString::fromUtf8(esperados[i]));
        EXPECT_EQ(dias.linhas[i][mediana], QString::fromUtf8(esperados[i]));
        // The workbook stores the number it prints.
        EXPECT_DOUBLE_EQ(panel::medianaImpressa(p.dias[i].medidas),
                         QString(dias.linhas[i][mediana]).replace(u',', u'.').toDouble());
    }
    // The exact median is kept for what is not printed.
    EXPECT_DOUBLE_EQ(p.dias[1].medidas.mediana, 5.635);
}

TEST_F(PanelFidelity, TwoChambersOfOneCodeAreTwoRows)
{
    const Painel p = panel::lerPainel(sessao(), pedido(dia(6), dia(8), {10}), {});
    // Rows are kept apart by chamber id and not by code. Grouping by code would merge 200 and 201
    // into a single row with six readings.
    ASSERT_EQ(p.camaras.size(), 2) << "the timed openings' chamber 7 is on no day";
    EXPECT_EQ(p.camaras[0].id, 200);
    EXPECT_EQ(p.camaras[0].codigo, 5);
    EXPECT_EQ(p.camaras[0].descricao, QStringLiteral("Câmara 05 A"));
    // Chamber 200 was opened on the 6th and the 7th with two readings each time, and chamber 201
    // only on the 8th, which gives 4 and 2.
    EXPECT_EQ(p.camaras[0].medidas.lidas, 4);
    EXPECT_EQ(p.camaras[1].id, 201);
    EXPECT_EQ(p.camaras[1].codigo, 5);
    EXPECT_EQ(p.camaras[1].descricao, QStringLiteral("Câmara 05 B"));
    EXPECT_EQ(p.camaras[1].medidas.lidas, 2);
    const panel::Tabela t = panel::tabelaCamaras(p);
    ASSERT_EQ(t.linhas.size(), 2);
    EXPECT_EQ(t.linhas[0][1], QStringLiteral("Câmara 05 A"));
    EXPECT_EQ(t.linhas[1][1], QStringLiteral("Câmara 05 B"));
}

TEST_F(PanelFidelity, EveryBarOfTheProducersChartHasItsOwnLabel)
{
    panel::PainelLimites limites;
    // Each producer has just one counted reading, as the second reading of producers 1, 3 and 5
    // hangs on a timed opening. A higher minimum could leave the chart without the bars this test
    // is about.
    limites.minimoLeituras = 1;
    const Painel p = panel::lerPainel(sessao(), pedido(dia(6), dia(8), {10}), limites);
    ASSERT_EQ(p.produtores.size(), 6);
    // The chart belongs to no scene or view here, so the test owns it and has to free it.
    const std::unique_ptr<QChart> chart(panel::graficoProdutores(p));
    const auto series = chart->series();
    ASSERT_EQ(series.size(), 1);
    const auto *barras = qobject_cast<QHorizontalBarSeries *>(series.first());
    ASSERT_TRUE(barras);
    const auto eixos = chart->axes(Qt::Vertical);
    ASSERT_EQ(eixos.size(), 1);
    const QStringList categorias = qobject_cast<QBarCategoryAxis *>(eixos.first())->categories();
    // Bars are matched to categories by position. A set with more or fewer values than there are
    // labels would put a bar beside another producer's name.
    for (const QBarSet *set : barras->barSets())
        EXPECT_EQ(set->count(), categorias.size());
    EXPECT_EQ(categorias.size(), 6);
    // The set drops duplicates, so six entries left means six different labels. An axis shows
    // identical category labels only once, so two producers with one label would leave a bar
    // without its own.
    EXPECT_EQ(QSet<QString>(categorias.begin(), categorias.end()).size(), 6)
        << categorias.join('|').toStdString();

    // The PDF shows the same six labels, each once.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("painel.pdf"));
    // Starts at a value that is not success, so the check below cannot pass unless the run reports
    // its exit code.
    int saida = -1;
    // The host is a separate process and knows nothing of limites, so the same minimum is passed
    // to it as a settings line. Without it the PDF could show other producers than the chart built
    // above.
    const QString log =
        runHost(*s_plant, {"--panel", pdf, "--from", "06/05/2024", "--to", "08/05/2024"},
                "minimo_leituras=1\n", &saida);
    ASSERT_EQ(saida, 0) << log.toStdString();
    QProcess texto;
    // Needs pdftotext on the PATH. It reads the first page only and writes the text to standard
    // output, which is what the final dash asks for.
    texto.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    // Line breaks and runs of spaces become single spaces, here and in each label below, so a
    // label still matches where the extracted text is broken at a space.
    const QString pagina = QString::fromUtf8(texto.readAllStandardOutput()).simplified();
    for (const QString &rotulo : categorias) {
        SCOPED_TRACE(rotulo.toStdString());
        // Zero would mean that a label was cut or left out on the page, and two that it stands
        // there more than once.
        EXPECT_EQ(pagina.count(rotulo.simplified()), 1) << pagina.toStdString();
    }
    // The charts' values, on their axes and bars, use the decimal comma as the tables do.
    static const QRegularExpression pontoDecimal(
        QStringLiteral("(?<![\\d.,])\\d{1,2}\\.\\d{1,2}(?!\\d)"));
    // The pattern finds 5.62 but not 1.234, because at most two digits may follow the point; a
    // thousands separator is therefore no failure.
    EXPECT_FALSE(pagina.contains(pontoDecimal)) << pagina.toStdString();
    // A number such as 63,6% has to be present, so the check before this one cannot pass merely
    // because no text was extracted.
    static const QRegularExpression parte(QStringLiteral("\\d,\\d%"));
    EXPECT_TRUE(pagina.contains(parte)) << pagina.toStdString();
    EXPECT_FALSE(pagina.contains(QStringLiteral("%%"))) << pagina.toStdString();
}

} // namespace

// A day of a period is that day on its own, and what report R10's totals box counts for
// it, even where openings carry a time of day on the first, a middle and the last day, and
// where a reading of the first day names a carcass of the last: the carcasses are read by
// the band of ids the readings name, whatever the carcasses' own dates.
TEST(PanelPeriod, EachDayOfAPeriodIsTheDayOnItsOwnAndReportR10sTotal)
{
    // The demo's first opening of line 1 on each day moves to a time of that day.
    QString horas;
    // Once moved to 10:15, an opening no longer equals the bare date, so a comparison by date
    // alone misses it. The single arg(d) fills both places marked %1, which keeps each opening on
    // its own day.
    for (const int d : {6, 7, 8})
        horas += QStringLiteral(
                     "UPDATE KORVA_PEC.HISTORICO_ABERTURA_CAMARA SET DATA_ABATE = '2024-05-0%1 "
                     "10:15:00' WHERE ID_HISTORICO_ABERTURA_CAMARA = (SELECT "
                     "MIN(ID_HISTORICO_ABERTURA_CAMARA) FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA "
                     "WHERE ID_LINHA_PRODUCAO = 1 AND DATA_ABATE = '2024-05-0%1');\n")
                     .arg(d);
    // Over the counted readings of line 1 on a day: active chambers of type 'C', sides A, B.
    const auto lidas = [](const char *expressao, int d) {
        // The date is compared for equality, so openings with a time of day are left out. This
        // relies on the script's order: the moves above come first, and the minimum and maximum
        // ids taken with this query then belong to readings that still count.
        return QStringLiteral("SELECT %1 FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I, "
                              "KORVA_PEC.HISTORICO_ABERTURA_CAMARA H, KORVA_MAT.CAMARA C WHERE "
                              "H.ID_HISTORICO_ABERTURA_CAMARA = I.ID_HISTORICO_ABERTURA_CAMARA AND "
                              "C.ID_CAMARA = H.ID_CAMARA AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C' "
                              "AND I.BANDA IN (1, 2) AND H.ID_LINHA_PRODUCAO = 1 AND "
                              "H.DATA_ABATE = '2024-05-0%2'")
            .arg(QLatin1String(expressao))
            .arg(d);
    };
    // The first counted reading of the first day names the last carcass counted on the last.
    horas += QStringLiteral("UPDATE KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM SET ID_REGISTRO_ABATE "
                            "= (%1) WHERE ID_HISTORICO_ABERTURA_CAMARA_ITEM = (%2);\n")
                 .arg(lidas("MAX(I.ID_REGISTRO_ABATE)", 8),
                      lidas("MIN(I.ID_HISTORICO_ABERTURA_CAMARA_ITEM)", 6));
    // The added statements leave a reading of the 6th that names a carcass counted on the 8th.
    // Taking the day from the carcass, or reading only carcasses of the period's first day, would
    // change the counts compared below.
    const auto plant = PanelPlant::demo(40, 3, 3, horas);
    db::Connection &c = *plant->library->DBXConnection;
    const Painel periodo = panel::lerPainel(c, pedido(dia(6), dia(8), {1}), {});
    ASSERT_EQ(periodo.dias.size(), 3);
    qint64 soma = 0;
    for (const panel::PainelDia &d : periodo.dias) {
        SCOPED_TRACE(d.data.toString(Qt::ISODate).toStdString());
        // The same day is read again as a period of one day over the same connection, so a
        // difference can only come from how the longer period is split into days.
        const Painel sozinho = panel::lerPainel(c, pedido(d.data, d.data, {1}), {});
        EXPECT_EQ(d.medidas.lidas, sozinho.total.lidas);
        EXPECT_EQ(d.medidas.comPh, sozinho.total.comPh);
        EXPECT_EQ(d.medidas.acima1, sozinho.total.acima1);
        reports::R10Selection selecao;
        selecao.idLinhaProducao = 1;
        selecao.dataAbate = d.data;
        reports::R10Run r10(c);
        r10.start(selecao);
        // The report gives its total as a double. Counts of this size are exact in a double, so
        // comparing for equality is sound.
        EXPECT_EQ(double(d.medidas.lidas), r10.modelo().totalMeiasCarcacas());
        soma += d.medidas.lidas;
    }
    // Together with the daily checks this shows that no reading is lost between days or counted on
    // two of them.
    EXPECT_EQ(periodo.total.lidas, soma);
}

TEST(PanelControlLimits, AgreeWithHandComputedBinomials)
{
    // The limits are p plus and minus three times the square root of p(1-p)/n: for 0.2 and 100
    // that is 0.2 plus and minus 0.12. For 0.05 and 10 the lower one would be about -0.157, which
    // no proportion can be, hence the zero.
    const panel::LimitesP p100 = panel::limitesTresSigma(0.2, 100); // sigma 0.04
    EXPECT_NEAR(p100.inferior, 0.08, 1e-12);
    EXPECT_NEAR(p100.superior, 0.32, 1e-12);
    const panel::LimitesP p10 = panel::limitesTresSigma(0.05, 10); // sigma 0.068920...
    EXPECT_EQ(p10.inferior, 0.0) << "cut at zero";
    EXPECT_NEAR(p10.superior, 0.05 + 3 * std::sqrt(0.0475 / 10), 1e-12);

    struct Cauda
    {
        qint64 x, n;
        double p, esperado;
    };
    // The expected values are P(X >= x), with x itself included: 8 of 10 at one half is (45 + 10 +
    // 1)/1024. The edges are covered too: x of 0 gives 1, and x above n gives 0.
    const Cauda caudas[] = {
        {8, 10, 0.5, 56.0 / 1024}, {0, 5, 0.2, 1.0},   {5, 5, 0.2, 0.00032},
        {5, 20, 0.1, 0.0431745},   {11, 10, 0.5, 0.0}, {1, 10, 0.5, 1023.0 / 1024},
    };
    for (const Cauda &c : caudas) {
        SCOPED_TRACE(std::to_string(c.x) + " de " + std::to_string(c.n));
        EXPECT_NEAR(panel::caudaSuperior(c.x, c.n, c.p), c.esperado, 1e-6);
    }
    // Binomial(10, 0.5): P(X <= 1) = 11/1024, P(X <= 2) = 56/1024, P(X <= 7) = 968/1024,
    // P(X <= 8) = 1013/1024, P(X <= 9) = 1023/1024.
    EXPECT_EQ(panel::quantilBinomial(10, 0.5, 0.025), 2);
    // The quantile is the smallest count whose cumulative probability reaches the level. For
    // 0.975, 968/1024 is about 0.945 and too small, while 1013/1024 is about 0.989, so the answer
    // is 8.
    EXPECT_EQ(panel::quantilBinomial(10, 0.5, 0.975), 8);
    EXPECT_EQ(panel::quantilBinomial(10, 0.5, 0.999), 9);
    EXPECT_EQ(panel::sinalDoProdutor(8, 10, 0.5), panel::Sinal::Nenhum);
    // A producer has to be strictly above the quantile to get a signal. 8 equals the 0.975
    // quantile and gives none, 9 passes it but only equals the 0.999 quantile, and 10 passes both.
    EXPECT_EQ(panel::sinalDoProdutor(9, 10, 0.5), panel::Sinal::Acima95);
    EXPECT_EQ(panel::sinalDoProdutor(10, 10, 0.5), panel::Sinal::Acima998);
    // A large sample lands where the normal approximation says, within a count or two.
    const double sigma = std::sqrt(100000 * 0.3 * 0.7);
    // Sigma is about 144.9, so the two quantiles are expected near 30284 and 30448. The tolerance
    // of 2.5 leaves room for whole counts and for the slight skew of the binomial.
    EXPECT_NEAR(double(panel::quantilBinomial(100000, 0.3, 0.975)), 30000 + 1.96 * sigma, 2.5);
    EXPECT_NEAR(double(panel::quantilBinomial(100000, 0.3, 0.999)), 30000 + 3.09 * sigma, 2.5);
    // The funnel narrows as readings grow.
    const QVector<panel::PontoDoFunil> curvas = panel::curvasDoFunil(0.3, 30, 3000);
    ASSERT_GE(curvas.size(), 30);
    // The curves must start and end exactly at the sample sizes asked for, whatever steps are
    // taken between them.
    EXPECT_EQ(curvas.front().leituras, 30);
    EXPECT_EQ(curvas.back().leituras, 3000);
    EXPECT_GT(curvas.front().superior998 - curvas.front().inferior998,
              curvas.back().superior998 - curvas.back().inferior998);
    // The 95 limit may touch the 998 limit but not lie outside it, or a producer could pass the
    // stricter one without passing the other.
    EXPECT_LE(curvas.back().superior95, curvas.back().superior998);
}

TEST(PanelControlLimits, ProducersAboveTheirLimitsComeFirst)
{
    const auto plant = PanelPlant::demo(60, 4, 3);
    db::Connection &c = *plant->library->DBXConnection;
    panel::PainelLimites limites;
    limites.minimoLeituras = 5;
    const Painel p = panel::lerPainel(c, pedido(dia(6), dia(8), {1, 2}), limites);
    // With only a few producers the ordering checked in the loop would say little.
    ASSERT_GT(p.produtores.size(), 3);
    for (int i = 0; i < p.produtores.size(); ++i) {
        const panel::PainelProdutor &r = p.produtores[i];
        SCOPED_TRACE(r.nome.toStdString());
        // The signal is worked out again from the producer's own counts and the panel's centre.
        // Below five readings it has to be Nenhum, however high the share of readings above the
        // limit.
        const panel::Sinal esperado =
            r.medidas.comPh < limites.minimoLeituras
                ? panel::Sinal::Nenhum
                : panel::sinalDoProdutor(r.medidas.acima1, r.medidas.comPh, p.centro());
        EXPECT_EQ(r.sinal, esperado);
        if (i > 0) {
            // The order rests on the numeric values of Sinal, with the larger ones first.
            // Reordering the enumerators changes what this line checks and how the producers are
            // sorted.
            EXPECT_LE(int(r.sinal), int(p.produtores[i - 1].sinal)) << "ordered by signal";
        }
    }
    const panel::Tabela t = panel::tabelaProdutores(p);
    EXPECT_EQ(t.colunas.back(), QStringLiteral("Sinal"));
    ASSERT_EQ(t.linhas.size(), p.produtores.size());
    // The table must keep the panel's order, so its first row carries the signal of the first
    // producer, in the last column.
    EXPECT_EQ(t.linhas.front().back(), panel::textoSinal(p.produtores.front().sinal));
}
