/*
 * Lays the panel out in millimetres as engine primitives and writes the pages as one PDF.
 * escreverPainelPdf builds the tables, checks the font family and lets paginasDoPainel produce the
 * pages. The two chart pages are composed at fixed positions, while each table becomes a strip of
 * fragments that the engine's paginator spreads over pages through PaginasDoPainel. That sink
 * remembers the current table and how far it has got, so a page opened in the middle of a table
 * can repeat the headings. Header and footer come in a second pass, because they print the total
 * number of pages.
 */
#include "panel/painelpdf.h"

#include "engine/bandlayout.h"
#include "engine/fontcheck.h"
#include "engine/outputfile.h"
#include "engine/page.h"
#include "engine/paginator.h"
#include "engine/pdf/document.h"
#include "engine/textmeasure.h"
#include "panel/painel.h"
#include "panel/painelgraficos.h"
#include "panel/paineltabelas.h"

#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QtCharts/QChart>
#include <memory>

namespace panel {

namespace {

using engine::Primitive;

// The sheet in millimetres, A4 landscape.
constexpr double kLargura = 297;
constexpr double kAltura = 210;
constexpr double kMargem = 10;
constexpr double kCabecalho = 22;
constexpr double kRodape = 14;
// Title, column header and value rows share this height, so the headings of a table take 2 * 5 =
// 10 mm.
constexpr double kLinhaTabela = 5;
constexpr double kEntreTabelas = 4;
constexpr double kUtil = kLargura - 2 * kMargem;
constexpr double kTopo = kMargem + kCabecalho;
// The body runs from kTopo = 10 + 22 = 32 mm to kBase = 210 - 10 - 14 = 186 mm, which is 154 mm;
// the usable width is 297 - 20 = 277 mm.
constexpr double kBase = kAltura - kMargem - kRodape;

// Page texts, charts and the embedding check in escreverPainelPdf take their family from here, so
// a change of family reaches all three together.
QFont fonte(double pontos, bool negrito = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

Primitive texto(const QRectF &caixa, const QString &conteudo, const QFont &f, int alinhamento)
{
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.rect = caixa;
    p.text = conteudo;
    p.font = f;
    p.flags = alinhamento;
    p.color = Qt::black;
    return p;
}

// A line keeps its ends in p.line and leaves p.rect alone, which is why PaginasDoPainel::put
// shifts both.
Primitive fio(const QPointF &de, const QPointF &ate)
{
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.line = QLineF(de, ate);
    p.color = Qt::black;
    p.penWidth = 0.2;
    return p;
}

Primitive fundo(const QRectF &caixa, const QColor &cor)
{
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.rect = caixa;
    p.fill = cor;
    return p;
}

// A chart recorded as vector drawing, laid out at `tamanhoLogico` and scaled onto `alvo`.
Primitive grafico(QChart *chart, const QRectF &alvo, const QSizeF &tamanhoLogico)
{
    // Target and layout size are equal while recording, so the recording is unscaled; p.source and
    // p.rect carry the scaling, for example 1100 x 300 units onto 277 x 67.5 mm.
    const QRectF origem(QPointF(0, 0), tamanhoLogico);
    // Must come before the recording: the picture keeps the texts as they were drawn, and later
    // changes to the chart do not reach it.
    usarFamilia(chart, fonte(8).family());
    auto desenho = std::make_shared<QPicture>();
    {
        // The inner block ends the painter, and with it the recording, before the picture is
        // handed on. From then on the picture does not need the chart, so the callers can let it
        // go.
        QPainter p(desenho.get());
        pintarGrafico(p, chart, origem, tamanhoLogico);
    }
    Primitive p;
    p.kind = Primitive::Kind::Picture;
    p.rect = alvo;
    p.source = origem;
    p.picture = std::move(desenho);
    return p;
}

// The text cut with "…" to fit `largura` mm.
QString elidir(const QString &conteudo, const QFont &f, double largura)
{
    // The text is shortened from its end and measured together with the ellipsis, so the result as
    // a whole fits. If not even one character fits beside the ellipsis, the result is empty and
    // not a lone "…".
    engine::TextMeasure &medida = engine::TextMeasure::instance();
    if (medida.textWidth(conteudo, f) <= largura)
        return conteudo;
    const QString reticencias = QStringLiteral("…");
    QString cortado = conteudo;
    while (!cortado.isEmpty() && medida.textWidth(cortado + reticencias, f) > largura)
        cortado.chop(1);
    return cortado.isEmpty() ? QString() : cortado + reticencias;
}

// Column widths in mm: text columns share what the numeric ones leave.
std::vector<double> larguras(const Tabela &t, double total)
{
    // A width of 0 marks a text column until the second loop fills it in. With three text columns
    // followed by six numeric ones, the numbers take 6 * 20 = 120 of 277 mm and each text column
    // gets 157 / 3 = 52.3 mm.
    std::vector<double> w;
    int texto = 0;
    double numeros = 0;
    for (int i = 0; i < t.colunas.size(); ++i) {
        if (t.numericas[i]) {
            w.push_back(i == 0 ? 14 : 20);
            numeros += w.back();
        } else {
            w.push_back(0);
            ++texto;
        }
    }
    for (double &v : w) {
        if (v == 0)
            v = (total - numeros) / std::max(texto, 1);
    }
    return w;
}

// One row of a table at `y`: the column header on its tinted band, or a row of values.
std::vector<Primitive> linhaDaTabela(const Tabela &t, const QStringList &celulas, bool cabecalho,
                                     double y)
{
    // Widths depend on the table and not on the cells, so header and rows line up on every page.
    // Both w and t.numericas are indexed by cell: a row must not have more cells than the table
    // has columns.
    const std::vector<double> w = larguras(t, kUtil);
    const QFont f = fonte(8, cabecalho);
    std::vector<Primitive> itens;
    if (cabecalho)
        itens.push_back(fundo(QRectF(kMargem, y, kUtil, kLinhaTabela), QColor(0xe8, 0xec, 0xf2)));
    double x = kMargem;
    for (int c = 0; c < celulas.size(); ++c) {
        // 1 mm of padding on either side: a 20 mm column leaves 18 mm, and that is the width
        // elidir cuts to.
        const QRectF caixa(x + 1, y, w[c] - 2, kLinhaTabela);
        const QString conteudo = elidir(celulas[c], f, caixa.width());
        if (!conteudo.isEmpty())
            itens.push_back(
                texto(caixa, conteudo, f,
                      (t.numericas[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        // Moves on for empty cells too, which add no primitive, so the later ones stay in their
        // columns.
        x += w[c];
    }
    return itens;
}

Primitive tituloDaTabela(const Tabela &t, bool continuacao, double y)
{
    return texto(QRectF(kMargem, y, kUtil, kLinhaTabela),
                 t.titulo + (continuacao ? QStringLiteral(" (continuação)") : QString()),
                 fonte(10, true), Qt::AlignLeft | Qt::AlignVCenter);
}

// A table as one strip: its title and column header kept with the first row, then a
// block a row.
engine::Block faixaDaTabela(const Tabela &t)
{
    // Positions count from the top of the strip: title at 0, column header at 5, first row at 10
    // mm. The order of the fragments matters as well: 0 is the title, 1 the header and rows start
    // at 2, which newPage relies on.
    engine::Block bloco;
    engine::Fragment titulo(0, kLinhaTabela);
    titulo.keepWithNext = true;
    titulo.items.push_back(tituloDaTabela(t, false, 0));
    bloco.fragments.push_back(std::move(titulo));
    engine::Fragment cabecalho(kLinhaTabela, kLinhaTabela);
    cabecalho.keepWithNext = true;
    cabecalho.items = linhaDaTabela(t, t.colunas, true, kLinhaTabela);
    bloco.fragments.push_back(std::move(cabecalho));
    double y = 2 * kLinhaTabela;
    for (const QStringList &linha : t.linhas) {
        engine::Fragment f(y, kLinhaTabela);
        f.items = linhaDaTabela(t, linha, false, y);
        bloco.fragments.push_back(std::move(f));
        y += kLinhaTabela;
    }
    // The gap to the next table is part of the height: three rows give 10 + 15 + 4 = 29 mm.
    bloco.height = y + kEntreTabelas;
    return bloco;
}

/// The panel's pages as the paginator fills them: a table that goes on to another page
/// starts it with its title, "(continuação)", and its column header.
class PaginasDoPainel final : public engine::PageSink
{
public:
    std::vector<engine::Page> paginas;

    /// A page of its own, not paginated: the charts.
    void acrescentar(std::vector<Primitive> itens)
    {
        novaPagina();
        paginas.back().items = std::move(itens);
    }

    // place calls back into put and newPage, which read the members set here, so they have to be
    // set first. The table is only borrowed and the pointer is cleared afterwards. m_proximo
    // restarts at 0 because fragment indexes are counted per table.
    void colocar(engine::Paginator &paginador, const Tabela &t)
    {
        m_tabela = &t;
        m_bloco = faixaDaTabela(t);
        m_proximo = 0;
        paginador.place(m_bloco.takeStrip(), *this);
        m_tabela = nullptr;
    }

    // Items are in strip coordinates and `base` brings them to their place on the page. They are
    // moved out of the block, so a fragment can be put only once.
    void put(std::size_t index, double base) override
    {
        for (Primitive &item : m_bloco.fragments[index].items) {
            item.rect.translate(0, base);
            item.line.translate(0, base);
            paginas.back().items.push_back(std::move(item));
        }
        m_proximo = index + 1;
    }

    // m_proximo is one past the last fragment put, so 2 or more means that title and header
    // already stand on an earlier page. A table that begins on the new page still has 0 there and
    // brings its own headings. With repeated headings the body starts at 42 mm instead of 32.
    engine::PageBody newPage() override
    {
        novaPagina();
        engine::PageBody corpo{kTopo, kBase};
        // Rows go on: the title and the column header again above them.
        if (m_tabela && m_proximo >= 2) {
            std::vector<Primitive> &itens = paginas.back().items;
            itens.push_back(tituloDaTabela(*m_tabela, true, kTopo));
            for (Primitive &item :
                 linhaDaTabela(*m_tabela, m_tabela->colunas, true, kTopo + kLinhaTabela))
                itens.push_back(std::move(item));
            corpo.top += 2 * kLinhaTabela;
        }
        return corpo;
    }

private:
    void novaPagina()
    {
        engine::Page pagina;
        // Numbers start at 1: the chart pages are 1 and 2, and the tables begin on 3.
        pagina.number = int(paginas.size()) + 1;
        pagina.size = QSizeF(kLargura, kAltura);
        paginas.push_back(std::move(pagina));
    }

    const Tabela *m_tabela = nullptr;
    engine::Block m_bloco;
    std::size_t m_proximo = 0;
};

// Above and below every page: title, user, emission, period, lines, filters, the
// definition and the page number.
std::vector<Primitive> moldura(const Painel &painel, int numero, int total)
{
    std::vector<Primitive> itens;
    // Title and user share this box, one aligned left and the other right. The next lines start at
    // 17 and 22 mm and the rule is at 28, all above kTopo = 32.
    const QRectF topo(kMargem, kMargem, kUtil, 7);
    itens.push_back(texto(topo, tituloPainel(), fonte(14, true), Qt::AlignLeft | Qt::AlignVCenter));
    itens.push_back(
        texto(topo,
              QStringLiteral("Usuário: %1    Emissão: %2")
                  .arg(painel.usuario, painel.emissao.toString(QStringLiteral("dd/MM/yyyy"))),
              fonte(8), Qt::AlignRight | Qt::AlignVCenter));
    itens.push_back(texto(
        QRectF(kMargem, kMargem + 7, kUtil, 5),
        QStringLiteral("Período: %1    Linhas: %2").arg(textoPeriodo(painel), textoLinhas(painel)),
        fonte(9), Qt::AlignLeft | Qt::AlignVCenter));
    itens.push_back(texto(QRectF(kMargem, kMargem + 12, kUtil, 5),
                          QStringLiteral("Filtros: ") + textoFiltros(painel), fonte(9),
                          Qt::AlignLeft | Qt::AlignVCenter));
    itens.push_back(fio(QPointF(kMargem, kMargem + 18), QPointF(kLargura - kMargem, kMargem + 18)));
    // The rule is at 188 mm and the definition goes from 189 to 200 mm, where the bottom margin
    // begins.
    const double rodape = kBase + 2;
    itens.push_back(fio(QPointF(kMargem, rodape), QPointF(kLargura - kMargem, rodape)));
    const QFont pequena = fonte(7);
    // The last 30 mm are kept for the page number, so the definition is broken into lines at 277 -
    // 30 = 247 mm.
    const double larguraDefinicao = kUtil - 30;
    itens.push_back(texto(QRectF(kMargem, rodape + 1, larguraDefinicao, kRodape - 3),
                          engine::TextMeasure::instance()
                              .breakLines(textoDefinicao(painel), pequena, larguraDefinicao)
                              .join(u'\n'),
                          pequena, Qt::AlignLeft | Qt::AlignTop));
    itens.push_back(texto(QRectF(kLargura - kMargem - 30, rodape + 1, 30, 5),
                          QStringLiteral("Página %1 de %2").arg(numero).arg(total), fonte(8),
                          Qt::AlignRight | Qt::AlignTop));
    return itens;
}

std::vector<Primitive> paginaDeGraficos(const Painel &painel)
{
    std::vector<Primitive> itens;
    itens.push_back(texto(QRectF(kMargem, kTopo - 2, kUtil, 5), textoResumo(painel), fonte(9, true),
                          Qt::AlignLeft | Qt::AlignVCenter));
    // 150 mm are left below the summary line: 67.5 for the upper chart, 1 of gap and 81.5 for the
    // lower pair, which ends exactly at kBase.
    const double alturaUtil = kBase - kTopo - 4;
    const double alto = alturaUtil * 0.45;
    const std::unique_ptr<QChart> dias(graficoDias(painel));
    itens.push_back(
        grafico(dias.get(), QRectF(kMargem, kTopo + 4, kUtil, alto), QSizeF(1100, 300)));
    const double y = kTopo + 5 + alto;
    const double baixo = alturaUtil - alto - 1;
    const std::unique_ptr<QChart> histograma(graficoHistograma(painel));
    itens.push_back(
        grafico(histograma.get(), QRectF(kMargem, y, kUtil / 2 - 2, baixo), QSizeF(560, 360)));
    // Laid out 760 units wide over the same 136.5 mm that hold 560 units of the histogram, so text
    // of equal logical size prints at 560 / 760, about three quarters, of the size it has there.
    const std::unique_ptr<QChart> produtores(graficoProdutores(painel));
    // Drawn smaller and scaled up, so that fifteen names fit beside their bars: the axis
    // leaves out a label that would overlap the next one.
    itens.push_back(grafico(produtores.get(),
                            QRectF(kMargem + kUtil / 2 + 2, y, kUtil / 2 - 2, baixo),
                            QSizeF(760, 490)));
    return itens;
}

std::vector<Primitive> paginaDeControle(const Painel &painel)
{
    std::vector<Primitive> itens;
    itens.push_back(texto(QRectF(kMargem, kTopo - 2, kUtil, 5),
                          QStringLiteral("Limites de controle"), fonte(9, true),
                          Qt::AlignLeft | Qt::AlignVCenter));
    // The same 150 mm as on the first page, split into 63 for the days, 1 of gap and 86 for the
    // funnel.
    const double alturaUtil = kBase - kTopo - 4;
    const double alto = alturaUtil * 0.42;
    const std::unique_ptr<QChart> dias(graficoControleDias(painel));
    itens.push_back(
        grafico(dias.get(), QRectF(kMargem, kTopo + 4, kUtil, alto), QSizeF(1100, 300)));
    const double y = kTopo + 5 + alto;
    const std::unique_ptr<QChart> funil(graficoFunil(painel));
    itens.push_back(
        grafico(funil.get(), QRectF(kMargem, y, kUtil, alturaUtil - alto - 1), QSizeF(1100, 420)));
    return itens;
}

// The charts' two pages, then the tables from a page of their own on, flowing one after
// another; each page framed once the number of pages is known.
std::vector<engine::Page> paginasDoPainel(const Painel &painel, const std::vector<Tabela> &tabelas)
{
    PaginasDoPainel paginas;
    paginas.acrescentar(paginaDeGraficos(painel));
    paginas.acrescentar(paginaDeControle(painel));
    engine::Paginator paginador;
    // The first table page is opened by hand while no table is set, so it offers the full body.
    // The chart pages have to be appended before it, since put writes to the last page.
    paginador.startPage(paginas.newPage());
    for (const Tabela &t : tabelas)
        paginas.colocar(paginador, t);
    const int total = int(paginas.paginas.size());
    for (engine::Page &pagina : paginas.paginas) {
        std::vector<Primitive> itens = moldura(painel, pagina.number, total);
        // The frame's items come first in the list and the body's are moved in behind them.
        itens.insert(itens.end(), std::make_move_iterator(pagina.items.begin()),
                     std::make_move_iterator(pagina.items.end()));
        pagina.items = std::move(itens);
    }
    // The vector is a member of a local object, which a plain return would copy.
    return std::move(paginas.paginas);
}

} // namespace

int escreverPainelPdf(const Painel &painel, const QString &fileName)
{
    const std::vector<Tabela> tabelas{tabelaDias(painel), tabelaProdutores(painel),
                                      tabelaCamaras(painel)};
    // Runs before the output file is opened, and one family is enough because the charts are set
    // in it too.
    engine::requireEmbeddableFonts({fonte(8).family()}, fileName);
    const std::vector<engine::Page> paginas = paginasDoPainel(painel, tabelas);

    engine::OutputFile saida(fileName);
    engine::pdf::DocumentInfo info;
    info.title = tituloPainel() + QStringLiteral(" – ") + textoPeriodo(painel);
    info.creator = QStringLiteral("r10report");
    engine::pdf::Document documento(saida.device(), fileName, info);
    // No margins here, as the millimetre layout already contains its own; in points the sheet is
    // about 842 x 595.
    const QPageLayout folha(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF());
    const QSizeF pontos = folha.fullRect(QPageLayout::Point).size();
    for (const engine::Page &pagina : paginas)
        documento.addPage(pagina, pontos, QPointF(0, 0));
    documento.finish();
    // Reached only after every page and finish have gone through; an exception on the way skips
    // it.
    saida.commit();
    return int(paginas.size());
}

} // namespace panel
