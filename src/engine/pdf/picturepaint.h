#pragma once

#include <QByteArray>
#include <QTransform>
#include <functional>

class QFont;
class QImage;
class QPicture;

namespace engine::pdf {

class Font;

/// What a picture drawn into a PDF takes from its document: the embedded font for a
/// QFont (text shaped and subset as every other text of the document) and the image
/// XObject number for an image.
struct PictureResources
{
    std::function<Font &(const QFont &)> font;
    std::function<int(const QImage &)> image;
};

/// Plays a recorded QPicture into PDF content operators, so that what QPainter drew (a
/// chart) stays vector graphics and selectable text in the page.
///
/// Drawn: paths (filled winding or even-odd, stroked), polygons, polylines, lines,
/// rectangles, ellipses; pens with width, cap, join and dash pattern; clipping by rect,
/// region or path; images through the document's image objects; text shaped with the
/// document's fonts. Brushes are solid: a gradient or pattern is drawn in its first (or
/// only) colour. PDF/A has no transparency: a translucent colour is drawn as it looks over
/// white paper.
///
/// @p toPage maps the picture's coordinates to the page's points (PDF's y upwards).
/// The result is wrapped in q/Q: the page's graphics state is as it was after it.
QByteArray pictureContent(const QPicture &picture, const QTransform &toPage,
                          const PictureResources &resources);

} // namespace engine::pdf
