#include "engine/pagepainter.h"

#include "engine/generator.h"
#include "engine/pagequeue.h"
#include "engine/textmeasure.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <exception>
#include <thread>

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

namespace {

/// Paints pages one after another on a device, beginning the painter on the first.
class DevicePainter
{
public:
    DevicePainter(QPainter &painter, QPagedPaintDevice &device, double unitsPerMm,
                  const std::function<void()> &failedToBegin,
                  const std::function<void()> &beforeBegin)
        : m_painter(painter), m_device(device), m_unitsPerMm(unitsPerMm),
          m_failedToBegin(failedToBegin), m_beforeBegin(beforeBegin)
    {
    }

    void paint(const Page &page)
    {
        if (!m_painter.isActive()) {
            if (m_beforeBegin)
                m_beforeBegin();
            if (!m_painter.begin(&m_device))
                m_failedToBegin();
        } else {
            m_device.newPage();
        }
        paintPage(m_painter, page, m_unitsPerMm);
    }

    void endAfterFailure()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    double m_unitsPerMm;
    const std::function<void()> &m_failedToBegin;
    const std::function<void()> &m_beforeBegin;
};

} // namespace

PagesPainted paintPages(Report &report, QPainter &painter, QPagedPaintDevice &device,
                        double unitsPerMm, int from, int to, int copies,
                        const std::function<void()> &failedToBegin,
                        const std::function<void()> &beforeBegin)
{
    DevicePainter devicePainter(painter, device, unitsPerMm, failedToBegin, beforeBegin);
    try {
        return generatePages(report, from, to, copies, [&](Page &&page) {
            devicePainter.paint(page);
            return true;
        });
    } catch (...) {
        devicePainter.endAfterFailure();
        throw;
    }
}

PagesPainted generatePagesAside(Report &report, int from, int to, int copies,
                                const std::function<void(Page &&)> &take)
{
    // A few pages ahead keep both cores busy; more would only hold memory.
    constexpr std::size_t kPagesAhead = 4;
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
