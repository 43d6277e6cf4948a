#pragma once

namespace panel::sql {

/// Key of the list-filter table under which the panel's production lines travel.
inline constexpr int ChaveLinhaPainel = 7;

/// The panel's one statement, Oracle SQL as the rest of the module: the half carcasses
/// of the period are joined and filtered once (the WITH block) and counted by pH value
/// per day, per chamber and per producer, each group a row marked by TABELA ('D', 'C',
/// 'P'). Mean, median, shares, totals and the histogram come out exact from those counts.
extern const char *const Leituras;

} // namespace panel::sql
