/*
 * Computes binomial control limits for shares of readings, with no state kept between calls. The
 * three-sigma limits use the normal approximation, while the funnel limits come from exact tail
 * sums: the tail is summed term by term, the quantile is found by bisecting on it, and both the
 * producer signal and the funnel curves are read from that quantile.
 */
#include "panel/controle.h"

#include <algorithm>
#include <cmath>

namespace panel {

namespace {

// Needs 0 < p < 1, since log(0) would turn a zero count into NaN; caudaSuperior returns early at
// both ends. Logarithms keep large factorials from overflowing.
double logBinomial(qint64 k, qint64 n, double p)
{
    return std::lgamma(double(n) + 1) - std::lgamma(double(k) + 1) -
           std::lgamma(double(n - k) + 1) + double(k) * std::log(p) +
           double(n - k) * std::log1p(-p);
}

} // namespace

LimitesP limitesTresSigma(double centro, qint64 leituras)
{
    LimitesP l;
    l.centro = centro;
    // Without readings the limits span every possible share, which also avoids dividing by zero.
    if (leituras <= 0) {
        l.inferior = 0;
        l.superior = 1;
        return l;
    }
    const double sigma = std::sqrt(centro * (1 - centro) / double(leituras));
    // With centro 0.1 and 25 readings sigma is 0.06, so the lower limit -0.08 is cut to 0 and the
    // upper is 0.28.
    l.inferior = std::max(0.0, centro - 3 * sigma);
    l.superior = std::min(1.0, centro + 3 * sigma);
    return l;
}

double caudaSuperior(qint64 x, qint64 n, double p)
{
    // Tested before p, because P(X >= 0) is 1 even when p is 0.
    if (x <= 0)
        return 1;
    if (x > n)
        return 0;
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    // Away from the mode the terms only fall: add them from x outwards until they no
    // longer change the sum, upwards above the mode, for the complement below it.
    const double moda = double(n + 1) * p;
    if (double(x) >= moda) {
        double soma = 0;
        for (qint64 k = x; k <= n; ++k) {
            const double termo = std::exp(logBinomial(k, n, p));
            soma += termo;
            if (termo == 0 || termo < soma * 1e-17)
                break;
        }
        return std::min(1.0, soma);
    }
    double abaixo = 0;
    for (qint64 k = x - 1; k >= 0; --k) {
        const double termo = std::exp(logBinomial(k, n, p));
        abaixo += termo;
        if (termo == 0 || termo < abaixo * 1e-17)
            break;
    }
    return std::max(0.0, 1 - abaixo);
}

qint64 quantilBinomial(qint64 n, double p, double probabilidade)
{
    if (n <= 0 || p <= 0)
        return 0;
    if (p >= 1)
        return n;
    // P(X <= k) = 1 - P(X >= k + 1) grows with k: halve the range it can be in.
    const auto ate = [&](qint64 k) { return 1 - caudaSuperior(k + 1, n, p); };
    qint64 baixo = 0;
    qint64 alto = n;
    // For n = 10, p = 0.5 and 0.975 the midpoints are 5, 8 and 7, and the result is 8.
    while (baixo < alto) {
        const qint64 meio = baixo + (alto - baixo) / 2;
        if (ate(meio) >= probabilidade)
            alto = meio;
        else
            baixo = meio + 1;
    }
    return baixo;
}

Sinal sinalDoProdutor(qint64 acima, qint64 leituras, double centro)
{
    if (leituras <= 0)
        return Sinal::Nenhum;
    // The stricter limit goes first, as a count above it passes the lower one too.
    if (acima > quantilBinomial(leituras, centro, 0.999))
        return Sinal::Acima998;
    if (acima > quantilBinomial(leituras, centro, 0.975))
        return Sinal::Acima95;
    return Sinal::Nenhum;
}

double limiteDoFunil(qint64 leituras, double centro, double probabilidade)
{
    return leituras <= 0
               ? centro
               : double(quantilBinomial(leituras, centro, probabilidade)) / double(leituras);
}

QVector<PontoDoFunil> curvasDoFunil(double centro, qint64 menor, qint64 maior, int pontos)
{
    QVector<PontoDoFunil> curvas;
    // The logarithm below needs a positive start, and 0 stays free as the initial value of
    // anterior.
    menor = std::max<qint64>(menor, 1);
    if (maior < menor)
        return curvas;
    const double passo =
        pontos > 1 ? std::log(double(maior) / double(menor)) / double(pontos - 1) : 0;
    qint64 anterior = 0;
    for (int i = 0; i < pontos; ++i) {
        const qint64 n =
            i + 1 == pontos
                ? maior
                : std::clamp<qint64>(qint64(std::llround(double(menor) * std::exp(passo * i))),
                                     menor, maior);
        // Rounding repeats small counts: 1 to 3 readings with 40 points gives just three entries.
        if (n == anterior)
            continue;
        anterior = n;
        curvas.append({n, limiteDoFunil(n, centro, 0.025), limiteDoFunil(n, centro, 0.975),
                       limiteDoFunil(n, centro, 0.001), limiteDoFunil(n, centro, 0.999)});
        if (n == maior)
            break;
    }
    return curvas;
}

} // namespace panel
