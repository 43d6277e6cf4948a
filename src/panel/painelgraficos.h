#pragma once

#include <QRectF>
#include <QString>

class QChart;
class QPainter;

namespace panel {

struct Painel;

// The panel's three charts, each a new QChart the caller owns (a QChartView takes it
// over). Every chart shows both thresholds.

/// Daily shares of readings at or above each threshold (left axis, %) and the daily
/// median pH (right axis) with the thresholds drawn as dashed lines.
QChart *graficoDias(const Painel &painel);
/// The producers' chart: at most 15 producers with enough readings, by share.
QChart *graficoProdutores(const Painel &painel);
/// The p-chart of the days: each day's share at or above limite1 against the period's
/// share (centre line) and 3-sigma binomial limits for that day's readings; days above
/// the upper limit marked.
QChart *graficoControleDias(const Painel &painel);
/// The producers' funnel plot: share at or above limite1 against readings with pH for
/// every producer with enough readings, the centre line and the exact binomial limits of
/// 95% and 99.8% as curves; producers above the outer limit marked and labelled.
QChart *graficoFunil(const Painel &painel);
/// Readings per 0.05 pH step, the steps at or above each threshold in their own colour.
QChart *graficoHistograma(const Painel &painel);

/// Paints a chart into `alvo` of the painter as vector graphics (the chart is laid out at
/// `tamanhoLogico` and scaled), as a PDF page or a printer wants it.
void pintarGrafico(QPainter &painter, QChart *chart, const QRectF &alvo,
                   const QSizeF &tamanhoLogico);

/// Sets every text of the chart (title, legend, axes, bar values, point labels) in
/// `familia`, keeping each one's size and weight: a page prints its charts in the family
/// its fonts were checked for, not the desktop's.
void usarFamilia(QChart *chart, const QString &familia);

} // namespace panel
