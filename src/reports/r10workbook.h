#pragma once

#include "reports/r10data.h"

#include <QString>

namespace reports {

/// Report R10's rows as an XLSX workbook, read from the same data sets as the printed
/// report: a sheet of half carcasses with every field the items query delivers (the pH
/// value and the item's classification result among them), one of the counts by status
/// over all openings and one of the legend. Cells are typed (numbers, dates, texts;
/// weights with three decimals); each sheet's header row is frozen and filtered.
class R10Workbook
{
public:
    /// Sheet names, as the user sees them.
    static QString itemsSheet() { return QStringLiteral("Meias Carcaças"); }
    static QString totalsSheet() { return QStringLiteral("Totais por Status"); }
    static QString legendSheet() { return QStringLiteral("Legenda"); }

    /// Writes the workbook of the openings that data.Q_Relatorio holds (already opened
    /// for `filtros`), re-opening the detail queries of each opening and rebuilding the
    /// anomaly tally. The file is written beside the target and replaces it only when
    /// complete. Returns the number of half-carcass rows; throws std::runtime_error.
    static int write(R10Data &data, const R10Filtros &filtros, const QString &fileName);
};

} // namespace reports
