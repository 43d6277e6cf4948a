/*
 * Picks a cell's colours, testing the current row first so that an inactive current row stays
 * white on blue.
 */
#include "lookup/rowcolors.h"

namespace lookup {

CellColors cellColors(bool currentRow, bool activeFilterShown, const QString &activeFlagText)
{
    if (currentRow)
        return {Qt::white, currentRowBackground()};
    if (activeFilterShown && activeFlagText != QLatin1String("1"))
        return {QColor(255, 0, 0), QColor()};
    return {Qt::black, QColor()};
}

} // namespace lookup
