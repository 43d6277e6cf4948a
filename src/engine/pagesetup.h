#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

namespace engine {

/// Paper, orientation and margins of a report, in millimetres.
struct PageSetup
{
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; ///< left, top, right, bottom
    QString documentName = QStringLiteral("Report");

    /// Size of the sheet as printed (width and height swapped in landscape).
    QSizeF pageSize() const;
    /// The area inside the margins.
    QRectF printableRect() const;
    QPageLayout pageLayout() const;
};

} // namespace engine
