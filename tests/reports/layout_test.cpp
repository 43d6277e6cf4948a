// The printed report on the small plant, checked on the generated pages.
#include "plantfixture.h"
#include "qtprint.h"

#include "tests/common/pdfwords.h"
#include "tests/common/screenshots.h"
#include "tests/engine/goldenwords.h"

#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "engine/engine.h"
#include "reports/r10data.h"
#include "reports/r10layout.h"
#include "reports/r10model.h"
#include "reports/r10queries.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Generates the report's pages from a model and looks up what was printed by element name, as
// text, colour or position. The layout is tied to the fixture's filters and model once, so tests
// change those two objects in place and generate again. Most go through generate, which reads the
// model from the plant's database and then lays out the pages. Others fill the model by hand and
// close the connection, which shows that printing needs the model alone. Where the final position
// matters, the report is written as a PDF and its words are read back.
class LayoutTest : public ::testing::Test
{
protected:
    LayoutTest()
    {
        filtros.idLinhaProducao = 10;
        filtros.dataAbate = QDate(2024, 5, 6);
        filtros.situacao = 2;
        // Stands in for the stored logo with a small blue picture and counts the calls, so that a
        // test can tell how often the logo is asked for.
        layout.logoProvider = [this]() -> std::optional<QImage> {
            ++logoCalls;
            QImage logo(40, 20, QImage::Format_RGB32);
            logo.fill(Qt::blue);
            return logo;
        };
    }

    // Assigns the new model to the member the layout already refers to, then lays out the pages in
    // a new cache. Page numbers start at 1, and the pages are copied because the cache ends with
    // this call.
    std::vector<engine::Page> generate()
    {
        modelo = lerModelo(data, filtros);
        engine::PageCache cache(layout.ppRelatorio);
        cache.generateAll();
        std::vector<engine::Page> pages;
        for (int i = 1; i <= cache.pageCount(); ++i)
            pages.push_back(*cache.page(i));
        return pages;
    }

    // Gathers an element's texts over the given pages in page order, so a detail field comes back
    // as its printed column. A blank cell stays in the list as an empty text, and an element that
    // was not printed gives an empty list.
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
    R10Modelo modelo;
    // Declared after the model and the filters it is tied to, so both exist when it is built.
    // Putting other objects in their place would leave the layout printing the old ones.
    R10Layout layout{modelo, filtros};
    int logoCalls = 0;
};

TEST_F(LayoutTest, HeaderShowsFiltersDateAndSituation)
{
    // Sets the text the heading shows. Restricting the rows to a lot takes filtrarLote and the
    // clause list, as LegendAndSignaturesFollowTheTally does.
    filtros.listaLoteFiltro = "1, 2";
    const auto pages = generate();
    ASSERT_EQ(pages.size(), 2u); // the summary does not fit below the ten rows
    const engine::Page &page = pages.front();
    // The heading is printed again on page 2, so each text is looked for on page 1 alone to be
    // found once.
    const std::vector<engine::Page> first{page};
    EXPECT_EQ(texts(first, "ppLblCamara"), QStringList({"<Todas>"}));
    EXPECT_EQ(texts(first, "ppLblLote"), QStringList({"1, 2"}));
    EXPECT_EQ(texts(first, "ppDBText10"), QStringList({"06/05/2024"}));
    EXPECT_EQ(texts(first, "ppDBText15"), QStringList({"Todas"}));
    EXPECT_EQ(texts({pages.back()}, "ppDBText15"), QStringList({"Todas"}));
    EXPECT_FALSE(page.findText("Registro de pH em Meias Carcaças").empty());
    EXPECT_FALSE(page.findText("Motivo Desclassificação").empty());
    // A4 landscape, in millimetres.
    EXPECT_EQ(page.size, QSizeF(297, 210));
    ASSERT_EQ(page.findElement("ppImage1").size(), 1u);
}

TEST_F(LayoutTest, ConformeParaCellIsRedExactlyForCarcassesWithAnomalies)
{
    const auto pages = generate();
    QList<QColor> fills, inks;
    // The cell is made of two elements, the shape that gives the background and the text over it,
    // so the two colours are gathered apart and compared by row.
    for (const engine::Primitive *p : pages.front().findElement("ppShape18"))
        fills << p->fill;
    for (const engine::Primitive *p : pages.front().findElement("ppDBText24"))
        inks << p->color;
    // Rows of opening 1 (101-A, 101-B, 102-A, 102-B, 103-A, 103-B, 201-A, 201-B) then
    // opening 2 (202-A, 202-B).
    const QColor w = Qt::white, r = Qt::red, k = Qt::black;
    // Carcasses 102 and 103 are the ones with anomalies. Both halves of each are red with white
    // ink, entries 2 to 5 counted from 0; the others are white with black ink.
    const QList<QColor> expectedFill{w, w, r, r, r, r, w, w, w, w};
    const QList<QColor> expectedInk{k, k, w, w, w, w, k, k, k, k};
    EXPECT_EQ(fills, expectedFill);
    EXPECT_EQ(inks.size(), expectedInk.size());
    // The size check above does not stop the test, so the loop stays within the shorter list.
    for (int i = 0; i < std::min(inks.size(), expectedInk.size()); ++i)
        EXPECT_EQ(inks[i], expectedInk[i]) << i;

    struct Case
    {
        const char *anomalias;
        bool marcada;
    };
    // Anything but white space marks the cell: a lone comma does, though it names no code, while
    // blanks and tabs do not.
    const Case cases[] = {{"", false},   {"   ", false},   {" \t ", false},
                          {"101", true}, {"  101 ", true}, {",", true}};
    for (const Case &c : cases)
        EXPECT_EQ(R10Layout::AnomaliaMarcada(c.anomalias), c.marcada) << '"' << c.anomalias << '"';
}

TEST_F(LayoutTest, WeightsPrintWithThreeDecimalsAndGrouping)
{
    // Set before the pages are generated, because numbers become text at that point.
    layout.ppRelatorio.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const auto pages = generate();
    const QStringList pesos = texts(pages, "ppDBTextItem_PESO_BANDA119.6");
    // Brazilian form, with a comma before the decimals and a point between thousands: 1100.25
    // prints as "1.100,250".
    EXPECT_EQ(pesos.mid(0, 4), QStringList({"120,500", "119,500", "1.100,250", "101,000"}));
    // Carcass 3 was never weighed: its rows print blank weights, not zero.
    const QStringList totais = texts(pages, "ppDBTextItem_PESO_TOTAL141.1");
    for (const QStringList &coluna : {pesos, totais}) {
        ASSERT_EQ(coluna.size(), 10);
        // Entries 6 and 7 are 201-A and 201-B, the halves of the carcass that was never weighed.
        EXPECT_EQ(coluna.mid(6, 2), QStringList({"", ""}));
        // Entry 4 is 103-A. The comparison with pesos tells which of the two columns this round of
        // the loop is on.
        EXPECT_EQ(coluna.at(4), coluna == pesos ? "130,000" : "261,000");
    }
}

TEST_F(LayoutTest, TotalsCoverEveryOpeningOfTheReport)
{
    // The count is gathered over both pages and must come out as one entry, so the totals are
    // printed once for the whole report and not once for each opening.
    const auto pages = generate();
    // 8 readings in opening 1 and 2 in opening 2, as many as the rows listed.
    EXPECT_EQ(texts(pages, "ppDBCalc1"), QStringList({"10"}));
    EXPECT_EQ(texts(pages, "ppDBText24").size(), 10);
    // A second generation counts again from zero.
    EXPECT_EQ(texts(generate(), "ppDBCalc1"), QStringList({"10"}));
}

// The reading before a print, stopped from its progress window, is no failure: the
// openings read stay, and the next output reads on from there to the same model.
TEST_F(LayoutTest, AReadingStoppedBeforeOutputGoesOnWhereItStopped)
{
    // An uninterrupted reading gives the model to compare with. At least two openings are needed,
    // or stopping after the first would leave nothing to go on with.
    const R10Modelo inteiro = lerModelo(data, filtros);
    ASSERT_GE(inteiro.aberturas.size(), 2u);
    R10Modelo parcial;
    R10LeitorModelo leitor(data, parcial);
    leitor.iniciar(filtros, data.connection().readySession());
    QList<int> avisos;
    // The callback gets the openings read so far and their total. Its exception passes out of
    // concluir, which is how a stop reaches the caller.
    EXPECT_THROW(leitor.concluir([&](int lidas, int total) {
        EXPECT_EQ(total, int(inteiro.aberturas.size()));
        avisos << lidas;
        if (lidas == 1)
            throw engine::Cancelled{};
    }),
                 engine::Cancelled);
    // One notice, after the first opening: the reading stopped there, and no notice with 0 came
    // before it.
    EXPECT_EQ(avisos, (QList<int>{1}));
    // A stopped reading is neither finished nor failed, and that state is what lets the next call
    // go on.
    EXPECT_FALSE(leitor.concluido());
    EXPECT_FALSE(leitor.falhou());
    // Called again without iniciar, so it carries on with the model begun above. If it read the
    // first opening again, the model would hold more openings than the whole one.
    leitor.concluir();
    ASSERT_TRUE(leitor.concluido());
    ASSERT_EQ(parcial.aberturas.size(), inteiro.aberturas.size());
    // Openings are compared one by one, so a lost or repeated row is reported with the opening it
    // belongs to.
    for (std::size_t i = 0; i < inteiro.aberturas.size(); ++i)
        EXPECT_EQ(parcial.aberturas[i].itens, inteiro.aberturas[i].itens) << "abertura " << i;
    EXPECT_EQ(parcial.totais, inteiro.totais);
    EXPECT_EQ(parcial.legenda.linhas, inteiro.legenda.linhas);
}

TEST_F(LayoutTest, PrintingAgainReadsNothingButTheModel)
{
    const auto first = generate();
    // What a second generation (printing from the preview) prints comes from the model:
    // with the connection gone it prints the same.
    plant.library->DBXConnection->close();
    // The cache is built here and not through generate, which would read the model from the closed
    // connection.
    engine::PageCache cache(layout.ppRelatorio);
    cache.generateAll();
    std::vector<engine::Page> again;
    for (int i = 1; i <= cache.pageCount(); ++i)
        again.push_back(*cache.page(i));
    for (const char *element :
         {"ppDBText24", "ppDBTextItem_PESO_BANDA119.6", "ppDBCalc1", "ppDBCalc2", "ppDBText6"})
        EXPECT_EQ(texts(again, element), texts(first, element)) << element;
    // Two empty lists would be equal as well, so the ten rows are asked for by number.
    EXPECT_EQ(texts(again, "ppDBText24").size(), 10);
}

TEST_F(LayoutTest, AModelWithoutDatabasePrintsItsRowsAndTotals)
{
    // The column names give the meaning of the values by position, so the lists of values below
    // must keep this order.
    modelo.colunasAbertura =
        QStringList{"DESCRICAO_LINHA", "DATA_ABATE", "SIF", "SITUACAO_FILTRO", "USUARIO"};
    const QVariantList abertura{"Linha X", QDate(2024, 1, 2), "SIF", "Todas", "ANA"};
    QStringList colunas;
    for (const char *c : {"LOTE", "SEQUENCIAL", "BANDA", "PROCEDENCIA", "NUMERO_DIA", "IDADE",
                          "SEXO", "PESO_BANDA", "PESO_TOTAL", "ACABAMENTO", "STATUS", "ANOMALIAS"})
        colunas << c;
    modelo.colunasItem = colunas;
    // Gives a row in the order of colunasItem. One weight serves for both PESO_BANDA and
    // PESO_TOTAL, and a null QVariant stands for a half carcass that was not weighed.
    auto item = [](int seq, const QString &banda, const QVariant &peso, const QString &anomalias) {
        return QVariantList{1, seq, banda, "MI", "", "", "", peso, peso, "", "MI", anomalias};
    };
    // Two openings with two rows and one, three in all, matching the total of 3 set below. Just
    // the second row has an anomaly.
    modelo.aberturas = {
        R10Abertura{abertura, {item(1, "A", 100.0, ""), item(1, "B", QVariant(), "7")}},
        R10Abertura{abertura, {item(2, "A", 50.5, "")}}};
    modelo.totais = {{"MI", 3}};
    modelo.legenda.colunas = QStringList{"CODIGO", "DESCRICAO", "QTDE"};
    modelo.legenda.linhas = {{7, "Sete", 1}};
    layout.ppRelatorio.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // With the connection closed, what is printed can come from the model alone.
    plant.library->DBXConnection->close();

    engine::PageCache cache(layout.ppRelatorio);
    cache.generateAll();
    std::vector<engine::Page> pages{*cache.page(1)};
    // The null weight prints as a blank between its neighbours, 100 as "100,000" and 50.5 as
    // "50,500".
    EXPECT_EQ(texts(pages, "ppDBTextItem_PESO_BANDA119.6"), QStringList({"100,000", "", "50,500"}));
    EXPECT_EQ(texts(pages, "ppDBText6"), QStringList({"Linha X"}));
    EXPECT_EQ(texts(pages, "ppDBCalc1"), QStringList({"3"}));
    EXPECT_EQ(texts(pages, "ppDBCalc2"), QStringList({"1"}));
    QList<QColor> fills;
    for (const engine::Primitive *p : pages.front().findElement("ppShape18"))
        fills << p->fill;
    // The second row, with anomaly "7", is the red one; an empty anomaly text leaves the cell
    // white.
    EXPECT_EQ(fills, QList<QColor>({Qt::white, Qt::red, Qt::white}));
}

// The totals' and the legend's headings are never the last thing on a page, wherever the
// summary begins, also when both tables are taller than a page and are split.
TEST_F(LayoutTest, SummaryHeadingsAreNeverLastOnAPage)
{
    modelo.colunasAbertura =
        QStringList{"DESCRICAO_LINHA", "DATA_ABATE", "SIF", "SITUACAO_FILTRO", "USUARIO"};
    modelo.colunasItem =
        QStringList{"LOTE", "SEQUENCIAL", "BANDA",      "PROCEDENCIA", "NUMERO_DIA", "IDADE",
                    "SEXO", "PESO_BANDA", "PESO_TOTAL", "ACABAMENTO",  "STATUS",     "ANOMALIAS"};
    modelo.legenda.colunas = QStringList{"CODIGO", "DESCRICAO", "QTDE"};
    // Forty rows in each table make both taller than a page, so they are split whatever height the
    // summary starts at.
    for (int i = 1; i <= 40; ++i) {
        modelo.totais.append({QStringLiteral("UE/CHN/MI %1").arg(i), i});
        modelo.legenda.linhas.append({100 + i, QStringLiteral("Motivo %1").arg(i), i});
    }
    layout.ppRelatorio.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    plant.library->DBXConnection->close();
    // Long enough to wrap in the status column, which makes its row taller than the others and
    // moves the summary by something other than a whole row.
    const QString longStatus = QStringLiteral(
        "UE/CHN/EUA/CHL/MI UE/CHN/EUA/CHL/MI UE/CHN/EUA/CHL/MI UE/CHN/EUA/CHL/MI UE/CHN/EUA/MI");

    // A heading is alone when nothing of its table's rows is below it on its page.
    const struct
    {
        const char *heading;
        const char *row;
    } tables[] = {{"ppLabelStatus", "ppDBTextStatus"}, {"ppLabelCodigo", "ppDBTextLegenda_CODIGO"}};
    // Generates the report and counts the headings that have none of their table's rows below them
    // on the same page. Rows above a heading do not count, since they belong to an earlier part of
    // the page.
    auto headingsAlone = [&] {
        int alone = 0;
        engine::PageCache cache(layout.ppRelatorio);
        cache.generateAll();
        for (int n = 1; n <= cache.pageCount(); ++n) {
            const engine::Page &page = *cache.page(n);
            for (const auto &table : tables) {
                for (const engine::Primitive *heading : page.findElement(table.heading)) {
                    bool rowBelow = false;
                    for (const engine::Primitive *row : page.findElement(table.row))
                        rowBelow = rowBelow || row->rect.top() >= heading->rect.bottom();
                    alone += rowBelow ? 0 : 1;
                }
            }
        }
        return alone;
    };
    // The headings are the title bands of the two subreports in the summary, one for the totals
    // and one for the legend.
    engine::Band *headings[] = {layout.ppSubReport1->report().band(engine::BandKind::Title),
                                layout.ppSubReport5->report().band(engine::BandKind::Title)};
    // The round without the setting comes first and must find a heading alone at least once.
    // Without that proof, the zero asked for with the setting on could mean that no case ever
    // reached the foot of a page.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        for (engine::Band *band : headings)
            band->setKeepWithNext(keep);
        int alone = 0;
        // The summary starts lower on the page with every row and wrapped status above it.
        for (int rows = 18; rows <= 28; ++rows) {
            for (int wrapped : {0, 1}) {
                QList<QVariantList> itens;
                // With wrapped at 1 just the first row gets the long status; with 0 none does. The
                // totals and the legend stay the same throughout, so the starting height is all
                // that changes.
                for (int i = 1; i <= rows; ++i)
                    itens.append({1, i, "A", "MI", "", "", "", 100.0, 200.0, "",
                                  i <= wrapped ? longStatus : QStringLiteral("MI"), ""});
                modelo.aberturas = {
                    R10Abertura{{"Linha X", QDate(2024, 1, 2), "SIF", "Todas", "ANA"}, itens}};
                alone += headingsAlone();
            }
        }
        if (keep) {
            EXPECT_EQ(alone, 0);
        } else {
            EXPECT_GT(alone, 0) << "no case put a heading at the foot of a page";
        }
    }
}

TEST_F(LayoutTest, LegendAndSignaturesFollowTheTally)
{
    // Gives the lowest edge of the element on the page, over all its rows; the 0 is replaced by
    // the first edge found.
    auto bottomOf = [](const engine::Page &page, const QString &element) {
        double bottom = 0;
        for (const engine::Primitive *p : page.findElement(element))
            bottom = std::max(bottom, p->rect.bottom());
        return bottom;
    };
    // The counterpart: the highest edge, starting from a value beyond the length of the page.
    auto topOf = [](const engine::Page &page, const QString &element) {
        double top = 1e9;
        for (const engine::Primitive *p : page.findElement(element))
            top = std::min(top, p->rect.top());
        return top;
    };

    auto pages = generate();
    // The legend's own total, which closes that table; the signature line has to start below it.
    EXPECT_EQ(texts(pages, "ppDBCalc2"), QStringList({"18"}));
    EXPECT_GT(topOf(pages.back(), "ppLineAssinatura1"), bottomOf(pages.back(), "ppDBCalc2"));

    // Lot 2 alone: no anomalies, so no legend, and the signatures come below the totals.
    ClearClausulaIn(ChaveLote);
    AddClausulaIn(ChaveLote, data::Variant::fromInteger(2));
    filtros.filtrarLote = 1;
    // The filters changed, so the model has to be read again; laying out the old one would still
    // print the legend.
    pages = generate();
    EXPECT_TRUE(texts(pages, "ppDBCalc2").isEmpty());
    EXPECT_TRUE(pages.back().findText("Motivo Desclassificações").empty());
    // Without a legend, the totals' sum is the last thing above the signatures.
    EXPECT_GT(topOf(pages.back(), "ppLineAssinatura1"), bottomOf(pages.back(), "ppDBCalc1"));
    // After this reading the clause list used for counting anomalies has no entries left.
    EXPECT_EQ(plant.countClausulaIn(ChaveContagemAnomalias), 0);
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
    // Each %1 takes the same digit, so the keys of one carcass agree across the tables: for 1 it
    // is class 11, record 21, sequence 301 and weighing 21. Record 21 is the one the anomaly above
    // refers to. The number must stay a single digit for the keys to keep their length.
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
    modelo = lerModelo(data, filtros);
    const QString file = plant.dir.filePath(QStringLiteral("assinaturas.pdf"));
    // Heights on different pages cannot be compared, so the whole report has to come out as one
    // page.
    ASSERT_EQ(engine::PdfDevice(file).write(layout.ppRelatorio), 1);
    r10test::keepFile(file, QStringLiteral("r10-signatures.pdf"));

    const std::vector<PdfWord> words = pdfWords(file);
    // Finds the boxes of the words equal to the text, in full and with case.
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
        // 100 mm from the left edge of the page is about 283.5 points; the totals lie to the left
        // of that.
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
    // The lowest edge of the totals table, starting from its "Total" and lowered by any status
    // text that ends further down.
    double tablesEnd = totalsTotal.bottom();
    for (const QRectF &status : statuses)
        tablesEnd = std::max(tablesEnd, status.bottom());
    // One word out of each signature's caption. Each must occur once, so that the box compared is
    // the signature's own, and it must begin below the totals, the taller table here.
    for (const char *caption : {"Inspetor", "Supervisor", "Garantia"}) {
        const std::vector<QRectF> boxes = find(QString::fromUtf8(caption));
        ASSERT_EQ(boxes.size(), 1u) << caption;
        EXPECT_GT(boxes.front().top(), tablesEnd) << caption;
    }
}

TEST_F(LayoutTest, EmissionDateOnlyWhenSwitchedOn)
{
    // On comes first and off second, with the same layout, so the second round also shows that the
    // date goes away again.
    for (bool on : {true, false}) {
        filtros.ImprimiDataEmissao = on;
        const auto pages = generate();
        EXPECT_EQ(pages.front().findText("Emissão:").size(), on ? 1u : 0u);
        // One date on each of the two pages. The user and the page number are printed whether the
        // date is on or not.
        EXPECT_EQ(texts(pages, "ppSystemVariable1").size(), on ? 2 : 0);
        EXPECT_EQ(texts(pages, "ppDBText12"), QStringList({"TESTE", "TESTE"}));
        EXPECT_EQ(texts(pages, "ppSystemVariable2"), QStringList({"Página 1", "Página 2"}));
    }
}

TEST_F(LayoutTest, LogoIsFetchedOnceAndAFailureLeavesItEmpty)
{
    generate();
    generate();
    // Two generations of two pages each ask for the logo a single time, so the layout keeps the
    // picture.
    EXPECT_EQ(logoCalls, 1);
    EXPECT_FALSE(layout.ppImage1->image().isNull());

    // A second layout on the model read above, so it has the same rows to print and differs in its
    // logo provider alone.
    R10Layout broken(modelo, filtros);
    broken.logoProvider = []() -> std::optional<QImage> {
        throw std::runtime_error("sem logotipo");
    };
    engine::PageCache cache(broken.ppRelatorio);
    // The provider's exception must not come out of the generation: both pages are made and the
    // picture stays empty.
    cache.generateAll();
    EXPECT_EQ(cache.pageCount(), 2);
    EXPECT_TRUE(broken.ppImage1->image().isNull());
    EXPECT_EQ(broken.ppImage1Tag, 1);
}

} // namespace

// Every word of the report's PDF stays where the engine's earlier writer put it.
TEST_F(LayoutTest, PdfWordsStayWhereTheEarlierWriterPutThem)
{
    // PdfDevice lays out the pages itself, so the model is read here without generate. No locale
    // is set, so the numbers print as they do by default, and the golden words were compared on
    // that footing.
    modelo = lerModelo(data, filtros);
    const QString file = plant.dir.filePath(QStringLiteral("r10-words.pdf"));
    ASSERT_GT(engine::PdfDevice(file).write(layout.ppRelatorio), 0);
    r10test::expectWordsAsGolden(file, QStringLiteral("r10"));
}
