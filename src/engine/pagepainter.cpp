#include "engine/pagepainter.h"

#include <QPainter>
#include <QPen>

namespace engine {

namespace {

QPen explicitPen(const QColor &color, double widthMm, double unitsPerMm)
{
    // A pen of explicit width keeps PDF frames as plain strokes; the cosmetic default
    // makes the writer emit every frame as a filled outline, several times slower.
    QPen pen(color);
    pen.setCosmetic(false);
    pen.setWidthF(std::max(1.0, widthMm * unitsPerMm));
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

QRectF scaled(const QRectF &rect, double u)
{
    return QRectF(rect.x() * u, rect.y() * u, rect.width() * u, rect.height() * u);
}

} // namespace

void paintPage(QPainter &painter, const Page &page, double u)
{
    painter.save();
    for (const Primitive &item : page.items) {
        switch (item.kind) {
        case Primitive::Kind::Text:
            painter.setFont(item.font);
            painter.setPen(item.color);
            painter.drawText(scaled(item.rect, u), item.flags | Qt::TextDontClip, item.text);
            break;
        case Primitive::Kind::Rect: {
            if (item.penWidth > 0)
                painter.setPen(explicitPen(item.color, item.penWidth, u));
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            const QRectF r = scaled(item.rect, u);
            if (item.radius > 0)
                painter.drawRoundedRect(r, item.radius * u, item.radius * u);
            else
                painter.drawRect(r);
            break;
        }
        case Primitive::Kind::Line:
            painter.setPen(explicitPen(item.color, item.penWidth, u));
            painter.drawLine(QLineF(item.line.p1() * u, item.line.p2() * u));
            break;
        case Primitive::Kind::Image:
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(scaled(item.rect, u), item.image);
            break;
        }
    }
    painter.restore();
}

} // namespace engine
