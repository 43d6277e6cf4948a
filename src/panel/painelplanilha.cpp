/*
 * Fills one worksheet of a workbook that the caller owns and closes: headings, the tables stacked
 * in the left columns and native charts to their right. A single row counter runs down the sheet,
 * and the sections that feed a chart note their first and last row. The charts hold no numbers of
 * their own but refer to those cell ranges, so column positions in the tables and in the chart
 * calls have to agree. Without a panel only the title and a message are written.
 */
#include "panel/painelplanilha.h"

#include "panel/painel.h"
#include "panel/paineltabelas.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace panel {

namespace {

// Holds the sheet and the formats its cells share. The library's objects belong to the workbook,
// which frees them when it is closed, so there is no destructor here and an Aba must not be used
// after that.
class Aba
{
public:
    Aba(lxw_workbook *book) : m_book(book)
    {
        // The chart ranges name the sheet by this same constant; with two different names the
        // charts would point at a sheet that does not exist.
        m_sheet = workbook_add_worksheet(book, kAbaPainel);
        m_negrito = workbook_add_format(book);
        format_set_bold(m_negrito);
        m_titulo = workbook_add_format(book);
        format_set_bold(m_titulo);
        format_set_font_size(m_titulo, 14);
        m_data = workbook_add_format(book);
        format_set_num_format(m_data, "dd/mm/yyyy");
        m_ph = workbook_add_format(book);
        format_set_num_format(m_ph, "0.00");
        m_parte = workbook_add_format(book);
        // A percent format multiplies by 100 for display, so cells using it hold fractions: 0.125
        // shows as 12.5%.
        format_set_num_format(m_parte, "0.0%");
        // Widths apply to the whole column, so the stacked tables share them: A is 14 wide, B to D
        // 24, E to J 11. K stays empty as a gap before the charts, which start in L.
        worksheet_set_column(m_sheet, 0, 0, 14, nullptr);
        worksheet_set_column(m_sheet, 1, 3, 24, nullptr);
        worksheet_set_column(m_sheet, 4, 9, 11, nullptr);
    }

    lxw_worksheet *sheet() const { return m_sheet; }
    lxw_workbook *book() const { return m_book; }

    // The UTF-8 buffer is a temporary that lives until the end of the call; the library keeps its
    // own copy of the text.
    void texto(int linha, int coluna, const QString &t, lxw_format *f = nullptr)
    {
        worksheet_write_string(m_sheet, lxw_row_t(linha), lxw_col_t(coluna), t.toUtf8().constData(),
                               f);
    }
    // A NaN cannot be stored as a number in the sheet, so the cell is left blank, with its format
    // if there is one.
    void numero(int linha, int coluna, double v, lxw_format *f = nullptr)
    {
        if (std::isnan(v))
            worksheet_write_blank(m_sheet, lxw_row_t(linha), lxw_col_t(coluna), f);
        else
            worksheet_write_number(m_sheet, lxw_row_t(linha), lxw_col_t(coluna), v, f);
    }
    void cabecalho(int linha, const QStringList &colunas)
    {
        for (int c = 0; c < colunas.size(); ++c)
            texto(linha, c, colunas[c], m_negrito);
    }
    // The six numbers of a group from column `c`.
    void medidas(int linha, int c, const Medidas &m)
    {
        // The charts depend on these offsets: the two shares land on c + 4 and c + 5, which for
        // the days (c = 1) are columns 5 and 6.
        numero(linha, c, double(m.lidas));
        numero(linha, c + 1, double(m.comPh));
        numero(linha, c + 2, mediaImpressa(m), m_ph);
        numero(linha, c + 3, medianaImpressa(m), m_ph);
        numero(linha, c + 4, parte1Impressa(m), m_parte);
        numero(linha, c + 5, parte2Impressa(m), m_parte);
    }

    lxw_format *m_negrito;
    lxw_format *m_titulo;
    lxw_format *m_data;
    lxw_format *m_ph;
    lxw_format *m_parte;

private:
    lxw_workbook *m_book;
    lxw_worksheet *m_sheet;
};

// The chart belongs to the workbook and appears only once worksheet_insert_chart has placed it on
// a sheet.
lxw_chart *grafico(lxw_workbook *book, uint8_t tipo, const QString &titulo)
{
    lxw_chart *chart = workbook_add_chart(book, tipo);
    chart_title_set_name(chart, titulo.toUtf8().constData());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    return chart;
}

// Rows and columns count from 0, and both the first and the last row are part of the range.
void serie(lxw_chart *chart, const QString &nome, int primeira, int ultima, int colunaCategoria,
           int colunaValor)
{
    // Created without ranges, which then follow as row and column numbers, so no formula strings
    // have to be built.
    lxw_chart_series *s = chart_add_series(chart, nullptr, nullptr);
    chart_series_set_categories(s, kAbaPainel, lxw_row_t(primeira), lxw_col_t(colunaCategoria),
                                lxw_row_t(ultima), lxw_col_t(colunaCategoria));
    chart_series_set_values(s, kAbaPainel, lxw_row_t(primeira), lxw_col_t(colunaValor),
                            lxw_row_t(ultima), lxw_col_t(colunaValor));
    chart_series_set_name(s, nome.toUtf8().constData());
}

} // namespace

void escreverAbaPainel(lxw_workbook *book, const Painel *painel)
{
    Aba aba(book);
    aba.texto(0, 0, tituloPainel(), aba.m_titulo);
    // A null panel means that the filters selected nothing. The return leaves the sheet without
    // tables or charts.
    if (!painel) {
        aba.texto(1, 0, QStringLiteral("Nenhuma meia carcaça lida com os filtros informados."));
        return;
    }
    const Painel &p = *painel;
    aba.texto(1, 0, QStringLiteral("Período: ") + textoPeriodo(p));
    aba.texto(2, 0, QStringLiteral("Linhas: ") + textoLinhas(p));
    aba.texto(3, 0, QStringLiteral("Filtros: ") + textoFiltros(p));
    aba.texto(4, 0,
              QStringLiteral("Usuário: %1    Emissão: %2")
                  .arg(p.usuario, p.emissao.toString(QStringLiteral("dd/MM/yyyy"))));
    aba.texto(5, 0, textoResumo(p), aba.m_negrito);
    aba.texto(6, 0, textoDefinicao(p));

    // Captions in the order in which Aba::medidas writes its six numbers; the two have to change
    // together.
    const QStringList medidas{QStringLiteral("Lidas"),        QStringLiteral("Com pH"),
                              QStringLiteral("Média"),        QStringLiteral("Mediana"),
                              textoLimite(p.limites.limite1), textoLimite(p.limites.limite2)};
    // From here on linha is the next free row, and the last write of each row advances it, so a
    // column added at the end must take over the increment. The title is on row 8, the captions on
    // 9 and the days start on 10: three days fill 10 to 12 and ultimoDia is 12.
    int linha = 8;
    aba.texto(linha++, 0, QStringLiteral("Por dia"), aba.m_negrito);
    aba.cabecalho(linha++, QStringList{QStringLiteral("Data")} + medidas +
                               QStringList{QStringLiteral("Centro"), QStringLiteral("LIC (3σ)"),
                                           QStringLiteral("LSC (3σ)")});
    const int primeiroDia = linha;
    for (const PainelDia &d : p.dias) {
        // Written as a real date and not as text, so that the cell's format decides how it looks
        // and the column sorts by time.
        lxw_datetime data{d.data.year(), d.data.month(), d.data.day(), 0, 0, 0};
        worksheet_write_datetime(aba.sheet(), lxw_row_t(linha), 0, &data, aba.m_data);
        aba.medidas(linha, 1, d.medidas);
        // Limits are worked out for each day from its own readings with pH, so they can differ
        // from row to row. They fill columns 7 to 9, which the daily control chart reads.
        const LimitesP l = limitesTresSigma(p.centro(), d.medidas.comPh);
        aba.numero(linha, 7, l.centro, aba.m_parte);
        aba.numero(linha, 8, l.inferior, aba.m_parte);
        aba.numero(linha++, 9, l.superior, aba.m_parte);
    }
    const int ultimoDia = linha - 1;

    // Leaves one empty row between two sections.
    ++linha;
    aba.texto(linha++, 0, QStringLiteral("Por produtor"), aba.m_negrito);
    aba.cabecalho(linha++, QStringList{QStringLiteral("Produtor"), QStringLiteral("Propriedade"),
                                       QStringLiteral("Município/UF")} +
                               medidas + QStringList{QStringLiteral("Sinal")});
    for (const PainelProdutor &r : p.produtores) {
        aba.texto(linha, 0, r.nome);
        aba.texto(linha, 1, r.propriedade);
        aba.texto(linha, 2, r.municipio);
        // Three text columns come first, so the measures fill 3 to 8 and the signal goes to 9. No
        // row numbers are kept for this table, because the producers' chart has its own range
        // further down.
        aba.medidas(linha, 3, r.medidas);
        aba.texto(linha++, 9, textoSinal(r.sinal));
    }

    ++linha;
    aba.texto(linha++, 0, QStringLiteral("Por câmara"), aba.m_negrito);
    aba.cabecalho(linha++,
                  QStringList{QStringLiteral("Câmara"), QStringLiteral("Descrição")} + medidas);
    for (const PainelCamara &c : p.camaras) {
        aba.numero(linha, 0, double(c.codigo));
        aba.texto(linha, 1, c.descricao);
        // Two leading columns here, so the measures fill 2 to 7.
        aba.medidas(linha++, 2, c.medidas);
    }

    // The producers' chart reads a range of its own: the first 15 with enough readings.
    ++linha;
    aba.texto(linha++, 0,
              QStringLiteral("Gráfico de produtores (ao menos %1 leituras com pH)")
                  .arg(p.limites.minimoLeituras),
              aba.m_negrito);
    aba.cabecalho(linha++, {QStringLiteral("Produtor"), textoLimite(p.limites.limite1),
                            textoLimite(p.limites.limite2)});
    const int primeiroProdutor = linha;
    // The same limit of 15 as in the producers' chart of the PDF. Labels and producers are matched
    // by index.
    const QVector<PainelProdutor> doGrafico = p.produtoresDoGrafico(15);
    const QStringList rotulos = rotulosProdutores(doGrafico);
    for (int i = 0; i < doGrafico.size(); ++i) {
        aba.texto(linha, 0, rotulos[i]);
        aba.numero(linha, 1, parte1Impressa(doGrafico[i].medidas), aba.m_parte);
        aba.numero(linha++, 2, parte2Impressa(doGrafico[i].medidas), aba.m_parte);
    }
    // If no producer was listed this is primeiroProdutor - 1, and the test before the chart then
    // leaves it out.
    const int ultimoProdutor = linha - 1;

    ++linha;
    aba.texto(linha++, 0, QStringLiteral("Histograma (faixas de 0,05)"), aba.m_negrito);
    aba.cabecalho(linha++, {QStringLiteral("Faixa de pH"), QStringLiteral("Meias carcaças")});
    const int primeiraFaixa = linha;
    for (const PainelFaixa &f : p.histograma) {
        // Only the start of the step is written, as a number with two decimals, and it serves as
        // the column's label in the chart.
        aba.numero(linha, 0, f.inicio, aba.m_ph);
        aba.numero(linha++, 1, double(f.quantidade));
    }
    const int ultimaFaixa = linha - 1;

    // The funnel plot reads the producers with enough readings and its curves.
    ++linha;
    aba.texto(linha++, 0,
              QStringLiteral("Funil de produtores (ao menos %1 leituras com pH)")
                  .arg(p.limites.minimoLeituras),
              aba.m_negrito);
    aba.cabecalho(linha++, {QStringLiteral("Produtor"), QStringLiteral("Com pH"),
                            textoLimite(p.limites.limite1), QStringLiteral("Sinal")});
    const int primeiroFunil = linha;
    const QVector<PainelProdutor> doFunil = p.produtoresDoFunil();
    const QStringList rotulosFunil = rotulosProdutores(doFunil);
    for (int i = 0; i < doFunil.size(); ++i) {
        aba.texto(linha, 0, rotulosFunil[i]);
        // Readings and share are the x and y of a point in the funnel; the label and the signal
        // are there for the reader of the table only.
        aba.numero(linha, 1, double(doFunil[i].medidas.comPh));
        aba.numero(linha, 2, parte1Impressa(doFunil[i].medidas), aba.m_parte);
        aba.texto(linha++, 3, textoSinal(doFunil[i].sinal));
    }
    const int ultimoFunil = linha - 1;
    ++linha;
    aba.cabecalho(linha++, {QStringLiteral("Leituras"), QStringLiteral("Centro"),
                            QStringLiteral("95% inf."), QStringLiteral("95% sup."),
                            QStringLiteral("99,8% inf."), QStringLiteral("99,8% sup.")});
    const int primeiraCurva = linha;
    // Starts at the minimum, so the range for the curves is never reversed, even with no producer
    // in the funnel. With a minimum of 30 and producers of 45 and 120 readings the curves run from
    // 30 to 120.
    qint64 maiorN = p.limites.minimoLeituras;
    for (const PainelProdutor &r : doFunil)
        maiorN = std::max(maiorN, r.medidas.comPh);
    for (const PontoDoFunil &c : curvasDoFunil(p.centro(), p.limites.minimoLeituras, maiorN)) {
        aba.numero(linha, 0, double(c.leituras));
        // The same value on every row, which draws the centre as a horizontal line.
        aba.numero(linha, 1, p.centro(), aba.m_parte);
        aba.numero(linha, 2, c.inferior95, aba.m_parte);
        aba.numero(linha, 3, c.superior95, aba.m_parte);
        aba.numero(linha, 4, c.inferior998, aba.m_parte);
        aba.numero(linha++, 5, c.superior998, aba.m_parte);
    }
    const int ultimaCurva = linha - 1;

    // The charts, right of the tables.
    lxw_chart *dias =
        grafico(book, LXW_CHART_LINE,
                QStringLiteral("Percentual diário de meias carcaças acima dos limites"));
    // Columns 5 and 6 are where Aba::medidas put the two shares of a day.
    serie(dias, QStringLiteral("% ") + textoLimite(p.limites.limite1), primeiroDia, ultimoDia, 0,
          5);
    serie(dias, QStringLiteral("% ") + textoLimite(p.limites.limite2), primeiroDia, ultimoDia, 0,
          6);
    chart_axis_set_num_format(dias->y_axis, "0%");
    // Charts sit at fixed rows 16 apart (8, 24, 40, 56, 72). One of default size covers about 15
    // rows, so they do not overlap, and a chart that is left out leaves its place empty.
    worksheet_insert_chart(aba.sheet(), 8, 11, dias);

    if (ultimoProdutor >= primeiroProdutor) {
        lxw_chart *produtores =
            grafico(book, LXW_CHART_BAR,
                    QStringLiteral("Produtores: %1").arg(textoLimite(p.limites.limite1)));
        serie(produtores, QStringLiteral("% ") + textoLimite(p.limites.limite1), primeiroProdutor,
              ultimoProdutor, 0, 1);
        serie(produtores, QStringLiteral("% ") + textoLimite(p.limites.limite2), primeiroProdutor,
              ultimoProdutor, 0, 2);
        // A bar chart has its categories on the vertical axis, so the percentages belong to x_axis
        // here. The reversed y_axis puts the first producer at the top instead of the bottom.
        chart_axis_set_num_format(produtores->x_axis, "0%");
        chart_axis_set_reverse(produtores->y_axis);
        worksheet_insert_chart(aba.sheet(), 24, 11, produtores);
    }

    lxw_chart *histograma =
        grafico(book, LXW_CHART_COLUMN,
                QStringLiteral("Histograma do pH (limites %1 e %2)")
                    .arg(formatarLimite(p.limites.limite1), formatarLimite(p.limites.limite2)));
    serie(histograma, QStringLiteral("Meias carcaças"), primeiraFaixa, ultimaFaixa, 0, 1);
    chart_axis_set_num_format(histograma->x_axis, "0.00");
    worksheet_insert_chart(aba.sheet(), 40, 11, histograma);

    // Draws on the rows of the daily table again: the share from column 5, then centre, lower and
    // upper limit from 7 to 9.
    lxw_chart *controle = grafico(book, LXW_CHART_LINE,
                                  QStringLiteral("Gráfico p diário: %1 com limites de 3 sigma")
                                      .arg(textoLimite(p.limites.limite1)));
    serie(controle, QStringLiteral("% ") + textoLimite(p.limites.limite1), primeiroDia, ultimoDia,
          0, 5);
    serie(controle, QStringLiteral("Centro"), primeiroDia, ultimoDia, 0, 7);
    serie(controle, QStringLiteral("LIC"), primeiroDia, ultimoDia, 0, 8);
    serie(controle, QStringLiteral("LSC"), primeiroDia, ultimoDia, 0, 9);
    chart_axis_set_num_format(controle->y_axis, "0%");
    worksheet_insert_chart(aba.sheet(), 56, 11, controle);

    // An empty range ends one row before it starts; the funnel needs both its points and its
    // curves.
    if (ultimoFunil >= primeiroFunil && ultimaCurva >= primeiraCurva) {
        lxw_chart *funil =
            grafico(book, LXW_CHART_SCATTER_STRAIGHT,
                    QStringLiteral("Funil de produtores: %1").arg(textoLimite(p.limites.limite1)));
        // In a scatter chart the categories are the x values: readings with pH from column 1 for
        // the points, and the readings of column 0 for the curves below, so both share one axis.
        lxw_chart_series *pontos = chart_add_series(funil, nullptr, nullptr);
        chart_series_set_categories(pontos, kAbaPainel, lxw_row_t(primeiroFunil), 1,
                                    lxw_row_t(ultimoFunil), 1);
        chart_series_set_values(pontos, kAbaPainel, lxw_row_t(primeiroFunil), 2,
                                lxw_row_t(ultimoFunil), 2);
        chart_series_set_name(pontos, "Produtores");
        // This chart type joins the points of a series with lines. That suits the curves, but
        // producers are separate points, so their line is turned off and circles are drawn; the
        // curves get the opposite.
        lxw_chart_line semLinha{};
        semLinha.none = LXW_TRUE;
        chart_series_set_line(pontos, &semLinha);
        chart_series_set_marker_type(pontos, LXW_CHART_MARKER_CIRCLE);
        // In the order of columns 1 to 5 of the curve table: c = 2 reads the lower 95% limit and
        // takes nomes[1], "95% inf.".
        const char *const nomes[] = {"Centro", "95% inf.", "95% sup.", "99,8% inf.", "99,8% sup."};
        for (int c = 1; c <= 5; ++c) {
            lxw_chart_series *curva = chart_add_series(funil, nullptr, nullptr);
            chart_series_set_categories(curva, kAbaPainel, lxw_row_t(primeiraCurva), 0,
                                        lxw_row_t(ultimaCurva), 0);
            chart_series_set_values(curva, kAbaPainel, lxw_row_t(primeiraCurva), lxw_col_t(c),
                                    lxw_row_t(ultimaCurva), lxw_col_t(c));
            chart_series_set_name(curva, nomes[c - 1]);
            chart_series_set_marker_type(curva, LXW_CHART_MARKER_NONE);
        }
        chart_axis_set_num_format(funil->y_axis, "0%");
        worksheet_insert_chart(aba.sheet(), 72, 11, funil);
    }
}

} // namespace panel
