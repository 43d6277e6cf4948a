#include "engine/pagepainter.h"

#include "engine/generator.h"
#include "engine/pagequeue.h"
#include "engine/textmeasure.h"

#include <QPainter>
#include <QPen>
#include <QPicture>
#include <algorithm>
#include <exception>
#include <thread>

namespace engine {

namespace {

QPen explicitPen(const QColor &color, double widthMm, double unitsPerMm)
{
    // An explicit width that scales with the zoom, at least one device pixel so that a
    // thin rule stays visible when zoomed out.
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

// Text is drawn in the units of the reference the layout measured it on, scaled down to
// the device. Drawn at a screen's own size, each glyph's advance is rounded to a whole
// device pixel, which makes a line up to 2 % longer than the layout (a right-aligned
// title starts 6 pixels early at 100 %) and unlike the PDF of the same page.
void drawReferenceText(QPainter &painter, const Primitive &item, double u)
{
    constexpr double kReferencePerMm = TextMeasure::kReferenceDpi / 25.4;
    QFont font = item.font;
    // The size the font has on the reference, once the device resolves its points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * TextMeasure::kReferenceDpi /
                           painter.device()->logicalDpiY());
    painter.save();
    painter.scale(u / kReferencePerMm, u / kReferencePerMm);
    painter.setFont(font);
    painter.setPen(item.color);
    painter.drawText(scaled(item.rect, kReferencePerMm), item.flags | Qt::TextDontClip, item.text);
    painter.restore();
}

// The picture's source area scaled onto the primitive's rectangle. QPicture::play scales
// by the device's resolution over the one it was recorded at; the rectangle is already in
// device units, so that scale is taken back.
void drawPicture(QPainter &painter, const Primitive &item, double u)
{
    if (!item.picture || item.source.isEmpty())
        return;
    const QPicture &picture = *item.picture;
    const QPaintDevice *device = painter.device();
    painter.save();
    painter.translate(item.rect.left() * u, item.rect.top() * u);
    painter.scale(item.rect.width() * u / item.source.width(),
                  item.rect.height() * u / item.source.height());
    painter.translate(-item.source.topLeft());
    painter.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                  double(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

} // namespace

void paintPage(QPainter &painter, const Page &page, double u)
{
    painter.save();
    for (const Primitive &item : page.items) {
        switch (item.kind) {
        case Primitive::Kind::Text:
            drawReferenceText(painter, item, u);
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
        case Primitive::Kind::Picture:
            drawPicture(painter, item, u);
            break;
        }
    }
    painter.restore();
}

PagesPainted generatePages(Report &report, int from, int to, int copies,
                           const std::function<bool(Page &&)> &take)
{
    PagesPainted result;
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        Generator generator(report);
        while (std::optional<Page> page = generator.nextPage()) {
            result.lastPage = page->number;
            if (from > 0 && page->number < from)
                continue;
            if (to > 0 && page->number > to)
                break;
            if (!take(std::move(*page)))
                return result;
            ++result.painted;
        }
    }
    return result;
}

PagesPainted generatePagesAside(Report &report, int from, int to, int copies,
                                const std::function<void(Page &&)> &take)
{
    // Pages come in bursts: none while a group's rows are read, then many at once. The
    // writer keeps up only if the maker can run that far ahead: at 4 pages the maker
    // waited 0.47 s for the writer in a 915-page report (and the writer as long for it),
    // at 64 for 0.03 s. A page of R10 holds about 170 kB until it is written.
    PageQueue queue(kPagesAhead);
    std::exception_ptr takingFailure;
    std::thread taking([&] {
        try {
            while (std::optional<Page> page = queue.pop())
                take(std::move(*page));
        } catch (...) {
            takingFailure = std::current_exception();
            queue.stop();
        }
    });
    PagesPainted result;
    std::exception_ptr makingFailure;
    try {
        result = generatePages(report, from, to, copies,
                               [&](Page &&page) { return queue.push(std::move(page)); });
        queue.finish();
    } catch (...) {
        makingFailure = std::current_exception();
        queue.stop();
    }
    taking.join();
    if (takingFailure || makingFailure)
        std::rethrow_exception(takingFailure ? takingFailure : makingFailure);
    return result;
}

} // namespace engine
