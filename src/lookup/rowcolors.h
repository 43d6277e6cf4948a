#pragma once

#include <QColor>
#include <QString>

namespace lookup {

/// The colours of one grid cell of a multi-selection lookup.
struct CellColors
{
    QColor text;
    QColor background; ///< invalid: the grid's own background
    bool operator==(const CellColors &) const = default;
};

/// Background of the current row.
inline QColor currentRowBackground()
{
    return QColor(10, 36, 106);
}

/// The current row is white on dark blue; otherwise, while the active filter is shown,
/// a row whose active flag does not read exactly "1" is red; every other row black.
CellColors cellColors(bool currentRow, bool activeFilterShown, const QString &activeFlagText);

} // namespace lookup
