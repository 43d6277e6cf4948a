// A picture primitive (vector drawing recorded with QPainter) comes out where it was drawn,
// both from our PDF writer (read back with poppler) and on the screen's painter.
#include "engine/page.h"
#include "engine/pagepainter.h"
#include "engine/pdf/document.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// The picture's 400 x 200 units are drawn onto 160 x 80 mm at (20, 30) mm of the sheet.
const QRectF kTarget(20, 30, 160, 80);
const QRectF kSource(0, 0, 400, 200);

QPointF pageMm(const QPointF &unit)
{
    return {kTarget.left() + unit.x() * kTarget.width() / kSource.width(),
            kTarget.top() + unit.y() * kTarget.height() / kSource.height()};
}

QRgb kRed = qRgb(220, 0, 0);
QRgb kGreen = qRgb(0, 160, 0);
QRgb kBlue = qRgb(0, 0, 230);
QRgb kWhite = qRgb(255, 255, 255);

// What a chart draws: a filled triangle, an even-odd path with a hole, a rectangle cut by a
// clip, a thick dashed line and a text.
std::shared_ptr<const QPicture> drawing()
{
    auto picture = std::make_shared<QPicture>();
    QPainter p(picture.get());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kRed));
    QPainterPath triangle;
    triangle.moveTo(20, 20);
    triangle.lineTo(120, 20);
    triangle.lineTo(70, 120);
    triangle.closeSubpath();
    p.drawPath(triangle);
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(140, 20, 100, 100);
    frame.addRect(165, 45, 50, 50);
    p.drawPath(frame);
    p.setClipRect(QRectF(260, 20, 60, 60));
    p.fillRect(QRectF(260, 20, 120, 100), QColor(kGreen));
    p.setClipping(false);
    QPen dashed(QColor(kBlue), 4, Qt::DashLine, Qt::FlatCap);
    p.setPen(dashed);
    p.drawLine(QPointF(20, 150), QPointF(380, 150));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(20, 190), QStringLiteral("Limite 5,8"));
    p.end();
    return picture;
}

Page pageWith(std::shared_ptr<const QPicture> picture)
{
    Page page;
    page.number = 1;
    page.size = QSizeF(210, 297);
    Primitive item;
    item.kind = Primitive::Kind::Picture;
    item.rect = kTarget;
    item.source = kSource;
    item.picture = std::move(picture);
    page.items.push_back(item);
    return page;
}

QString runOut(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

/// The pixel of a raster of the page at @p dpi under a point of the picture.
QRgb pixelAt(const QImage &sheet, double dpi, const QPointF &unit)
{
    const QPointF mm = pageMm(unit);
    return sheet.pixel(int(mm.x() * dpi / 25.4), int(mm.y() * dpi / 25.4));
}

constexpr double kRasterDpi = 100;

/// Writes the page into @p file with our PDF writer and returns pdftoppm's raster of it.
QImage writeAndRaster(const Page &page, const QString &file)
{
    {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        pdf::Document document(&out, file, {});
        document.addPage(page, QSizeF(210, 297) * kPointsPerMm, QPointF(0, 0));
        document.finish();
    }
    runOut(QStringLiteral("pdftoppm"),
           {"-r", QString::number(kRasterDpi), "-png", "-singlefile", file, file});
    return QImage(file + ".png");
}

// The colours at points of the drawing, and the dashes along its line, on a raster of the
// page at @p dpi.
void expectDrawnAt(const QImage &sheet, double dpi)
{
    const auto pixel = [&](const QPointF &unit) { return pixelAt(sheet, dpi, unit); };
    const struct
    {
        const char *what;
        QPointF at;
        QRgb color;
    } samples[] = {
        {"inside the triangle", {70, 50}, kRed},
        {"beside the triangle", {30, 100}, kWhite},
        {"the frame, outside its hole", {150, 30}, kRed},
        {"the hole of the even-odd frame", {190, 70}, kWhite},
        {"the rectangle inside its clip", {290, 50}, kGreen},
        {"the rectangle right of its clip", {350, 50}, kWhite},
        {"the rectangle below its clip", {290, 100}, kWhite},
        {"the first dash", {24, 150}, kBlue},
        {"the first gap", {40, 150}, kWhite},
        {"above the line", {24, 140}, kWhite},
    };
    for (const auto &s : samples)
        EXPECT_LT(distance(pixel(s.at), s.color), 90)
            << s.what << ": " << qPrintable(QColor(pixel(s.at)).name());
    // Dashes of 16 units and gaps of 8 along 360 units: 15 dashes.
    int dashes = 0;
    bool inDash = false;
    for (double x = 20; x <= 380; x += 0.5) {
        const bool blue = distance(pixel({x, 150}), kBlue) < 200;
        dashes += blue && !inDash;
        inDash = blue;
    }
    EXPECT_EQ(dashes, 15);
}

} // namespace

TEST(PicturePrimitive, ComesBackFromThePdfWhereItWasDrawn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.pdf"));
    const QImage sheet = writeAndRaster(pageWith(drawing()), file);
    ASSERT_FALSE(sheet.isNull());
    {
        SCOPED_TRACE("pdftoppm");
        expectDrawnAt(sheet, kRasterDpi);
    }

    // The text: a word of our font where the painter put its baseline.
    const QString bbox = runOut(QStringLiteral("pdftotext"), {"-bbox", file, "-"});
    static const QRegularExpression word(
        QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"([\\d.]+)\">Limite</word>"));
    const QRegularExpressionMatch m = word.match(bbox);
    ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
    const QPointF baseline = pageMm({20, 190}) * kPointsPerMm;
    EXPECT_NEAR(m.captured(1).toDouble(), baseline.x(), 1.5);
    EXPECT_LT(m.captured(2).toDouble(), baseline.y() - 3); // the capital rises above it
    EXPECT_GT(m.captured(3).toDouble(), baseline.y() - 1);
    EXPECT_LT(m.captured(3).toDouble(), baseline.y() + 6); // 18 pt: its descent
    EXPECT_TRUE(bbox.contains(QStringLiteral(">5,8</word>"))) << bbox.toStdString();

    // Embedded as every other text of the writer: a named subset mapped back to Unicode.
    const QStringList fonts =
        runOut(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+LiberationSans "))
                    .match(fonts[0])
                    .hasMatch())
        << fonts[0].toStdString();
    const QStringList columns = fonts[0].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(columns.mid(columns.size() - 5, 3), QStringList({"yes", "yes", "yes"}));
    // Vectors, not a picture of them.
    EXPECT_EQ(runOut(QStringLiteral("pdfimages"), {"-list", file}).count(u'\n'), 2);
}

// An image in a picture goes through the document's image objects, where it was drawn.
TEST(PicturePrimitive, DrawsItsImagesAsTheDocumentsImageObjects)
{
    // Its top row magenta, its bottom row cyan: drawn the right way up.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 200));
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 1, qRgb(0, 200, 200));
    auto picture = std::make_shared<QPicture>();
    {
        QPainter p(picture.get());
        p.drawImage(QRectF(100, 100, 100, 50), image);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("image.pdf"));
    const QImage sheet = writeAndRaster(pageWith(picture), file);
    ASSERT_FALSE(sheet.isNull());
    const QStringList images = runOut(QStringLiteral("pdfimages"), {"-list", file})
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images[0].contains(QRegularExpression(QStringLiteral(" image +4 +2 +rgb "))))
        << images[0].toStdString();
    const auto at = [&](const QPointF &unit) { return pixelAt(sheet, kRasterDpi, unit); };
    EXPECT_LT(distance(at({150, 110}), qRgb(200, 0, 200)), 30) << "its top row";
    EXPECT_LT(distance(at({104, 104}), qRgb(200, 0, 200)), 30) << "its top left corner";
    EXPECT_LT(distance(at({150, 140}), qRgb(0, 200, 200)), 30) << "its bottom row";
    EXPECT_LT(distance(at({150, 90}), kWhite), 30) << "above it";
    EXPECT_LT(distance(at({210, 125}), kWhite), 30) << "right of it";
}

// The screen paints the same picture at the same place, whatever the device's resolution
// against the one the picture was recorded at.
TEST(PicturePrimitive, IsPaintedOnScreenWhereItWasDrawn)
{
    for (const double dpi : {72.0, 150.0}) {
        SCOPED_TRACE(dpi);
        QImage sheet(int(210 * dpi / 25.4), int(297 * dpi / 25.4), QImage::Format_RGB32);
        sheet.setDotsPerMeterX(qRound(dpi / 0.0254));
        sheet.setDotsPerMeterY(qRound(dpi / 0.0254));
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        paintPage(painter, pageWith(drawing()), dpi / 25.4);
        painter.end();
        expectDrawnAt(sheet, dpi);
    }
}
