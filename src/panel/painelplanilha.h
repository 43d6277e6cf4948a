#pragma once

struct lxw_workbook;

namespace panel {

struct Painel;

/// Name of the panel's sheet.
inline constexpr const char *kAbaPainel = "Painel";

/// Adds the "Painel" sheet to a workbook being written: the period, lines, filters and
/// definition, the tables by day, producer and chamber and the histogram as typed cells
/// (shares as percentages), and native charts over those cells: the daily shares, the
/// producers' chart and the histogram. `painel` null: the sheet says that nothing was read.
void escreverAbaPainel(lxw_workbook *book, const Painel *painel);

} // namespace panel
