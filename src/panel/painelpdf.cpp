#include "panel/painelpdf.h"

#include "engine/fontcheck.h"
#include "engine/outputfile.h"
#include "panel/painel.h"
#include "panel/painelgraficos.h"
#include "panel/paineltabelas.h"

#include <QPainter>
#include <QPdfWriter>
#include <QtCharts/QChart>
#include <memory>

namespace panel {

namespace {

constexpr int kDpi = 300;
constexpr double kLargura = 297;
constexpr double kAltura = 210;
constexpr double kMargem = 10;
constexpr double kCabecalho = 22;
constexpr double kRodape = 14;
constexpr double kLinhaTabela = 5;

double mm(double v)
{
    return v * kDpi / 25.4;
}

QRectF mmRect(double x, double y, double w, double h)
{
    return QRectF(mm(x), mm(y), mm(w), mm(h));
}

QFont fonte(double pontos, bool negrito = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

// A piece of a table on one page: its rows [primeira, primeira + quantas).
struct Trecho
{
    const Tabela *tabela;
    int primeira;
    int quantas;
    double y;
};

enum class Graficos { Nenhum, Leituras, Controle };

struct Pagina
{
    Graficos graficos = Graficos::Nenhum;
    std::vector<Trecho> trechos;
};

// Tables flow one after another; a table that does not fit goes on with its header
// repeated on the next page.
std::vector<Pagina> paginar(const std::vector<Tabela> &tabelas)
{
    // The readings' charts, then the control charts, each on a page of its own.
    std::vector<Pagina> paginas(2);
    paginas[0].graficos = Graficos::Leituras;
    paginas[1].graficos = Graficos::Controle;
    const double topo = kMargem + kCabecalho;
    const double base = kAltura - kMargem - kRodape;
    double y = base; // the first table starts on a page of its own
    for (const Tabela &t : tabelas) {
        int feita = 0;
        do {
            // Title and column header, then at least one row.
            if (y + 3 * kLinhaTabela > base) {
                paginas.emplace_back();
                y = topo;
            }
            const int cabem = int((base - y - 2 * kLinhaTabela) / kLinhaTabela);
            const int quantas = std::min<int>(cabem, int(t.linhas.size()) - feita);
            paginas.back().trechos.push_back({&t, feita, quantas, y});
            feita += quantas;
            y += (quantas + 2) * kLinhaTabela + 4;
        } while (feita < t.linhas.size());
    }
    return paginas;
}

// Column widths in mm: text columns share what the numeric ones leave.
std::vector<double> larguras(const Tabela &t, double total)
{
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

void pintarTrecho(QPainter &p, const Trecho &t)
{
    const double largura = kLargura - 2 * kMargem;
    const std::vector<double> w = larguras(*t.tabela, largura);
    double y = t.y;
    p.setFont(fonte(10, true));
    p.drawText(mmRect(kMargem, y, largura, kLinhaTabela), Qt::AlignLeft | Qt::AlignVCenter,
               t.tabela->titulo + (t.primeira > 0 ? QStringLiteral(" (continuação)") : QString()));
    y += kLinhaTabela;
    const auto linha = [&](const QStringList &celulas, bool cabecalho) {
        double x = kMargem;
        if (cabecalho)
            p.fillRect(mmRect(kMargem, y, largura, kLinhaTabela), QColor(0xe8, 0xec, 0xf2));
        for (int c = 0; c < celulas.size(); ++c) {
            const QRectF r = mmRect(x + 1, y, w[c] - 2, kLinhaTabela);
            const Qt::Alignment a =
                (t.tabela->numericas[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.drawText(r, a,
                       p.fontMetrics().elidedText(celulas[c], Qt::ElideRight, int(r.width())));
            x += w[c];
        }
        y += kLinhaTabela;
    };
    p.setFont(fonte(8, true));
    linha(t.tabela->colunas, true);
    p.setFont(fonte(8));
    for (int i = t.primeira; i < t.primeira + t.quantas; ++i)
        linha(t.tabela->linhas[i], false);
}

void pintarMoldura(QPainter &p, const Painel &painel, int numero, int total)
{
    const double largura = kLargura - 2 * kMargem;
    p.setFont(fonte(14, true));
    p.drawText(mmRect(kMargem, kMargem, largura, 7), Qt::AlignLeft | Qt::AlignVCenter,
               tituloPainel());
    p.setFont(fonte(8));
    p.drawText(mmRect(kMargem, kMargem, largura, 7), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Usuário: %1    Emissão: %2")
                   .arg(painel.usuario, painel.emissao.toString(QStringLiteral("dd/MM/yyyy"))));
    p.setFont(fonte(9));
    p.drawText(
        mmRect(kMargem, kMargem + 7, largura, 5), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Período: %1    Linhas: %2").arg(textoPeriodo(painel), textoLinhas(painel)));
    p.drawText(mmRect(kMargem, kMargem + 12, largura, 5), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Filtros: ") + textoFiltros(painel));
    QPen fio(Qt::black);
    fio.setWidthF(mm(0.2));
    p.setPen(fio);
    p.drawLine(QPointF(mm(kMargem), mm(kMargem + 18)),
               QPointF(mm(kLargura - kMargem), mm(kMargem + 18)));
    const double rodape = kAltura - kMargem - kRodape + 2;
    p.drawLine(QPointF(mm(kMargem), mm(rodape)), QPointF(mm(kLargura - kMargem), mm(rodape)));
    p.setFont(fonte(7));
    p.drawText(mmRect(kMargem, rodape + 1, largura - 30, kRodape - 3),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, textoDefinicao(painel));
    p.setFont(fonte(8));
    p.drawText(mmRect(kLargura - kMargem - 30, rodape + 1, 30, 5), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("Página %1 de %2").arg(numero).arg(total));
}

void pintarGraficos(QPainter &p, const Painel &painel)
{
    const double largura = kLargura - 2 * kMargem;
    const double topo = kMargem + kCabecalho;
    p.setFont(fonte(9, true));
    p.drawText(mmRect(kMargem, topo - 2, largura, 5), Qt::AlignLeft | Qt::AlignVCenter,
               textoResumo(painel));
    const double alturaUtil = kAltura - kMargem - kRodape - topo - 4;
    const double alto = alturaUtil * 0.45;
    const std::unique_ptr<QChart> dias(graficoDias(painel));
    pintarGrafico(p, dias.get(), mmRect(kMargem, topo + 4, largura, alto), QSizeF(1100, 300));
    const double y = topo + 5 + alto;
    const double baixo = alturaUtil - alto - 1;
    const std::unique_ptr<QChart> histograma(graficoHistograma(painel));
    pintarGrafico(p, histograma.get(), mmRect(kMargem, y, largura / 2 - 2, baixo),
                  QSizeF(560, 360));
    const std::unique_ptr<QChart> produtores(graficoProdutores(painel));
    // Drawn smaller and scaled up, so that fifteen names fit beside their bars: the axis
    // leaves out a label that would overlap the next one.
    pintarGrafico(p, produtores.get(), mmRect(kMargem + largura / 2 + 2, y, largura / 2 - 2, baixo),
                  QSizeF(760, 490));
}

void pintarGraficosDeControle(QPainter &p, const Painel &painel)
{
    const double largura = kLargura - 2 * kMargem;
    const double topo = kMargem + kCabecalho;
    p.setFont(fonte(9, true));
    p.drawText(mmRect(kMargem, topo - 2, largura, 5), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Limites de controle"));
    const double alturaUtil = kAltura - kMargem - kRodape - topo - 4;
    const double alto = alturaUtil * 0.42;
    const std::unique_ptr<QChart> dias(graficoControleDias(painel));
    pintarGrafico(p, dias.get(), mmRect(kMargem, topo + 4, largura, alto), QSizeF(1100, 300));
    const double y = topo + 5 + alto;
    const std::unique_ptr<QChart> funil(graficoFunil(painel));
    pintarGrafico(p, funil.get(), mmRect(kMargem, y, largura, alturaUtil - alto - 1),
                  QSizeF(1100, 420));
}

} // namespace

int escreverPainelPdf(const Painel &painel, const QString &fileName)
{
    const std::vector<Tabela> tabelas{tabelaDias(painel), tabelaProdutores(painel),
                                      tabelaCamaras(painel)};
    const std::vector<Pagina> paginas = paginar(tabelas);

    engine::requireEmbeddableFonts({fonte(8).family()}, fileName);
    engine::OutputFile saida(fileName);
    {
        QPdfWriter writer(saida.device());
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(tituloPainel() + QStringLiteral(" – ") + textoPeriodo(painel));
        writer.setCreator(QStringLiteral("r10report"));
        QPainter p(&writer);
        for (std::size_t i = 0; i < paginas.size(); ++i) {
            if (i > 0)
                writer.newPage();
            pintarMoldura(p, painel, int(i) + 1, int(paginas.size()));
            if (paginas[i].graficos == Graficos::Leituras)
                pintarGraficos(p, painel);
            else if (paginas[i].graficos == Graficos::Controle)
                pintarGraficosDeControle(p, painel);
            for (const Trecho &t : paginas[i].trechos)
                pintarTrecho(p, t);
        }
        p.end();
    }
    saida.commit();
    return int(paginas.size());
}

} // namespace panel
