#pragma once

#include <QtGlobal>

namespace panel {

/// numerador / denominador (denominador > 0) rounded to a whole number as ABNT NBR 5891
/// rounds: what is dropped below a half goes down, above a half goes up, and exactly a
/// half goes to the even neighbour (5.625 -> 5.62, 5.635 -> 5.64, 5.645 -> 5.64 in
/// hundredths). Computed on whole numbers, so no binary fraction can tip a half.
qint64 arredondarNbr5891(qint64 numerador, qint64 denominador);

} // namespace panel
