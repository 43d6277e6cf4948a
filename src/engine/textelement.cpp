/*
 * Starts every text element in Arial 10 pt and builds complete fonts from a family, size and style
 * flags.
 */
#include "engine/textelement.h"

namespace engine {

TextElement::TextElement(const QString &name) : Element(name)
{
    setFont(QStringLiteral("Arial"), 10);
}

void TextElement::setFont(const QString &family, double pointSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    m_font = font;
}

} // namespace engine
