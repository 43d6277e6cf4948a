#pragma once

namespace panel::sql {

/// The panel's one statement. Its lists travel under keys of their own
/// (reports::ChaveLinhaPainel and the like), so that a panel read on the connection of a
/// report still being paged leaves that report's lists as its start wrote them; the text
/// names them and goes through reports::comChaves().
///
/// The panel's one statement, Oracle SQL as the rest of the module: the half carcasses
/// of the period are joined and filtered once (the WITH block) and counted by pH value
/// per day, per chamber and per producer, each group a row marked by TABELA ('D', 'C',
/// 'P'). Mean, median, shares, totals and the histogram come out exact from those counts.
extern const char *const Leituras;

} // namespace panel::sql
