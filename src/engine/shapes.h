#pragma once

#include "engine/element.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace engine {

enum class ShapeType { Rectangle, RoundedRectangle };

/// A framed and/or filled rectangle. Pen width 0 draws no frame; an invalid brush
/// colour fills nothing.
class Shape : public Element
{
public:
    using Element::Element;
    ElementKind kind() const override { return ElementKind::Shape; }
    ShapeType shapeType() const { return m_type; }
    void setShapeType(ShapeType type) { m_type = type; }
    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color) { m_penColor = color; }
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double mm) { m_penWidth = mm; }
    QColor brushColor() const { return m_brushColor; }
    void setBrushColor(const QColor &color) { m_brushColor = color; }
    double cornerRadius() const { return m_radius; }
    void setCornerRadius(double mm) { m_radius = mm; }

private:
    ShapeType m_type = ShapeType::Rectangle;
    QColor m_penColor = Qt::black;
    double m_penWidth = 0.25;
    QColor m_brushColor;
    double m_radius = 2.0;
};

/// A rule along the top edge (horizontal) or the left edge (vertical) of its box.
class Line : public Element
{
public:
    using Element::Element;
    ElementKind kind() const override { return ElementKind::Line; }
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation) { m_orientation = orientation; }
    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color) { m_penColor = color; }
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double mm) { m_penWidth = mm; }

private:
    Qt::Orientation m_orientation = Qt::Horizontal;
    QColor m_penColor = Qt::black;
    double m_penWidth = 0.25;
};

/// A picture. Stretched pictures fill the box (keeping their aspect ratio when asked);
/// others print at 96 dpi. A picture that could not be decoded prints nothing.
class Image : public Element
{
public:
    using Element::Element;
    ElementKind kind() const override { return ElementKind::Image; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    /// Decodes encoded bytes (BMP, PNG, JPEG, ...); false, and no picture, when they
    /// cannot be decoded.
    bool loadData(const QByteArray &data);
    void clear() { m_image = QImage(); }

    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch) { m_stretch = stretch; }
    bool keepAspectRatio() const { return m_keepAspect; }
    void setKeepAspectRatio(bool keep) { m_keepAspect = keep; }
    bool center() const { return m_center; }
    void setCenter(bool center) { m_center = center; }

private:
    QImage m_image;
    bool m_stretch = false;
    bool m_keepAspect = true;
    bool m_center = false;
};

} // namespace engine
