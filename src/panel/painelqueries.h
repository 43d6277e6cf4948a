#pragma once

namespace panel::sql {

/// Key of the list-filter table under which the panel's production lines travel.
inline constexpr int ChaveLinhaPainel = 7;

// The panel's statements, Oracle SQL as the rest of the module. Each reads the half
// carcasses of the period grouped by its table's key and by pH value, so that mean,
// median and shares come out exact from one statement per table; the days' statement
// also gives the period's total and the histogram.
extern const char *const PorDia;
extern const char *const PorProdutor;
extern const char *const PorCamara;

} // namespace panel::sql
