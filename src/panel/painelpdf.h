#pragma once

#include <QString>

namespace panel {

struct Painel;

/// Writes the panel as an A4 landscape PDF with the engine's writer: the charts as vector
/// graphics on the first two pages, then the tables by day, producer and chamber cut into
/// pages by the engine's paginator; on every page the period, the lines and filters, the
/// user, the emission date, the page number and the definition.
/// The file is complete or untouched (engine::OutputFile); returns the pages written and
/// throws engine::OutputError when the file cannot be written.
int escreverPainelPdf(const Painel &painel, const QString &fileName);

} // namespace panel
