/*
 * Rounds the quotient's magnitude and then restores the sign, so negatives mirror positives.
 */
#include "panel/decimais.h"

namespace panel {

qint64 arredondarNbr5891(qint64 numerador, qint64 denominador)
{
    Q_ASSERT(denominador > 0);
    if (numerador < 0)
        return -arredondarNbr5891(-numerador, denominador);
    const qint64 inteiro = numerador / denominador;
    const qint64 dobroDoResto = 2 * (numerador % denominador);
    // 7 / 2 ties (2 == 2) and odd 3 becomes 4; 5 / 2 ties and stays 2.
    if (dobroDoResto > denominador || (dobroDoResto == denominador && inteiro % 2 == 1))
        return inteiro + 1;
    return inteiro;
}

} // namespace panel
