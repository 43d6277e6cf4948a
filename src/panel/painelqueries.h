#pragma once

namespace panel::sql {

/// Keys of the list-filter table under which the panel's lists travel: its own, so that
/// a panel read on the connection of a report still being paged leaves that report's
/// lists as its start wrote them.
inline constexpr int ChaveLinhaPainel = 7;
inline constexpr int ChaveCamaraPainel = 8;
inline constexpr int ChaveProcedenciaPainel = 9;
inline constexpr int ChaveIdadePainel = 10;

/// The panel's one statement, Oracle SQL as the rest of the module: the half carcasses
/// of the period are joined and filtered once (the WITH block) and counted by pH value
/// per day, per chamber and per producer, each group a row marked by TABELA ('D', 'C',
/// 'P'). Mean, median, shares, totals and the histogram come out exact from those counts.
extern const char *const Leituras;

} // namespace panel::sql
