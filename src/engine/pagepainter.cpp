#include "engine/pagepainter.h"

#include "engine/generator.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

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

PagesPainted paintPages(Report &report, QPainter &painter, QPagedPaintDevice &device,
                        double unitsPerMm, int from, int to, int copies,
                        const std::function<void()> &failedToBegin,
                        const std::function<void()> &beforeBegin)
{
    PagesPainted result;
    try {
        for (int copy = 0; copy < std::max(1, copies); ++copy) {
            Generator generator(report);
            while (std::optional<Page> page = generator.nextPage()) {
                result.lastPage = page->number;
                if (from > 0 && page->number < from)
                    continue;
                if (to > 0 && page->number > to)
                    break;
                if (!painter.isActive()) {
                    if (beforeBegin)
                        beforeBegin();
                    if (!painter.begin(&device))
                        failedToBegin();
                } else {
                    device.newPage();
                }
                paintPage(painter, *page, unitsPerMm);
                ++result.painted;
            }
        }
    } catch (...) {
        if (painter.isActive())
            painter.end();
        throw;
    }
    return result;
}

} // namespace engine
