/*
 * Plays a QPicture through a QPainter whose paint engine writes PDF operators instead of pixels.
 * QPainter reports state changes to updateState() and shapes to the draw methods. Vector shapes
 * become a QPainterPath and end in paint(), while text and images write their own operators with
 * resources taken from the document. Coordinates go through the painter's transform and then the
 * map to the page. Between calls one saved graphics state stays open, which clipping relies on.
 */
#include "engine/pdf/picturepaint.h"

#include "engine/pdf/font.h"
#include "engine/pdf/pdfsyntax.h"

#include <QGradient>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <algorithm>
#include <vector>

namespace engine::pdf {

namespace {

// The colour a brush is drawn in: its own, or a gradient's first stop.
QColor baseColor(const QBrush &brush)
{
    // A gradient from blue to red is drawn all blue, and one with an empty stop list in black.
    if (const QGradient *gradient = brush.gradient()) {
        const QGradientStops stops = gradient->stops();
        return stops.isEmpty() ? QColor(Qt::black) : stops.first().second;
    }
    return brush.color();
}

void appendColor(QByteArray &out, const QColor &color, const char *op)
{
    // Over white paper, as PDF/A without transparency shows it.
    const double a = color.alphaF();
    // Black at alpha 0.25 gives 0 * 0.25 + 1 - 0.25 = 0.75 in each channel, a light grey. The
    // operator passed in decides between fill and stroke colour.
    appendRgb(out, color.redF() * a + 1 - a, color.greenF() * a + 1 - a, color.blueF() * a + 1 - a,
              op);
}

void appendMatrix(QByteArray &out, const QTransform &t)
{
    // PDF and QTransform both multiply a row vector by the matrix, so the six values go out in
    // this order without transposing. The projective column is not written: the transform has to
    // be affine.
    for (const double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
        appendNumber(out, v);
        out.append(' ');
    }
    out.append("cm\n");
}

void appendPath(QByteArray &out, const QPainterPath &path)
{
    const auto point = [&](const QPainterPath::Element &e) {
        appendNumber(out, e.x);
        out.append(' ');
        appendNumber(out, e.y);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            point(e);
            out.append(" m\n");
            break;
        case QPainterPath::LineToElement:
            point(e);
            out.append(" l\n");
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as three elements: the first control point here, then the second
            // control point and the end point. One c operator takes all three and the index skips
            // the other two; a curve cut short is dropped.
            if (i + 2 < path.elementCount()) {
                point(e);
                out.append(' ');
                point(path.elementAt(i + 1));
                out.append(' ');
                point(path.elementAt(i + 2));
                out.append(" c\n");
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

/// The paint engine QPainter draws into: each call becomes content operators.
class ContentEngine final : public QPaintEngine
{
public:
    // AllFeatures has QPainter hand over transforms, clips and brushes as they are instead of
    // emulating them. The resources are held by reference and must outlive the engine.
    ContentEngine(const QTransform &toPage, const PictureResources &resources, double dpiY)
        : QPaintEngine(AllFeatures), m_toPage(toPage), m_resources(resources), m_dpiY(dpiY)
    {
    }

    // Call it after the painter has ended, or the closing Q is not in the bytes yet. The buffer is
    // moved out, so it can be taken once.
    QByteArray take() { return std::move(m_out); }

    bool begin(QPaintDevice *) override
    {
        // Opens the state writeClip() goes back to. Whatever is drawn in between has to pair its
        // own q and Q, or that method's Q would close the wrong level.
        m_out.append("q\n");
        return true;
    }
    bool end() override
    {
        m_out.append("Q\n");
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        // The flags name only what changed. The transform is taken first because clip() maps with
        // it, and both can arrive in one call.
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        bool clipChanged = false;
        // Switching clipping off leaves the paths in m_clips, so switching it on again can write
        // them back.
        if (flags & DirtyClipEnabled) {
            m_clipEnabled = state.isClipEnabled();
            clipChanged = true;
        }
        if (flags & DirtyClipPath) {
            clip(state.clipPath(), state.clipOperation());
            clipChanged = true;
        }
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            clip(path, state.clipOperation());
            clipChanged = true;
        }
        if (clipChanged)
            writeClip();
    }

    void drawPath(const QPainterPath &path) override { paint(path, true, true); }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath path;
        // Odd-even mode can leave holes where a polygon crosses itself; the other closed modes
        // fill by winding. A polyline is neither closed nor filled.
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        paint(path, mode != PolylineMode, true);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i)
            path.addRect(rects[i]);
        paint(path, true, true);
    }

    void drawLines(const QLineF *lines, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        paint(path, false, true);
    }

    void drawEllipse(const QRectF &rect) override
    {
        QPainterPath path;
        path.addEllipse(rect);
        paint(path, true, true);
    }

    void drawPoints(const QPointF *points, int count) override
    {
        // A point is a dot of the pen's width: a zero-length line with its caps.
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(points[i]);
            path.lineTo(points[i]);
        }
        QPen pen = m_pen;
        if (pen.capStyle() == Qt::FlatCap)
            pen.setCapStyle(Qt::SquareCap);
        // paint() reads m_pen, so the adjusted pen is swapped in for this one call and the
        // painter's own put back after it.
        std::swap(pen, m_pen);
        paint(path, false, true);
        std::swap(pen, m_pen);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr) override
    {
        drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags) override
    {
        if (image.isNull() || r.isEmpty())
            return;
        // Only the part of the image that sr touches is handed on: an sr of 50x50 at the corner of
        // a 100x100 image registers a 50x50 copy. When it covers the whole image, no copy is made.
        const QRect part = sr.toAlignedRect() & image.rect();
        const int object = m_resources.image(part == image.rect() ? image : image.copy(part));
        m_out.append("q\n");
        // The cm written last applies first: the unit square becomes r in the picture's units,
        // then goes to the page. With r at 10,20 and 30x40 in size, the second matrix sends 0,0 to
        // 10,60 and 0,1 to 10,20, the top left.
        appendMatrix(m_out, m_transform * m_toPage);
        // The image's unit square, its first row at the top of r.
        appendMatrix(m_out, QTransform(r.width(), 0, 0, -r.height(), r.left(), r.bottom()));
        m_out.append("/Im");
        appendInt(m_out, object);
        m_out.append(" Do Q\n");
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text();
        // Blank text leaves no mark, so no font is requested for it.
        if (text.trimmed().isEmpty())
            return;
        const QFont qfont = item.font();
        Font &font = m_resources.font(qfont);
        // pixelSize() is -1 for a font set in points, which are then converted at the picture's
        // resolution: 12 points at 96 dpi are 16 units.
        const double size =
            qfont.pixelSize() > 0 ? qfont.pixelSize() : qfont.pointSizeF() * m_dpiY / 72.0;
        const Font::Run &run = font.shape(text);
        m_out.append("q\n");
        appendMatrix(m_out, m_transform * m_toPage);
        // Qt draws text with the pen, but PDF fills glyphs by default, so the pen's colour goes to
        // the fill operator.
        appendColor(m_out, m_pen.color(), " rg\n");
        m_out.append("BT /F");
        // The font's resource name is F and its object number; the page's resources have to list
        // it under that name.
        appendInt(m_out, font.objectNumber());
        m_out.append(' ');
        appendNumber(m_out, size);
        // The picture's y runs down: the text matrix turns the glyphs upright again.
        m_out.append(" Tf 1 0 0 -1 ");
        appendNumber(m_out, p.x());
        m_out.append(' ');
        appendNumber(m_out, p.y());
        m_out.append(" Tm ");
        // The run brings its own brackets, so it is the whole operand of TJ.
        m_out.append(run.glyphs);
        m_out.append(" TJ ET Q\n");
    }

private:
    void clip(const QPainterPath &path, Qt::ClipOperation operation)
    {
        // NoClip forgets all paths and a replacing clip starts a new list; an intersecting one
        // adds to it.
        if (operation == Qt::NoClip) {
            m_clips.clear();
            return;
        }
        if (operation == Qt::ReplaceClip)
            m_clips.clear();
        // Kept in page points: the transform may change before the clip does.
        QPainterPath onPage = (m_transform * m_toPage).map(path);
        onPage.setFillRule(path.fillRule());
        m_clips.push_back(onPage);
    }

    // A clip can only narrow the graphics state: a new one starts again from the state
    // saved at the start.
    void writeClip()
    {
        // The Q drops the old clip and the q saves the state again, so the depth stays at one for
        // end() to close. Colours set since are lost as well, so each drawing has to set its own.
        m_out.append("Q q\n");
        if (!m_clipEnabled)
            return;
        // Successive W operators intersect, which leaves the area common to all the paths. The n
        // ends each path without painting it.
        for (const QPainterPath &path : m_clips) {
            appendPath(m_out, path);
            m_out.append(path.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
        }
    }

    void paint(const QPainterPath &path, bool fill, bool stroke)
    {
        if (path.isEmpty())
            return;
        // The fill goes first so that the outline lies on top. It has no line width to scale, so
        // its points are mapped here instead of by a cm.
        if (fill && m_brush.style() != Qt::NoBrush) {
            const QColor color = baseColor(m_brush);
            // A fully transparent colour has to be skipped: mixed with white, it would cover what
            // lies beneath.
            if (color.alpha() > 0) {
                appendColor(m_out, color, " rg\n");
                appendPath(m_out, (m_transform * m_toPage).map(path));
                m_out.append(path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n");
            }
        }
        if (!stroke || m_pen.style() == Qt::NoPen)
            return;
        const QColor color = baseColor(m_pen.brush());
        if (color.alpha() == 0)
            return;
        // A cosmetic pen's width is in the picture's units whatever the painter's
        // transform; any other pen scales with it.
        const bool cosmetic = m_pen.isCosmetic();
        // Qt counts a pen of width 0 as cosmetic, and it is drawn one picture unit wide. Passed on
        // as 0, it would be the thinnest line the output device can make.
        const double width = m_pen.widthF() > 0 ? m_pen.widthF() : 1.0;
        m_out.append("q\n");
        // The transform goes into a cm so that it shapes the pen too: scaling by 2 across only
        // makes vertical lines twice as thick.
        appendMatrix(m_out, cosmetic ? m_toPage : m_transform * m_toPage);
        appendColor(m_out, color, " RG\n");
        appendNumber(m_out, width);
        m_out.append(" w ");
        // PDF numbers caps 0 butt, 1 round, 2 square, and joins 0 miter, 1 round, 2 bevel.
        appendInt(m_out, m_pen.capStyle() == Qt::RoundCap    ? 1
                         : m_pen.capStyle() == Qt::SquareCap ? 2
                                                             : 0);
        m_out.append(" J ");
        appendInt(m_out, m_pen.joinStyle() == Qt::RoundJoin   ? 1
                         : m_pen.joinStyle() == Qt::BevelJoin ? 2
                                                              : 0);
        m_out.append(" j ");
        // PDF takes no miter limit below 1.
        appendNumber(m_out, std::max(1.0, m_pen.miterLimit()));
        m_out.append(" M\n");
        if (m_pen.style() != Qt::SolidLine) {
            // Qt's dashes are in pen widths.
            m_out.append('[');
            // The pattern 4 2 with a pen 0.5 wide goes out as 2 1.
            for (const double dash : m_pen.dashPattern()) {
                appendNumber(m_out, dash * width);
                m_out.append(' ');
            }
            m_out.append("] ");
            appendNumber(m_out, m_pen.dashOffset() * width);
            m_out.append(" d\n");
        }
        // For a cosmetic pen the cm left out m_transform, so the points carry it themselves.
        // Either way they land in the same place on the page.
        appendPath(m_out, cosmetic ? m_transform.map(path) : path);
        m_out.append("S Q\n");
    }

    QTransform m_toPage;
    const PictureResources &m_resources;
    double m_dpiY;
    QByteArray m_out;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_clipEnabled = false;
    // Clip paths in page points, all in force together.
    std::vector<QPainterPath> m_clips;
};

/// The device the picture is played on: the picture's size and resolution, so that
/// QPicture::play draws at the scale it recorded.
class ContentDevice final : public QPaintDevice
{
public:
    ContentDevice(ContentEngine &engine, const QPicture &picture)
        : m_engine(engine), m_size(std::max(1, picture.width()), std::max(1, picture.height())),
          m_dpiX(picture.logicalDpiX()), m_dpiY(picture.logicalDpiY())
    {
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        // Millimetres follow from size and resolution: 960 units at 96 dpi are 960 * 25.4 / 96 =
        // 254.
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_dpiX);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_dpiY);
        case PdmNumColors:
            return 0xffffff;
        case PdmDepth:
            return 24;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            break;
        }
        return 0;
    }

private:
    ContentEngine &m_engine;
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
};

} // namespace

QByteArray pictureContent(const QPicture &picture, const QTransform &toPage,
                          const PictureResources &resources)
{
    ContentEngine engine(toPage, resources, picture.logicalDpiY());
    ContentDevice device(engine, picture);
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
    // Ending the painter writes the last Q, so it has to come before take().
    painter.end();
    return engine.take();
}

} // namespace engine::pdf
