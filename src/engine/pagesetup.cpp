#include "engine/pagesetup.h"

namespace engine {

QSizeF PageSetup::pageSize() const
{
    QSizeF size = QPageSize(paper).size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape)
        size.transpose();
    return size;
}

QRectF PageSetup::printableRect() const
{
    const QSizeF size = pageSize();
    return QRectF(margins.left(), margins.top(), size.width() - margins.left() - margins.right(),
                  size.height() - margins.top() - margins.bottom());
}

QPageLayout PageSetup::pageLayout() const
{
    // The engine places everything itself inside the margins, so the device gets none.
    return QPageLayout(QPageSize(paper), orientation, QMarginsF(), QPageLayout::Millimeter);
}

} // namespace engine
