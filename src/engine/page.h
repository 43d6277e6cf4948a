#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPicture;

namespace engine {

/// One device-independent drawing instruction; coordinates in millimetres from the
/// sheet's top-left corner.
struct Primitive
{
    enum class Kind { Text, Rect, Line, Image, Picture };
    Kind kind = Kind::Text;
    QString element; ///< name of the element that printed it
    QRectF rect;     ///< text box, rectangle, image target
    QLineF line;     ///< Line only

    // Text: already broken into lines ("\n") on the reference device; drawn unwrapped.
    QString text;
    QFont font;
    int flags = 0; ///< Qt::Alignment of the text

    QColor color;        ///< text colour, or pen colour of rectangles and lines
    QColor fill;         ///< rectangle fill; invalid: none
    double penWidth = 0; ///< mm; 0: no frame
    double radius = 0;   ///< mm, rounded rectangles
    QImage image;
    /// Picture: vector drawing recorded with QPainter; its area @ref source (in the
    /// picture's own units) is drawn scaled onto rect. Shared: pages are copied whole.
    std::shared_ptr<const QPicture> picture;
    QRectF source;

    Primitive() = default;
    Primitive(const Primitive &) = default;
    Primitive &operator=(const Primitive &) = default;
    // QFont has no move constructor and its copy is not marked noexcept, which would have
    // the page's vector copy every primitive (fonts, texts, images) each time it grows.
    // Copying a QFont only adds a reference.
    Primitive(Primitive &&) noexcept = default;
    Primitive &operator=(Primitive &&) noexcept = default;
};

/// A generated page: its number (from 1), the sheet size and what is drawn on it.
struct Page
{
    int number = 0;
    QSizeF size; ///< mm
    std::vector<Primitive> items;

    /// Text primitives whose text equals @p text (test and search helper).
    std::vector<const Primitive *> findText(const QString &text) const;
    /// All primitives printed by the named element.
    std::vector<const Primitive *> findElement(const QString &name) const;
};

} // namespace engine
