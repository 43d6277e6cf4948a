#pragma once

#include "reports/r10model.h"

#include <QString>
#include <functional>

struct lxw_workbook;

namespace reports {

/// Report R10's rows as an XLSX workbook, read from the same model as the printed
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

    /// Writes the workbook of a report's model as every output of the report is written
    /// (engine::OutputFile): complete or not at all, a device in place. Returns the
    /// number of half-carcass rows; throws engine::OutputError when the file cannot be
    /// written.
    /// `moreSheets`, when given, adds sheets of its own after the report's, before the
    /// workbook is closed (the pH panel's).
    static int write(const R10Modelo &modelo, const QString &fileName,
                     const std::function<void(lxw_workbook *)> &moreSheets = {});
};

} // namespace reports
