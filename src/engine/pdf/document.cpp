/*
 * Turns laid-out pages into PDF objects. Content translates each page's primitives, placed in
 * millimetres from the top, into operators in points from the bottom; Document supplies the fonts
 * and images they refer to by object number. Shaping text gathers glyphs in the fonts while pages
 * are added, and an image is written the moment it is first drawn. The page tree and the shared
 * resources get their numbers in the constructor, so that pages can name them early, and finish()
 * fills them in. It therefore has to come once, after the last addPage().
 */
#include "engine/pdf/document.h"

#include "engine/pdf/font.h"
#include "engine/pdf/pdfsyntax.h"
#include "engine/pdf/picturepaint.h"
#include "engine/textmeasure.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPicture>
#include <cmath>
#include <lcms2.h>
#include <string>

namespace engine::pdf {

namespace {

// An inch is 72 points or 25.4 mm, so 25.4 mm gives 72 and 10 mm about 28.35.
constexpr double kPointsPerMm = 72.0 / 25.4;

// The sRGB profile of the output intent, as ICC version 2 (what PDF/A-1 reads).
QByteArray srgbProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    // With no buffer this call only reports the size needed; the second one fills the array
    // allocated from it.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray data(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, data.data(), &size);
    cmsCloseProfile(profile);
    return data;
}

// Only the three colour components are passed on; the alpha of the colour is not written.
void appendColor(std::string &out, const QColor &color, const char *op)
{
    appendRgb(out, color.redF(), color.greenF(), color.blueF(), op);
}

} // namespace

/// One page's content stream, with the graphics state it last set so that nothing is said
/// twice.
class Document::Content
{
public:
    Content(Document &document, double sheetHeight, const QPointF &origin)
        : m_document(document), m_height(sheetHeight), m_origin(origin)
    {
        m_out.reserve(64 * 1024);
        // Square caps and mitred joins, as frames have always been drawn.
        m_out.append("2 J 0 j\n");
    }

    QByteArray take() const { return QByteArray(m_out.data(), qsizetype(m_out.size())); }

    void draw(const Primitive &item)
    {
        switch (item.kind) {
        case Primitive::Kind::Text:
            text(item);
            break;
        case Primitive::Kind::Rect:
            rect(item);
            break;
        case Primitive::Kind::Line:
            line(item);
            break;
        case Primitive::Kind::Image:
            image(item);
            break;
        case Primitive::Kind::Picture:
            picture(item);
            break;
        }
    }

private:
    // The origin is already in points and only the argument is in millimetres. PDF counts y
    // upwards from the sheet's bottom, hence the subtraction: on a sheet 842 points high with
    // origin 0, 25.4 mm from the top is y = 770.
    double x(double mm) const { return m_origin.x() + mm * kPointsPerMm; }
    double y(double mm) const { return m_height - (m_origin.y() + mm * kPointsPerMm); }
    void point(double xPt, double yPt)
    {
        appendNumber(m_out, xPt);
        m_out += ' ';
        appendNumber(m_out, yPt);
    }

    // QColor::rgb() reports alpha 255 whatever the colour's own alpha, so the comparison is of the
    // colour alone and matches the opaque black that m_fill starts with.
    void fillColor(const QColor &color)
    {
        if (color.rgb() == m_fill)
            return;
        m_fill = color.rgb();
        appendColor(m_out, color, " rg\n");
    }
    void stroke(const QColor &color, double widthMm)
    {
        // A pen is at least one dot of the 1200-dpi reference wide.
        const double width = std::max(72.0 / 1200.0, widthMm * kPointsPerMm);
        // Colour and width are remembered separately, so a change of one does not write the other
        // again. The width compared is the one after the minimum is applied: pens of 0 and 0.01 mm
        // both come to 0.06 points and count as the same.
        if (color.rgb() != m_stroke) {
            m_stroke = color.rgb();
            appendColor(m_out, color, " RG\n");
        }
        if (width != m_width) {
            m_width = width;
            appendNumber(m_out, width);
            m_out.append(" w\n");
        }
    }

    // Sets the text line by line at absolute positions. The block's top is worked out downwards
    // from the sheet's top in points, with the vertical alignment applied to all lines together;
    // only when a baseline is written is it turned into PDF's upward y.
    void text(const Primitive &item)
    {
        if (item.text.isEmpty())
            return;
        const FontUse &use = m_document.font(item.font);
        Font &font = *use.face;
        const double size = use.size;
        const double lineHeight = (font.ascent() + font.descent()) * size;
        // Lines follow each other at whole dots of the layout's reference, as Qt sets them.
        const double dot = 72.0 / TextMeasure::kReferenceDpi;
        // The line pitch is rounded up to a whole dot. The small subtraction keeps floating-point
        // noise from adding a dot: 5.0000001 dots stay 5, while 5.2 become 6.
        const double pitch = std::ceil((lineHeight + font.leading() * size) / dot - 1e-6) * dot;
        const QStringList lines = item.text.split(u'\n');
        // The last line counts without leading, so a single line is centred or bottom-aligned by
        // its ascent and descent alone.
        const double height = (lines.size() - 1) * pitch + lineHeight;
        const double boxHeight = item.rect.height() * kPointsPerMm;
        const double boxWidth = item.rect.width() * kPointsPerMm;
        double top = m_origin.y() + item.rect.top() * kPointsPerMm;
        if (item.flags & Qt::AlignVCenter)
            top += (boxHeight - height) / 2;
        else if (item.flags & Qt::AlignBottom)
            top += boxHeight - height;
        fillColor(item.color.isValid() ? item.color : QColor(Qt::black));
        m_out.append("BT\n");
        // The font is part of the graphics state: said again only when it changes.
        if (&font != m_font || size != m_size) {
            m_font = &font;
            m_size = size;
            m_out.append("/F");
            appendInt(m_out, font.objectNumber());
            m_out += ' ';
            appendNumber(m_out, size);
            m_out.append(" Tf\n");
        }
        for (const QString &line : lines) {
            const double baseline = top + font.ascent() * size;
            // The top moves on before the test for an empty line, so a blank line takes up its
            // full pitch although it writes nothing.
            top += pitch;
            if (line.isEmpty())
                continue;
            // The run belongs to the font's cache and may go away at the next shape(), so it is
            // used up within this pass of the loop. Its width is in ems and has to be multiplied
            // by the size.
            const Font::Run &run = font.shape(line);
            double left = x(item.rect.left());
            if (item.flags & Qt::AlignHCenter)
                left += (boxWidth - run.width * size) / 2;
            else if (item.flags & Qt::AlignRight)
                left += boxWidth - run.width * size;
            // Tm replaces the text matrix instead of adding to it, so no line depends on where the
            // one before it ended.
            m_out.append("1 0 0 1 ");
            point(left, m_height - baseline);
            m_out.append(" Tm ");
            m_out.append(run.glyphs.constData(), std::size_t(run.glyphs.size()));
            m_out.append(" TJ\n");
        }
        m_out.append("ET\n");
    }

    void rect(const Primitive &item)
    {
        // An invalid colour or one with alpha 0 means no fill, and a pen of width 0 means no
        // frame. The test for the frame comes before stroke(), which would otherwise widen that
        // pen to its minimum and make it visible.
        const bool filled = item.fill.isValid() && item.fill.alpha() > 0;
        const bool framed = item.penWidth > 0;
        if (!filled && !framed)
            return;
        if (filled)
            fillColor(item.fill);
        if (framed)
            stroke(item.color, item.penWidth);
        const double left = x(item.rect.left()), right = x(item.rect.right());
        const double top = y(item.rect.top()), bottom = y(item.rect.bottom());
        if (item.radius > 0) {
            // Quarter circles as Bézier curves, as a rounded rectangle is drawn on screen.
            const double r =
                std::min({item.radius * kPointsPerMm, (right - left) / 2, (top - bottom) / 2});
            // Distance of the curves' control points from the corner: with r = 10 they lie 4.477
            // points from it, which is 5.523 from the arc's ends.
            const double k = r * 0.4477; // 1 - 0.5523
            // The path starts on the top edge just after the left corner and runs clockwise, each
            // side ending where the next arc begins; the last arc returns to the start, and "h"
            // closes the path so that the frame has a proper join there.
            point(left + r, top);
            m_out.append(" m ");
            point(right - r, top);
            m_out.append(" l ");
            curve(right - k, top, right, top - k, right, top - r);
            point(right, bottom + r);
            m_out.append(" l ");
            curve(right, bottom + k, right - k, bottom, right - r, bottom);
            point(left + r, bottom);
            m_out.append(" l ");
            curve(left + k, bottom, left, bottom + k, left, bottom + r);
            point(left, top - r);
            m_out.append(" l ");
            curve(left, top - k, left + k, top, left + r, top);
            m_out.append("h ");
        } else {
            // The "re" operator takes a corner and a size. With y pointing upwards, the lower left
            // corner gives a positive width and height.
            point(left, bottom);
            m_out += ' ';
            point(right - left, top - bottom);
            m_out.append(" re ");
        }
        // "B" fills and strokes the path in one go, "f" only fills and "S" only strokes. One of
        // the two is certain here, because a rectangle with neither has returned above.
        m_out.append(filled && framed ? "B\n" : filled ? "f\n" : "S\n");
    }

    // Adds a Bézier segment from the current point: two control points, then the end point. The
    // caller must have begun a path.
    void curve(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        point(x1, y1);
        m_out += ' ';
        point(x2, y2);
        m_out += ' ';
        point(x3, y3);
        m_out.append(" c ");
    }

    void line(const Primitive &item)
    {
        // Unlike a rectangle's frame, a line of width 0 is still drawn, at the minimum width
        // stroke() applies.
        stroke(item.color, item.penWidth);
        point(x(item.line.x1()), y(item.line.y1()));
        m_out.append(" m ");
        point(x(item.line.x2()), y(item.line.y2()));
        m_out.append(" l S\n");
    }

    void image(const Primitive &item)
    {
        if (item.image.isNull())
            return;
        // The image object goes to the file here, while this page's content is still being
        // collected in memory.
        const int object = m_document.image(item.image);
        // An image fills the unit square, so the matrix scales that square to the rectangle and
        // moves it to the lower left corner. "q" and "Q" confine the matrix to this image; without
        // them everything drawn later on the page would be scaled too.
        m_out.append("q ");
        appendNumber(m_out, item.rect.width() * kPointsPerMm);
        m_out.append(" 0 0 ");
        appendNumber(m_out, item.rect.height() * kPointsPerMm);
        m_out += ' ';
        point(x(item.rect.left()), y(item.rect.bottom()));
        m_out.append(" cm /Im");
        appendInt(m_out, object);
        m_out.append(" Do Q\n");
    }

    void picture(const Primitive &item)
    {
        // An empty source would make the scale factors below divide by zero.
        if (!item.picture || item.source.isEmpty() || item.rect.isEmpty())
            return;
        // The picture's source area onto the primitive's rectangle, y turned upwards.
        const double sx = item.rect.width() * kPointsPerMm / item.source.width();
        const double sy = item.rect.height() * kPointsPerMm / item.source.height();
        // The negative vertical scale turns the picture over, and the offsets bring the source's
        // top left corner onto the rectangle's: at source.top() the two sy terms cancel and leave
        // y(rect.top()), and at the source's bottom the result is y(rect.bottom()).
        const QTransform toPage(sx, 0, 0, -sy, x(item.rect.left()) - item.source.left() * sx,
                                y(item.rect.top()) + item.source.top() * sy);
        const QByteArray content =
            pictureContent(*item.picture, toPage, m_document.m_pictureResources);
        // The remembered colours, pen width and font are not reset here, so the picture's content
        // must leave the graphics state as it found it. Otherwise later primitives would skip an
        // operator they need.
        m_out.append(content.constData(), std::size_t(content.size()));
    }

    Document &m_document;
    double m_height;
    QPointF m_origin;
    std::string m_out;
    // These starting values are the ones a PDF page itself begins with: black for fill and stroke,
    // and a line width of 1. A black text that comes first therefore needs no colour operator. No
    // font is set at the start, so the first text always names one.
    QRgb m_fill = qRgb(0, 0, 0);
    QRgb m_stroke = qRgb(0, 0, 0);
    double m_width = 1;
    const Font *m_font = nullptr;
    double m_size = 0;
};

Document::Document(QIODevice *device, const QString &fileName, DocumentInfo info)
    : m_file(device, fileName), m_info(std::move(info))
{
    // One reading of the clock for the document information and the metadata.
    const QDateTime now = QDateTime::currentDateTime();
    // Cuts the time to whole seconds, so 10:15:30.750 becomes 10:15:30. The archive metadata gets
    // the same value below, which keeps its creation time equal to the one in the document
    // information.
    m_created = now.addMSecs(-now.time().msec());
    if (m_info.archive)
        m_info.archive->created = m_created;
    m_catalog = m_file.reserve();
    m_pageTree = m_file.reserve();
    m_resources = m_file.reserve();
    // Pictures draw on the same fonts and images as the pages, so their glyphs end up in the same
    // subsets. Both functions hold this object's address, so the document must stay where it was
    // built.
    m_pictureResources.font = [this](const QFont &qfont) -> Font & { return *font(qfont).face; };
    m_pictureResources.image = [this](const QImage &source) { return image(source); };
}

Document::~Document() = default;

// Finds or creates the entry for a QFont. The reference points into a vector and holds only until
// a call adds another font. The Font it names is allocated on its own and stays put.
const Document::FontUse &Document::font(const QFont &qfont)
{
    // Texts mostly come in runs of one font: the last one is looked at first.
    if (m_lastUse < m_fontUses.size() && m_fontUses[m_lastUse].qfont == qfont)
        return m_fontUses[m_lastUse];
    // QFonts that differ in size or in any other attribute have entries of their own here, even
    // when they share a face.
    for (size_t i = 0; i < m_fontUses.size(); ++i) {
        if (m_fontUses[i].qfont == qfont) {
            m_lastUse = i;
            return m_fontUses[i];
        }
    }
    // One embedded font for every size of a face.
    auto face = std::make_unique<Font>(qfont, m_file.reserve(), m_file.fileName());
    // The PostScript name is known only once the face has been built, so a new Font is made first
    // and dropped again if the document already has that name. Text in 8 and 12 points of one face
    // thus shares one Font and one glyph set.
    Font *found = nullptr;
    for (const auto &font : m_fonts) {
        if (font->postScriptName() == face->postScriptName())
            found = font.get();
    }
    if (!found) {
        m_fonts.push_back(std::move(face));
        found = m_fonts.back().get();
    } else {
        m_file.write(face->objectNumber(), "null"); // the number reserved for it stays valid
    }
    m_fontUses.push_back({qfont, found, Font::layoutSize(qfont)});
    m_lastUse = m_fontUses.size() - 1;
    return m_fontUses.back();
}

// Writes an image the first time it is seen and returns its object number from then on. Copies of
// a QImage that share their data have the same cache key, so they share the object too.
int Document::image(const QImage &source)
{
    auto it = m_images.constFind(source.cacheKey());
    if (it != m_images.constEnd())
        return *it;
    // Transparent parts over white paper: PDF/A-1 has no soft masks.
    QImage rgb(source.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    if (source.hasAlphaChannel()) {
        for (int row = 0; row < source.height(); ++row) {
            const QImage line =
                source.copy(0, row, source.width(), 1).convertToFormat(QImage::Format_ARGB32);
            const QRgb *in = reinterpret_cast<const QRgb *>(line.constScanLine(0));
            uchar *out = rgb.scanLine(row);
            for (int col = 0; col < source.width(); ++col) {
                // Blends each channel with white by its alpha: a black pixel with alpha 128
                // becomes (0 * 128 + 255 * 127) / 255 = 127. Converting one row at a time keeps
                // the extra ARGB copy down to a single line.
                const int a = qAlpha(in[col]);
                out[3 * col] = uchar((qRed(in[col]) * a + 255 * (255 - a)) / 255);
                out[3 * col + 1] = uchar((qGreen(in[col]) * a + 255 * (255 - a)) / 255);
                out[3 * col + 2] = uchar((qBlue(in[col]) * a + 255 * (255 - a)) / 255);
            }
        }
    } else {
        rgb = source.convertToFormat(QImage::Format_RGB888);
    }
    QByteArray pixels;
    pixels.reserve(rgb.width() * rgb.height() * 3);
    // QImage pads its rows to four bytes, but the PDF expects them without a gap: a row 5 pixels
    // wide has 15 bytes of colour in 16. Hence the copy row by row.
    for (int row = 0; row < rgb.height(); ++row)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(row)), rgb.width() * 3);
    QByteArray dictionary = " /Type /XObject /Subtype /Image /Width ";
    appendInt(dictionary, rgb.width());
    dictionary.append(" /Height ");
    appendInt(dictionary, rgb.height());
    dictionary.append(" /ColorSpace /DeviceRGB /BitsPerComponent 8");
    const int object = m_file.writeStream(0, dictionary, pixels);
    m_images.insert(source.cacheKey(), object);
    return object;
}

void Document::addPage(const Page &page, const QSizeF &sheet, const QPointF &origin)
{
    // All items are drawn before the content stream is written, because drawing may itself write
    // image objects to the same file, and one object cannot start inside another.
    Content content(*this, sheet.height(), origin);
    for (const Primitive &item : page.items)
        content.draw(item);
    const int stream = m_file.writeStream(0, QByteArray(), content.take());
    QByteArray object = "<< /Type /Page /Parent ";
    appendInt(object, m_pageTree);
    object.append(" 0 R /MediaBox [0 0 ");
    appendNumber(object, sheet.width());
    object.append(' ');
    appendNumber(object, sheet.height());
    object.append("] /Resources ");
    appendInt(object, m_resources);
    object.append(" 0 R /Contents ");
    appendInt(object, stream);
    object.append(" 0 R >>");
    m_pages.push_back(m_file.write(0, object));
}

void Document::finish()
{
    const bool archive = m_info.archive.has_value();
    // Fonts are written first, now that the pages have added all their glyphs. The index goes into
    // the subset's name tag.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        m_fonts[i]->write(m_file, int(i), archive);

    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageC] /Font <<";
    for (const auto &font : m_fonts) {
        resources.append(" /F");
        appendInt(resources, font->objectNumber());
        resources.append(' ');
        appendInt(resources, font->objectNumber());
        resources.append(" 0 R");
    }
    resources.append(" >> /XObject <<");
    // The hash gives the images in no particular order, which does no harm: the name after /Im is
    // the object number the pages used, not a position in the list.
    for (const int image : m_images) {
        resources.append(" /Im");
        appendInt(resources, image);
        resources.append(' ');
        appendInt(resources, image);
        resources.append(" 0 R");
    }
    resources.append(" >> >>");
    m_file.write(m_resources, resources);

    QByteArray tree = "<< /Type /Pages /Count ";
    appendInt(tree, long(m_pages.size()));
    tree.append(" /Kids [");
    for (const int page : m_pages) {
        appendInt(tree, page);
        tree.append(" 0 R ");
    }
    tree.append("] >>");
    m_file.write(m_pageTree, tree);

    const QString producer = QStringLiteral("r10report");
    const QString title = archive ? m_info.archive->title : m_info.title;
    QByteArray information = "<< /Title " + textString(title) + " /Creator " +
                             textString(m_info.creator) + " /Producer " + textString(producer) +
                             " /CreationDate (" + pdfDate(m_created) + ") /ModDate (" +
                             pdfDate(m_created) + ") >>";
    const int info = m_file.write(0, information);

    QByteArray catalog = "<< /Type /Catalog /Pages ";
    appendInt(catalog, m_pageTree);
    catalog.append(" 0 R");
    if (archive) {
        const QByteArray xmp = pdfArchiveXmp(*m_info.archive, m_info.creator, producer);
        // The metadata stays readable as it is: PDF/A-1 wants it unfiltered.
        const int metadata = m_file.writeStream(0, " /Type /Metadata /Subtype /XML", xmp, false);
        // /N is the number of colour components in the profile, three for RGB.
        const int profile = m_file.writeStream(0, " /N 3", srgbProfile());
        catalog.append(" /Metadata ");
        appendInt(catalog, metadata);
        catalog.append(" 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"
                       " /OutputConditionIdentifier (sRGB IEC61966-2.1)"
                       " /Info (sRGB IEC61966-2.1) /DestOutputProfile ");
        appendInt(catalog, profile);
        catalog.append(" 0 R >>]");
    }
    catalog.append(" >>");
    m_file.write(m_catalog, catalog);

    // The identifier comes from the title, creator, creation time and file name. Both halves are
    // the same, as is usual for a file that has not been updated since it was first written.
    const QByteArray id =
        QCryptographicHash::hash(information + m_file.fileName().toUtf8(), QCryptographicHash::Md5)
            .toHex()
            .toUpper();
    QByteArray trailer = " /Root ";
    appendInt(trailer, m_catalog);
    trailer.append(" 0 R /Info ");
    appendInt(trailer, info);
    trailer.append(" 0 R /ID [<" + id + "> <" + id + ">]");
    m_file.finish(trailer);
}

} // namespace engine::pdf
