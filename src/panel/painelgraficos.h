#pragma once

#include <QRectF>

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
/// Readings per 0.05 pH step, the steps at or above each threshold in their own colour.
QChart *graficoHistograma(const Painel &painel);

/// Paints a chart into `alvo` of the painter as vector graphics (the chart is laid out at
/// `tamanhoLogico` and scaled), as a PDF page or a printer wants it.
void pintarGrafico(QPainter &painter, QChart *chart, const QRectF &alvo,
                   const QSizeF &tamanhoLogico);

} // namespace panel
