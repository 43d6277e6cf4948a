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
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace panel {

namespace {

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
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    return chart;
}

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

double percentual(double parte)
{
    return std::isnan(parte) ? 0 : parte * 100.0;
}

} // namespace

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
    double menorPh = std::min(p.limites.limite1, 5.4);
    double maiorPh = std::max(p.limites.limite2, 6.2);
    for (int i = 0; i < p.dias.size(); ++i) {
        const Medidas &m = p.dias[i].medidas;
        parte1->append(i, percentual(m.parte1()));
        parte2->append(i, percentual(m.parte2()));
        if (!std::isnan(m.mediana)) {
            mediana->append(i, m.mediana);
            menorPh = std::min(menorPh, m.mediana);
            maiorPh = std::max(maiorPh, m.mediana);
        }
    }
    const double fim = std::max<qsizetype>(p.dias.size() - 1, 1);
    for (QLineSeries *linha : {linha1, linha2}) {
        const double y = linha == linha1 ? p.limites.limite1 : p.limites.limite2;
        linha->append(0, y);
        linha->append(fim, y);
    }
    for (QLineSeries *s : {parte1, parte2, mediana, linha1, linha2})
        chart->addSeries(s);

    // Each day is its index on the axis, labelled "dd/mm"; a long period labels every
    // k-th day so that the labels do not overlap.
    auto *eixoX = new QCategoryAxis;
    eixoX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    eixoX->setRange(0, fim);
    const qsizetype passo = std::max<qsizetype>(1, (p.dias.size() + 14) / 15);
    for (qsizetype i = 0; i < p.dias.size(); i += passo)
        eixoX->append(p.dias[i].data.toString(QStringLiteral("dd/MM")), double(i));
    auto *eixoParte = new QValueAxis;
    eixoParte->setRange(0, 100);
    eixoParte->setLabelFormat(QStringLiteral("%.0f%%"));
    eixoParte->setTitleText(QStringLiteral("% das leituras com pH"));
    auto *eixoPh = new QValueAxis;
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
    QStringList nomes;
    // The horizontal bars run bottom-up: the first of the ranking goes last.
    for (auto it = produtores.crbegin(); it != produtores.crend(); ++it) {
        *set1 << percentual(it->medidas.parte1());
        *set2 << percentual(it->medidas.parte2());
        QString nome = it->nome;
        if (nome.size() > 24)
            nome = nome.left(23) + QStringLiteral("…");
        nomes << QStringLiteral("%1 (%2)").arg(nome).arg(it->medidas.comPh);
    }
    auto *series = new QHorizontalBarSeries;
    series->append(set1);
    series->append(set2);
    chart->addSeries(series);
    auto *eixoNomes = new QBarCategoryAxis;
    eixoNomes->append(nomes.isEmpty() ? QStringList{QStringLiteral("(nenhum produtor)")} : nomes);
    QFont pequena = eixoNomes->labelsFont();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.8);
    eixoNomes->setLabelsFont(pequena);
    // A label may take the room the names need; the axis elides them otherwise.
    eixoNomes->setTruncateLabels(false);
    // The axis ends at the next ten above the highest bar: shares of a few per cent stay
    // readable.
    double maior = 0;
    for (const PainelProdutor &r : produtores)
        maior = std::max(maior, percentual(r.medidas.parte1()));
    auto *eixoParte = new QValueAxis;
    eixoParte->setRange(0, std::min(100.0, std::max(10.0, std::ceil(maior / 10) * 10)));
    eixoParte->setTickCount(6);
    eixoParte->setLabelFormat(QStringLiteral("%.0f%%"));
    chart->addAxis(eixoNomes, Qt::AlignLeft);
    chart->addAxis(eixoParte, Qt::AlignBottom);
    series->attachAxis(eixoNomes);
    series->attachAxis(eixoParte);
    return chart;
}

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
    const int limite1 = int(std::lround(p.limites.limite1 * 100));
    const int limite2 = int(std::lround(p.limites.limite2 * 100));
    QStringList faixas;
    qint64 maior = 0;
    for (const PainelFaixa &f : p.histograma) {
        // A step is coloured by where it starts; a threshold inside a step (5,83) colours
        // the next one.
        const int inicio = int(std::lround(f.inicio * 100));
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
    while (maior / passo > 5)
        passo *= (QString::number(passo).startsWith(u'2') ? 2.5 : 2);
    auto *eixoN = new QValueAxis;
    eixoN->setRange(0, std::ceil(std::max<qint64>(maior, 1) / passo) * passo);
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

void pintarGrafico(QPainter &painter, QChart *chart, const QRectF &alvo,
                   const QSizeF &tamanhoLogico)
{
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), tamanhoLogico));
    scene.setSceneRect(QRectF(QPointF(0, 0), tamanhoLogico));
    // Items never paint from a pixmap cache here: a PDF gets the paths themselves.
    const auto itens = scene.items();
    for (QGraphicsItem *item : itens)
        item->setCacheMode(QGraphicsItem::NoCache);
    scene.render(&painter, alvo, scene.sceneRect(), Qt::IgnoreAspectRatio);
    scene.removeItem(chart);
}

} // namespace panel
