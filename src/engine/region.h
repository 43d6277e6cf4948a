#pragma once

#include "engine/element.h"

#include <QColor>

namespace engine {

/// A box that holds elements (positioned relative to the region) and prints them as one
/// block: with stretch it grows to its tallest content, with keep-together it moves to
/// the next page whole instead of being split.
class Region : public Element, public ElementContainer
{
public:
    using Element::Element;
    ElementKind kind() const override { return ElementKind::Region; }

    bool border() const { return m_border; }
    void setBorder(bool border) { m_border = border; }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color) { m_borderColor = color; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double mm) { m_borderWidth = mm; }

    /// Opaque regions fill their box with the background colour.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent) { m_transparent = transparent; }
    QColor background() const { return m_background; }
    void setBackground(const QColor &color) { m_background = color; }

    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch) { m_stretch = stretch; }
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool keep) { m_keepTogether = keep; }

private:
    bool m_border = true;
    QColor m_borderColor = Qt::black;
    double m_borderWidth = 0.25;
    bool m_transparent = true;
    QColor m_background = Qt::white;
    bool m_stretch = false;
    bool m_keepTogether = true;
};

} // namespace engine
