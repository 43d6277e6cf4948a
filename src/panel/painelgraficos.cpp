/*
 * Draws the numbers of a panel already read as five Qt charts, and prepares and paints such charts
 * for an output. Each builder only reads the Painel it is given: it fills series from the days,
 * producers or histogram bars, adds them to a chart made by novoGrafico, adds the axes and then
 * attaches the two. That order matters, since Qt attaches an axis only to a series already in a
 * chart. The chart owns its series and axes, while the returned chart has no parent and belongs to
 * the caller. A font family is applied to a finished chart, before it is painted.
 */
#include "panel/painelgraficos.h"

#include "panel/painel.h"
#include "panel/paineltabelas.h"

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace panel {

namespace {

// One colour keeps one meaning where limits are compared: orange for the first, red for the
// second, blue below both. The control and funnel charts reuse them, red also marking the outer
// limits and the points beyond them.
const QColor kAbaixo(0x4e, 0x79, 0xa7);
const QColor kLimite1(0xf2, 0x8e, 0x2b);
const QColor kLimite2(0xe1, 0x57, 0x59);

QChart *novoGrafico(const QString &titulo)
{
    auto *chart = new QChart;
    chart->setTitle(titulo);
    QFont fonte = chart->titleFont();
    fonte.setBold(true);
    chart->setTitleFont(fonte);
    // Values on the axes and the bars in the tables' format: "5,8", "12,5%". A localized
    // axis copies the text around its number as it stands: a per cent sign is written once.
    chart->setLocale(brasil());
    chart->setLocalizeNumbers(true);
    // pintarGrafico renders a chart once, right after laying it out; an animation could be caught
    // there before its end.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    return chart;
}

// The series has no owner until a chart takes it through addSeries. An empty name is used for the
// lower limit curves, whose legend entries the callers hide.
QLineSeries *serie(const QString &nome, const QColor &cor, Qt::PenStyle estilo = Qt::SolidLine)
{
    auto *s = new QLineSeries;
    s->setName(nome);
    QPen caneta(cor);
    caneta.setWidthF(2);
    caneta.setStyle(estilo);
    s->setPen(caneta);
    return s;
}

// Turns a share of 0..1 into per cent, 0.125 giving 12.5. A group without pH values has a NaN
// share and is drawn at 0, so NaN reaches neither the points nor the axis maximum taken from them.
double percentual(double parte)
{
    return std::isnan(parte) ? 0 : parte * 100.0;
}

// Each day is its index on the axis, labelled "dd/mm"; a long period labels every k-th
// day so that the labels do not overlap.
QCategoryAxis *eixoDosDias(const Painel &p)
{
    auto *eixo = new QCategoryAxis;
    eixo->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A single day would give the empty range 0 to 0, so the axis is at least one unit long.
    eixo->setRange(0, std::max<qsizetype>(p.dias.size() - 1, 1));
    // The number of days divided by 15, rounded up, which keeps the labels to 15 at most: 31 days
    // give (31 + 14) / 15 = 3 and label the indexes 0, 3, up to 30; 366 days give 25.
    const qsizetype passo = std::max<qsizetype>(1, (p.dias.size() + 14) / 15);
    for (qsizetype i = 0; i < p.dias.size(); i += passo)
        eixo->append(p.dias[i].data.toString(QStringLiteral("dd/MM")), double(i));
    return eixo;
}

} // namespace

// Overlays two scales on one day axis: the shares read against the left axis in per cent, the
// medians and the two thresholds against the right axis in pH. The shares plotted are the exact
// ones, not those rounded for printing.
QChart *graficoDias(const Painel &p)
{
    QChart *chart =
        novoGrafico(QStringLiteral("Percentual diário de meias carcaças acima dos limites"));
    auto *parte1 = serie(QStringLiteral("% ") + textoLimite(p.limites.limite1), kLimite1);
    auto *parte2 = serie(QStringLiteral("% ") + textoLimite(p.limites.limite2), kLimite2);
    auto *mediana = serie(QStringLiteral("Mediana do pH"), kAbaixo);
    auto *linha1 = serie(QStringLiteral("Limite ") + formatarLimite(p.limites.limite1), kLimite1,
                         Qt::DashLine);
    auto *linha2 = serie(QStringLiteral("Limite ") + formatarLimite(p.limites.limite2), kLimite2,
                         Qt::DashLine);
    // The pH axis covers at least 5.4 to 6.2 and both thresholds; the loop widens it only when a
    // daily median falls outside.
    double menorPh = std::min(p.limites.limite1, 5.4);
    double maiorPh = std::max(p.limites.limite2, 6.2);
    for (int i = 0; i < p.dias.size(); ++i) {
        const Medidas &m = p.dias[i].medidas;
        parte1->append(i, percentual(m.parte1()));
        parte2->append(i, percentual(m.parte2()));
        // A day without pH has no median and gets no point, so the line runs straight between its
        // neighbours instead of dropping to 0.
        if (!std::isnan(m.mediana)) {
            mediana->append(i, m.mediana);
            menorPh = std::min(menorPh, m.mediana);
            maiorPh = std::max(maiorPh, m.mediana);
        }
    }
    // The same end as in eixoDosDias, so that the threshold lines cross the whole plot and still
    // have two distinct points when there is one day.
    const double fim = std::max<qsizetype>(p.dias.size() - 1, 1);
    for (QLineSeries *linha : {linha1, linha2}) {
        const double y = linha == linha1 ? p.limites.limite1 : p.limites.limite2;
        linha->append(0, y);
        linha->append(fim, y);
    }
    for (QLineSeries *s : {parte1, parte2, mediana, linha1, linha2})
        chart->addSeries(s);

    auto *eixoX = eixoDosDias(p);
    auto *eixoParte = new QValueAxis;
    eixoParte->setRange(0, 100);
    eixoParte->setLabelFormat(QStringLiteral("%.0f%"));
    eixoParte->setTitleText(QStringLiteral("% das leituras com pH"));
    auto *eixoPh = new QValueAxis;
    // Rounded outward to tenths so that no median is cut off: 5.37 becomes 5.3 and 6.24 becomes
    // 6.3.
    eixoPh->setRange(std::floor(menorPh * 10) / 10, std::ceil(maiorPh * 10) / 10);
    eixoPh->setLabelFormat(QStringLiteral("%.1f"));
    eixoPh->setTitleText(QStringLiteral("pH"));
    chart->addAxis(eixoX, Qt::AlignBottom);
    chart->addAxis(eixoParte, Qt::AlignLeft);
    chart->addAxis(eixoPh, Qt::AlignRight);
    for (QLineSeries *s : {parte1, parte2, mediana, linha1, linha2}) {
        s->attachAxis(eixoX);
        s->attachAxis(s == parte1 || s == parte2 ? eixoParte : eixoPh);
    }
    return chart;
}

// Ranks producers by bars built from the shares as printed, so a bar's length and its label agree
// with the table. The selection and its order come from produtoresDoGrafico.
QChart *graficoProdutores(const Painel &p)
{
    const QVector<PainelProdutor> produtores = p.produtoresDoGrafico(15);
    QChart *chart = novoGrafico(QStringLiteral("Produtores: %1 (com ao menos %2 leituras com pH)")
                                    .arg(textoLimite(p.limites.limite1))
                                    .arg(p.limites.minimoLeituras));
    auto *set1 = new QBarSet(QStringLiteral("% ") + textoLimite(p.limites.limite1));
    auto *set2 = new QBarSet(QStringLiteral("% ") + textoLimite(p.limites.limite2));
    set1->setColor(kLimite1);
    set2->setColor(kLimite2);
    set1->setLabelColor(Qt::black);
    set2->setLabelColor(Qt::black);
    // One category per producer, its label unique: a category axis puts every bar of one
    // label in one slot, so two alike would draw a bar beside another producer's name.
    const QStringList rotulos = rotulosProdutores(produtores);
    // Bars and categories are matched by position alone, so both sets and the names must grow
    // together in this loop, one entry per producer.
    QStringList nomes;
    // The horizontal bars run bottom-up: the first of the ranking goes last.
    for (qsizetype i = produtores.size() - 1; i >= 0; --i) {
        *set1 << percentual(parte1Impressa(produtores[i].medidas));
        *set2 << percentual(parte2Impressa(produtores[i].medidas));
        nomes << rotulos[i];
    }
    auto *series = new QHorizontalBarSeries;
    series->append(set1);
    series->append(set2);
    // Each bar carries its share, as the table prints it.
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value%"));
    // Four significant digits are enough for a share in tenths of a per cent, such as 12,5, and
    // hide the binary tail that multiplying by 100 can leave.
    series->setLabelsPrecision(4);
    chart->addSeries(series);
    auto *eixoNomes = new QBarCategoryAxis;
    // Without producers the bar sets are empty, and the text stands in as the one category.
    eixoNomes->append(nomes.isEmpty() ? QStringList{QStringLiteral("(nenhum produtor)")} : nomes);
    QFont pequena = eixoNomes->labelsFont();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.75);
    eixoNomes->setLabelsFont(pequena);
    QFont valores = pequena;
    valores.setPointSizeF(pequena.pointSizeF() * 0.9);
    set1->setLabelFont(valores);
    set2->setLabelFont(valores);
    // A label may take the room the names need; the axis elides them otherwise.
    eixoNomes->setTruncateLabels(false);
    // The axis ends at the next ten above the highest bar: shares of a few per cent stay
    // readable.
    double maior = 0;
    for (const PainelProdutor &r : produtores)
        maior = std::max(
            {maior, percentual(parte1Impressa(r.medidas)), percentual(parte2Impressa(r.medidas))});
    // Room beyond the longest bar for its value.
    maior += 6;
    auto *eixoParte = new QValueAxis;
    // With the 6 points of room, a highest bar of 12.5 gives 18.5 and an axis to 20, while one of
    // 5 gives 11 and also ends at 20. The axis is never shorter than 10 and stops at 100, where a
    // bar of 96 no longer gets its full room.
    eixoParte->setRange(0, std::min(100.0, std::max(10.0, std::ceil(maior / 10) * 10)));
    // Six ticks make five steps, and a fifth of a multiple of ten is whole, so the labels without
    // decimals are exact: an axis to 30 counts by 6.
    eixoParte->setTickCount(6);
    eixoParte->setLabelFormat(QStringLiteral("%.0f%"));
    chart->addAxis(eixoNomes, Qt::AlignLeft);
    chart->addAxis(eixoParte, Qt::AlignBottom);
    series->attachAxis(eixoNomes);
    series->attachAxis(eixoParte);
    return chart;
}

// Plots each day's share against limits computed for that day's own number of pH readings, so the
// limits move from day to day while the centre stays at the period's share.
QChart *graficoControleDias(const Painel &p)
{
    QChart *chart = novoGrafico(QStringLiteral("Gráfico p diário: %1 com limites de 3 sigma")
                                    .arg(textoLimite(p.limites.limite1)));
    const double centro = p.centro();
    auto *parte = serie(QStringLiteral("% ") + textoLimite(p.limites.limite1), kAbaixo);
    parte->setPointsVisible(true);
    // The legend shows the centre rounded as printed, but the line and the limits use the exact
    // value.
    auto *linhaCentro = serie(QStringLiteral("Centro ") + formatarParte(parte1Impressa(p.total)),
                              Qt::darkGray, Qt::DashLine);
    auto *superior = serie(QStringLiteral("Limites 3 sigma"), kLimite2, Qt::DotLine);
    auto *inferior = serie(QString(), kLimite2, Qt::DotLine);
    auto *fora = new QScatterSeries;
    fora->setName(QStringLiteral("Acima do limite"));
    fora->setColor(kLimite2);
    fora->setMarkerSize(9);
    double maior = 0;
    for (int i = 0; i < p.dias.size(); ++i) {
        const Medidas &m = p.dias[i].medidas;
        const LimitesP l = limitesTresSigma(centro, m.comPh);
        const double valor = percentual(m.parte1());
        parte->append(i, valor);
        linhaCentro->append(i, centro * 100);
        superior->append(i, l.superior * 100);
        inferior->append(i, l.inferior * 100);
        // Compared on the exact shares, before any rounding. Only a share strictly above the upper
        // limit is marked: one equal to it, one under the lower limit and a day without pH are
        // not.
        if (m.comPh > 0 && m.parte1() > l.superior)
            fora->append(i, valor);
        maior = std::max({maior, valor, l.superior * 100});
    }
    // Later series are painted over earlier ones, so the marked days come last and cover their
    // point on the share line. The list's type is spelled out because line and scatter pointers do
    // not deduce to one common type.
    for (QXYSeries *s :
         std::initializer_list<QXYSeries *>{superior, inferior, linhaCentro, parte, fora})
        chart->addSeries(s);
    // Both limits share one legend entry: five entries do not fit beside each other.
    for (QLegendMarker *marker : chart->legend()->markers(inferior))
        marker->setVisible(false);
    auto *eixoX = eixoDosDias(p);
    auto *eixoParte = new QValueAxis;
    // The extra 0.01 keeps the highest value off the top edge: 19.8 gives an axis to 20, but
    // exactly 20 gives ceil(2.01) and an axis to 30. It still ends between 10 and 100.
    eixoParte->setRange(0, std::min(100.0, std::max(10.0, std::ceil(maior / 10 + 0.01) * 10)));
    eixoParte->setLabelFormat(QStringLiteral("%.0f%"));
    eixoParte->setTitleText(QStringLiteral("% das leituras com pH"));
    chart->addAxis(eixoX, Qt::AlignBottom);
    chart->addAxis(eixoParte, Qt::AlignLeft);
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(eixoX);
        s->attachAxis(eixoParte);
    }
    return chart;
}

// Places each producer by its number of pH readings and its share, over limit curves around the
// period's share. The signal is taken as already stored with the producer, not decided again from
// the curves.
QChart *graficoFunil(const Painel &p)
{
    const QVector<PainelProdutor> produtores = p.produtoresDoFunil();
    QChart *chart =
        novoGrafico(QStringLiteral("Funil de produtores: %1 por leituras com pH (ao menos %2)")
                        .arg(textoLimite(p.limites.limite1))
                        .arg(p.limites.minimoLeituras));
    const double centro = p.centro();
    // Starting at the minimum keeps the curves' range from being reversed when no producer
    // qualifies.
    qint64 maiorN = p.limites.minimoLeituras;
    for (const PainelProdutor &r : produtores)
        maiorN = std::max(maiorN, r.medidas.comPh);
    const QVector<PontoDoFunil> curvas = curvasDoFunil(centro, p.limites.minimoLeituras, maiorN);
    auto *linhaCentro = serie(QStringLiteral("Centro (período)"), Qt::darkGray, Qt::DashLine);
    auto *sup95 = serie(QStringLiteral("Limites de 95%"), kLimite1, Qt::DashLine);
    auto *inf95 = serie(QString(), kLimite1, Qt::DashLine);
    auto *sup998 = serie(QStringLiteral("Limites de 99,8%"), kLimite2, Qt::SolidLine);
    auto *inf998 = serie(QString(), kLimite2, Qt::SolidLine);
    double maior = 0;
    for (const PontoDoFunil &c : curvas) {
        linhaCentro->append(double(c.leituras), centro * 100);
        sup95->append(double(c.leituras), c.superior95 * 100);
        inf95->append(double(c.leituras), c.inferior95 * 100);
        sup998->append(double(c.leituras), c.superior998 * 100);
        inf998->append(double(c.leituras), c.inferior998 * 100);
        // The outermost curve counts towards the axis height along with the points, so it fits
        // even when every producer lies low.
        maior = std::max(maior, c.superior998 * 100);
    }
    auto *pontos = new QScatterSeries;
    pontos->setName(QStringLiteral("Produtores"));
    pontos->setColor(kAbaixo);
    pontos->setMarkerSize(7);
    QList<QScatterSeries *> marcados;
    const QStringList rotulos = rotulosProdutores(produtores);
    for (int i = 0; i < produtores.size(); ++i) {
        const Medidas &m = produtores[i].medidas;
        const double y = percentual(m.parte1());
        maior = std::max(maior, y);
        // Only this signal gets a named point. A producer above 95% alone, or with no signal,
        // stays in the common series.
        if (produtores[i].sinal != Sinal::Acima998) {
            pontos->append(double(m.comPh), y);
            continue;
        }
        // A point above the outer limit is a series of its own, so that it carries its
        // producer's name.
        auto *marcado = new QScatterSeries;
        marcado->setColor(kLimite2);
        marcado->setMarkerSize(10);
        marcado->append(double(m.comPh), y);
        // Qt replaces tags such as @xPoint and @yPoint in this format with coordinates; without
        // the "@" a name can only be shown as it is written.
        marcado->setPointLabelsFormat(QString(rotulos[i]).remove(u'@'));
        marcado->setPointLabelsVisible(true);
        // Lets a name next to the border run past the plot area instead of being cut there.
        marcado->setPointLabelsClipping(false);
        marcados << marcado;
    }
    // Also the painting order: curves first, then the ordinary points, then the marked ones
    // appended below.
    QList<QAbstractSeries *> todas{linhaCentro, sup95, inf95, sup998, inf998, pontos};
    // The lower curves and the marked points share the legend entries of their kind.
    QList<QAbstractSeries *> semLegenda{inf95, inf998};
    for (QScatterSeries *m : std::as_const(marcados)) {
        todas << m;
        semLegenda << m;
    }
    for (QAbstractSeries *s : todas)
        chart->addSeries(s);
    for (QAbstractSeries *s : std::as_const(semLegenda)) {
        for (QLegendMarker *marker : chart->legend()->markers(s))
            marker->setVisible(false);
    }
    auto *eixoN = new QValueAxis;
    eixoN->setRange(0, double(maiorN) * 1.05);
    // Widens the range to round numbers after the 5% of room was added, so the point with the most
    // readings does not sit on the right edge.
    eixoN->applyNiceNumbers();
    eixoN->setLabelFormat(QStringLiteral("%.0f"));
    eixoN->setTitleText(QStringLiteral("Leituras com pH"));
    auto *eixoParte = new QValueAxis;
    eixoParte->setRange(0, std::min(100.0, std::max(10.0, std::ceil(maior / 10 + 0.01) * 10)));
    eixoParte->setLabelFormat(QStringLiteral("%.0f%"));
    eixoParte->setTitleText(QStringLiteral("% ") + textoLimite(p.limites.limite1));
    chart->addAxis(eixoN, Qt::AlignBottom);
    chart->addAxis(eixoParte, Qt::AlignLeft);
    for (QAbstractSeries *s : todas) {
        s->attachAxis(eixoN);
        s->attachAxis(eixoParte);
    }
    return chart;
}

// Gives each step one bar in the colour of its pH zone by stacking three sets of which at most one
// is not zero at any position.
QChart *graficoHistograma(const Painel &p)
{
    QChart *chart = novoGrafico(QStringLiteral("Histograma do pH (faixas de 0,05)"));
    // Legends read their text as rich text: no "<" in it.
    auto *abaixo = new QBarSet(QStringLiteral("pH abaixo de ") + formatarLimite(p.limites.limite1));
    auto *acima1 = new QBarSet(textoLimite(p.limites.limite1));
    auto *acima2 = new QBarSet(textoLimite(p.limites.limite2));
    abaixo->setColor(kAbaixo);
    acima1->setColor(kLimite1);
    acima2->setColor(kLimite2);
    // Thresholds and bar starts are compared as whole hundredths, because a start such as 5.80
    // held as a binary fraction could fall just under the limit and take the wrong colour.
    const int limite1 = int(std::lround(p.limites.limite1 * 100));
    const int limite2 = int(std::lround(p.limites.limite2 * 100));
    QStringList faixas;
    qint64 maior = 0;
    for (const PainelFaixa &f : p.histograma) {
        // A step is coloured by where it starts; a threshold inside a step (5,83) colours
        // the next one.
        const int inicio = int(std::lround(f.inicio * 100));
        // Every set gets a value for every step, 0 where the colour does not apply, to stay
        // aligned with the categories. With limits 5.8 and 6.0, the step at 5.75 goes to the first
        // set, 5.80 to the second and 6.00 to the third.
        const double n = double(f.quantidade);
        *abaixo << (inicio < limite1 ? n : 0);
        *acima1 << (inicio >= limite1 && inicio < limite2 ? n : 0);
        *acima2 << (inicio >= limite2 ? n : 0);
        faixas << formatarPh(f.inicio);
        maior = std::max(maior, f.quantidade);
    }
    auto *series = new QStackedBarSeries;
    series->setBarWidth(0.9);
    series->append(abaixo);
    series->append(acima1);
    series->append(acima2);
    chart->addSeries(series);
    auto *eixoFaixas = new QBarCategoryAxis;
    eixoFaixas->append(faixas);
    eixoFaixas->setTitleText(QStringLiteral("pH (início da faixa)"));
    QFont pequena = eixoFaixas->labelsFont();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.7);
    eixoFaixas->setLabelsFont(pequena);
    eixoFaixas->setLabelsAngle(-90);
    // Whole counts on the axis: a step of 1, 2 or 5 times a power of ten, about five of
    // them up to the tallest bar.
    double passo = 1;
    // The step runs 1, 2, 5, 10, 20, 50: times 2.5 after a step that begins with 2, otherwise
    // times 2. A tallest bar of 37 stops at 10, since 3.7 steps are enough, and the axis ends at
    // 40.
    while (maior / passo > 5)
        passo *= (QString::number(passo).startsWith(u'2') ? 2.5 : 2);
    auto *eixoN = new QValueAxis;
    // Counting at least one reading keeps the range from being empty when the histogram has no
    // bars.
    eixoN->setRange(0, std::ceil(std::max<qint64>(maior, 1) / passo) * passo);
    // Dynamic ticks fall on multiples of the step counted from the anchor at 0, not on equal parts
    // of the range.
    eixoN->setTickType(QValueAxis::TicksDynamic);
    eixoN->setTickAnchor(0);
    eixoN->setTickInterval(passo);
    eixoN->setLabelFormat(QStringLiteral("%.0f"));
    eixoN->setTitleText(QStringLiteral("Meias carcaças"));
    chart->addAxis(eixoFaixas, Qt::AlignBottom);
    chart->addAxis(eixoN, Qt::AlignLeft);
    series->attachAxis(eixoFaixas);
    series->attachAxis(eixoN);
    return chart;
}

// Lays the chart out at the logical size and scales the result into the target, so fonts and lines
// keep their proportions at any output size. The aspect ratio is not kept: a target of another
// shape stretches the chart.
void pintarGrafico(QPainter &painter, QChart *chart, const QRectF &alvo,
                   const QSizeF &tamanhoLogico)
{
    QGraphicsScene scene;
    // The scene owns the chart from here on, and takes it out of any scene it was in before.
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), tamanhoLogico));
    scene.setSceneRect(QRectF(QPointF(0, 0), tamanhoLogico));
    // Items never paint from a pixmap cache here: a PDF gets the paths themselves.
    const auto itens = scene.items();
    for (QGraphicsItem *item : itens)
        item->setCacheMode(QGraphicsItem::NoCache);
    scene.render(&painter, alvo, scene.sceneRect(), Qt::IgnoreAspectRatio);
    // A scene deletes the items it still holds when it is destroyed; removing the chart hands it
    // back to the caller, who must still delete it. It keeps the logical size set here.
    scene.removeItem(chart);
}

// Replaces the font family in the title, legend, axes and value or point labels, leaving sizes and
// weights alone. It reaches only what the chart already holds, so axes and series added afterwards
// keep their old family.
void usarFamilia(QChart *chart, const QString &familia)
{
    // The font comes in by value: the copy is changed and must be set back on its element.
    const auto na = [&](QFont fonte) {
        fonte.setFamilies({familia});
        return fonte;
    };
    chart->setTitleFont(na(chart->titleFont()));
    chart->legend()->setFont(na(chart->legend()->font()));
    const auto eixos = chart->axes();
    for (QAbstractAxis *eixo : eixos) {
        eixo->setLabelsFont(na(eixo->labelsFont()));
        eixo->setTitleFont(na(eixo->titleFont()));
    }
    const auto series = chart->series();
    for (QAbstractSeries *serie : series) {
        // Bar series keep label fonts on each set, while line and scatter series share the point
        // label font of QXYSeries, hence the two branches.
        if (auto *barras = qobject_cast<QAbstractBarSeries *>(serie)) {
            const auto conjuntos = barras->barSets();
            for (QBarSet *conjunto : conjuntos)
                conjunto->setLabelFont(na(conjunto->labelFont()));
        } else if (auto *pontos = qobject_cast<QXYSeries *>(serie)) {
            pontos->setPointLabelsFont(na(pontos->pointLabelsFont()));
        }
    }
}

} // namespace panel
