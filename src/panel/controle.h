#pragma once

#include <QVector>
#include <QtGlobal>

/// Control limits of the panel: whether a day's or a producer's share of readings at or
/// above limite1 is more than chance gives for its number of readings, around the
/// period's share.
namespace panel {

/// A p-chart's limits for one sample: the centre line and three standard deviations of
/// a binomial share either side, cut to 0..1.
struct LimitesP
{
    double centro = 0;
    double inferior = 0;
    double superior = 0;
};

LimitesP limitesTresSigma(double centro, qint64 leituras);

/// P(X >= x) for X ~ Binomial(n, p), computed exactly (in logarithms, term by term).
double caudaSuperior(qint64 x, qint64 n, double p);

/// The smallest k with P(X <= k) >= probabilidade for X ~ Binomial(n, p): the count at
/// which a funnel plot's limit lies for n readings.
qint64 quantilBinomial(qint64 n, double p, double probabilidade);

/// Where a producer stands against the funnel's upper limits.
enum class Sinal { Nenhum, Acima95, Acima998 };

/// The exact binomial limits of a funnel plot: a share of x in n is above the 95% limit
/// when x exceeds the 97.5% quantile of Binomial(n, centro), above the 99.8% limit when
/// it exceeds the 99.9% quantile.
Sinal sinalDoProdutor(qint64 acima, qint64 leituras, double centro);

/// A funnel's limit as a share at n readings: the quantile over n.
double limiteDoFunil(qint64 leituras, double centro, double probabilidade);

/// The funnel's limits at one number of readings, as shares.
struct PontoDoFunil
{
    qint64 leituras = 0;
    double inferior95 = 0;
    double superior95 = 0;
    double inferior998 = 0;
    double superior998 = 0;
};

/// The funnel's curves from `menor` to `maior` readings: about `pontos` numbers of
/// readings spread evenly on a logarithmic scale, both ends included.
QVector<PontoDoFunil> curvasDoFunil(double centro, qint64 menor, qint64 maior, int pontos = 40);

} // namespace panel
