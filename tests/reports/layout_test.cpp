// The printed report on the small plant, checked on the generated pages.
#include "plantfixture.h"
#include "qtprint.h"

#include "tests/common/screenshots.h"

#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "engine/engine.h"
#include "reports/r10data.h"
#include "reports/r10layout.h"
#include "reports/r10queries.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace reports;

namespace {

class LayoutTest : public ::testing::Test
{
protected:
    LayoutTest()
    {
        filtros.idLinhaProducao = 10;
        filtros.dataAbate = QDate(2024, 5, 6);
        filtros.situacao = 2;
        layout.logoProvider = [this]() -> std::optional<QImage> {
            ++logoCalls;
            QImage logo(40, 20, QImage::Format_RGB32);
            logo.fill(Qt::blue);
            return logo;
        };
    }

    std::vector<engine::Page> generate()
    {
        data.OpenRelatorio(filtros);
        engine::PageCache cache(layout.ppRelatorio);
        cache.generateAll();
        std::vector<engine::Page> pages;
        for (int i = 1; i <= cache.pageCount(); ++i)
            pages.push_back(*cache.page(i));
        return pages;
    }

    static QStringList texts(const std::vector<engine::Page> &pages, const QString &element)
    {
        QStringList out;
        for (const engine::Page &page : pages) {
            for (const engine::Primitive *p : page.findElement(element))
                out << p->text;
        }
        return out;
    }

    PlantFixture plant;
    R10Data data{*Global_Library->DBXConnection};
    R10Filtros filtros;
    R10Layout layout{data, filtros};
    int logoCalls = 0;
};

TEST_F(LayoutTest, HeaderShowsFiltersDateAndSituation)
{
    filtros.listaLoteFiltro = "1, 2";
    const auto pages = generate();
    ASSERT_EQ(pages.size(), 1u);
    const engine::Page &page = pages.front();
    EXPECT_EQ(texts(pages, "ppLblCamara"), QStringList({"<Todas>"}));
    EXPECT_EQ(texts(pages, "ppLblLote"), QStringList({"1, 2"}));
    EXPECT_EQ(texts(pages, "ppDBText10"), QStringList({"06/05/2024"}));
    EXPECT_EQ(texts(pages, "ppDBText15"), QStringList({"Todas"}));
    EXPECT_FALSE(page.findText("Registro de pH em Meias Carcaças").empty());
    EXPECT_FALSE(page.findText("Motivo Desclassificação").empty());
    EXPECT_EQ(page.size, QSizeF(297, 210));
    ASSERT_EQ(page.findElement("ppImage1").size(), 1u);
}

TEST_F(LayoutTest, ConformeParaCellIsRedExactlyForCarcassesWithAnomalies)
{
    const auto pages = generate();
    QList<QColor> fills, inks;
    for (const engine::Primitive *p : pages.front().findElement("ppShape18"))
        fills << p->fill;
    for (const engine::Primitive *p : pages.front().findElement("ppDBText24"))
        inks << p->color;
    // Rows of opening 1 (101-A, 101-B, 102-A, 102-B) then opening 2 (202-A, 202-B).
    const QList<QColor> expectedFill{Qt::white, Qt::white, Qt::red, Qt::red, Qt::white, Qt::white};
    const QList<QColor> expectedInk{Qt::black, Qt::black, Qt::white, Qt::white, Qt::black, Qt::black};
    EXPECT_EQ(fills, expectedFill);
    EXPECT_EQ(inks.size(), expectedInk.size());
    for (int i = 0; i < std::min(inks.size(), expectedInk.size()); ++i)
        EXPECT_EQ(inks[i], expectedInk[i]) << i;

    struct Case
    {
        const char *anomalias;
        bool marcada;
    };
    const Case cases[] = {{"", false}, {"   ", false}, {" \t ", false}, {"101", true}, {"  101 ", true}, {",", true}};
    for (const Case &c : cases)
        EXPECT_EQ(R10Layout::AnomaliaMarcada(c.anomalias), c.marcada) << '"' << c.anomalias << '"';
}

TEST_F(LayoutTest, WeightsPrintWithThreeDecimalsAndGrouping)
{
    layout.ppRelatorio.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const auto pages = generate();
    const QStringList pesos = texts(pages, "ppDBTextItem_PESO_BANDA119.6");
    EXPECT_EQ(pesos.mid(0, 4), QStringList({"120,500", "119,500", "1.100,250", "101,000"}));
}

TEST_F(LayoutTest, TotalsCoverEveryOpeningOfTheReport)
{
    const auto pages = generate();
    // 8 readings in opening 1 (carcasses left out of the items included) and 2 in opening 2.
    EXPECT_EQ(texts(pages, "ppDBCalc1"), QStringList({"10"}));
    // A second generation counts again from zero.
    EXPECT_EQ(texts(generate(), "ppDBCalc1"), QStringList({"10"}));
}

TEST_F(LayoutTest, LegendAndSignaturesFollowTheTally)
{
    auto bottomOf = [](const engine::Page &page, const QString &element) {
        double bottom = 0;
        for (const engine::Primitive *p : page.findElement(element))
            bottom = std::max(bottom, p->rect.bottom());
        return bottom;
    };
    auto topOf = [](const engine::Page &page, const QString &element) {
        double top = 1e9;
        for (const engine::Primitive *p : page.findElement(element))
            top = std::min(top, p->rect.top());
        return top;
    };

    auto pages = generate();
    EXPECT_EQ(texts(pages, "ppDBCalc2"), QStringList({"18"}));
    EXPECT_GT(topOf(pages.back(), "ppLineAssinatura1"), bottomOf(pages.back(), "ppDBCalc2"));

    // Lot 2 alone: no anomalies, so no legend, and the signatures come below the totals.
    ClearClausulaIn(ChaveLote);
    AddClausulaIn(ChaveLote, data::Variant::fromInteger(2));
    filtros.filtrarLote = 1;
    pages = generate();
    EXPECT_TRUE(texts(pages, "ppDBCalc2").isEmpty());
    EXPECT_TRUE(pages.back().findText("Motivo Desclassificações").empty());
    EXPECT_GT(topOf(pages.back(), "ppLineAssinatura1"), bottomOf(pages.back(), "ppDBCalc1"));
    EXPECT_EQ(plant.countClausulaIn(ChaveContagemAnomalias), 0);
}

/// A word of a PDF page and its box in points from the top left (pdftotext -bbox).
struct PdfWord
{
    QString text;
    QRectF box;
};

std::vector<PdfWord> pdfWords(const QString &file)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    EXPECT_TRUE(reader.waitForFinished(60000));
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

TEST_F(LayoutTest, SignaturesFollowATotalsTableTallerThanTheLegend)
{
    // 07/05/2024: nine half carcasses of nine rendering classes, so nine status texts in
    // the totals, and one anomaly code, so a legend of one row.
    QString rows = QStringLiteral(
        "INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, "
        "ID_DESTINO_ABATE) VALUES (3, 1, 3, '2024-05-07', 3);\n"
        "INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, ID_CAMARA, "
        "ID_LINHA_PRODUCAO, DATA_ABATE) VALUES (4, 100, 10, '2024-05-07');\n"
        "INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
        "ID_PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, BANDA) VALUES (20, 21, 1, 1, NULL);\n");
    for (int i = 1; i <= 9; ++i) {
        rows +=
            QStringLiteral(
                "INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA, "
                "MOTIVO_DESCLASSIFICACAO) VALUES (1%1, 'Graxaria', 1, 'Graxaria %1');\n"
                "INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, "
                "CODIGO_EMPRESA, "
                "DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, NUMERO_BRINCO, ID_IDADE, SEXO, "
                "ID_QUALIDADE, "
                "RESULTADO_CLASSIFICACAO) VALUES (2%1, 3, 1, '2024-05-07', 30%1, 1%1, 'BR-3%1', 1, "
                "'M', 1, "
                "'NC');\n"
                "INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, "
                "ID_REGISTRO_ABATE, "
                "CARCACA1, CARCACA2, PESO1, PESO2) VALUES (2%1, 3, 2%1, 1, 2, 100, 100);\n"
                "INSERT INTO KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM "
                "(ID_HISTORICO_ABERTURA_CAMARA_ITEM, "
                "ID_HISTORICO_ABERTURA_CAMARA, ID_REGISTRO_ABATE, BANDA, VALOR_PH, "
                "RESULTADO_CLASSIFICACAO) "
                "VALUES (2%1, 4, 2%1, 1, 6.0, 'NC');\n")
                .arg(i);
    }
    plant.exec(rows);
    filtros.dataAbate = QDate(2024, 5, 7);
    data.OpenRelatorio(filtros);
    const QString file = plant.dir.filePath(QStringLiteral("assinaturas.pdf"));
    ASSERT_EQ(engine::PdfDevice(file).write(layout.ppRelatorio), 1);
    r10test::keepFile(file, QStringLiteral("r10-signatures.pdf"));

    const std::vector<PdfWord> words = pdfWords(file);
    auto find = [&](const QString &text) {
        std::vector<QRectF> boxes;
        for (const PdfWord &w : words) {
            if (w.text == text)
                boxes.push_back(w.box);
        }
        return boxes;
    };
    ASSERT_EQ(find(QStringLiteral("elevado")).size(), 1u) << "one legend row";
    // The rows' own status cells print the same texts far to the right of the totals.
    std::vector<QRectF> statuses;
    for (const QRectF &box : find(QStringLiteral("Graxaria"))) {
        if (box.left() < 100 * 72 / 25.4)
            statuses.push_back(box);
    }
    ASSERT_EQ(statuses.size(), 9u);
    // The totals' own "Total" is the one furthest left.
    const std::vector<QRectF> totals = find(QStringLiteral("Total"));
    ASSERT_FALSE(totals.empty());
    const QRectF totalsTotal =
        *std::min_element(totals.begin(), totals.end(),
                          [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    double tablesEnd = totalsTotal.bottom();
    for (const QRectF &status : statuses)
        tablesEnd = std::max(tablesEnd, status.bottom());
    for (const char *caption : {"Inspetor", "Supervisor", "Garantia"}) {
        const std::vector<QRectF> boxes = find(QString::fromUtf8(caption));
        ASSERT_EQ(boxes.size(), 1u) << caption;
        EXPECT_GT(boxes.front().top(), tablesEnd) << caption;
    }
}

TEST_F(LayoutTest, EmissionDateOnlyWhenSwitchedOn)
{
    for (bool on : {true, false}) {
        filtros.ImprimiDataEmissao = on;
        const auto pages = generate();
        EXPECT_EQ(pages.front().findText("Emissão:").size(), on ? 1u : 0u);
        EXPECT_EQ(texts(pages, "ppSystemVariable1").size(), on ? 1 : 0);
        EXPECT_EQ(texts(pages, "ppDBText12"), QStringList({"TESTE"}));
        EXPECT_EQ(texts(pages, "ppSystemVariable2"), QStringList({"Página 1"}));
    }
}

TEST_F(LayoutTest, LogoIsFetchedOnceAndAFailureLeavesItEmpty)
{
    generate();
    generate();
    EXPECT_EQ(logoCalls, 1);
    EXPECT_FALSE(layout.ppImage1->image().isNull());

    R10Layout broken(data, filtros);
    broken.logoProvider = []() -> std::optional<QImage> { throw std::runtime_error("sem logotipo"); };
    data.OpenRelatorio(filtros);
    engine::PageCache cache(broken.ppRelatorio);
    cache.generateAll();
    EXPECT_EQ(cache.pageCount(), 1);
    EXPECT_TRUE(broken.ppImage1->image().isNull());
    EXPECT_EQ(broken.ppImage1Tag, 1);
}

} // namespace
