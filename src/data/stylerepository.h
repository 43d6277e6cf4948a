#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <vector>

namespace data {

/// One style of the grid style repository.
struct GridStyle
{
    QString name; ///< e.g. "cxStyle2"
    QColor background;
    QColor text; ///< invalid when not set
    QString fontFamily = QStringLiteral("Verdana");
    int fontPointSize = 8;
};

/// A grid style sheet: which style fills which slot.
struct GridStyleSheet
{
    QString name;                                        ///< "Default" or "Default2"
    QString caption;                                     ///< "Windows Standard"
    std::vector<std::pair<QString, QString>> slotStyles; ///< slot name -> style name
};

/// The grid styles and style sheets the module's grids may use.
struct StyleRepository
{
    std::vector<GridStyle> styles;
    std::vector<GridStyleSheet> sheets;

    static StyleRepository standard();
    const GridStyle *style(const QString &name) const;
    const GridStyleSheet *sheet(const QString &name) const;
};

/// A list of pictures of one size, drawn transparent.
struct ImageList
{
    int width = 48;
    int height = 70;
    bool transparent = true;
    QList<QImage> images;

    static ImageList tyres();
    static ImageList vehicles();
};

} // namespace data
