/*
 * Builds the grid styles, the style sheets and two small picture lists from constants in code,
 * reading no file. Sheets refer to styles by name only: a caller takes a style name from a sheet's
 * slot and looks it up with style(). The pictures are painted on blank images of one size, two for
 * each list. Each factory returns a new object by value, so changing one result leaves others as
 * they were.
 */
#include "data/stylerepository.h"

#include <QPainter>

namespace data {

namespace {

const QColor kWhite(Qt::white);
const QColor kBlack(Qt::black);
const QColor kNavy(0x0A, 0x24, 0x6A);
const QColor kButtonFace(0xD4, 0xD0, 0xC8);

// Without the flag the style keeps GridStyle's own defaults, 8-point Verdana.
GridStyle makeStyle(const char *name, QColor background, QColor text, bool tahoma10 = false)
{
    GridStyle s{QString::fromLatin1(name), background, text};
    if (tahoma10) {
        s.fontFamily = QStringLiteral("Tahoma");
        s.fontPointSize = 10;
    }
    return s;
}

// Both sheets start from this list, so a change here reaches the two of them. Each second name
// must match a style made in standard(), or the lookup by that name finds nothing.
std::vector<std::pair<QString, QString>> tableSlots()
{
    return {
        {QStringLiteral("Content"), QStringLiteral("cxStyle2")},
        {QStringLiteral("ContentEven"), QStringLiteral("cxStyle3")},
        {QStringLiteral("ContentOdd"), QStringLiteral("cxStyle4")},
        {QStringLiteral("Inactive"), QStringLiteral("cxStyle9")},
        {QStringLiteral("Selection"), QStringLiteral("cxStyle12")},
        {QStringLiteral("Footer"), QStringLiteral("cxStyle5")},
        {QStringLiteral("Group"), QStringLiteral("cxStyle6")},
        {QStringLiteral("GroupByBox"), QStringLiteral("cxStyle7")},
        {QStringLiteral("Header"), QStringLiteral("cxStyle8")},
        {QStringLiteral("Indicator"), QStringLiteral("cxStyle10")},
        {QStringLiteral("Preview"), QStringLiteral("cxStyle11")},
    };
}

// The size repeats the width and height defaults of ImageList and must change together with them.
// A new QImage holds undefined pixels, so the fill is needed before anything is drawn.
QImage blankPicture()
{
    QImage image(48, 70, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

StyleRepository StyleRepository::standard()
{
    StyleRepository r;
    // The order of the entries carries no meaning, since lookups go by name. cxStyle8 gets an
    // invalid QColor as its text colour, which stands for "not set".
    r.styles = {
        makeStyle("cxStyle1", kWhite, kBlack, true),
        makeStyle("cxStyle2", kWhite, kBlack),
        makeStyle("cxStyle3", QColor(0xF1, 0xF0, 0xED), kBlack),
        makeStyle("cxStyle4", kWhite, kBlack),
        makeStyle("cxStyle5", kButtonFace, kBlack),
        makeStyle("cxStyle6", QColor(0x80, 0x80, 0x80), kButtonFace),
        makeStyle("cxStyle7", QColor(0x3A, 0x6E, 0xA5), kWhite),
        makeStyle("cxStyle8", QColor(0xDE, 0xDE, 0xBC), QColor()),
        makeStyle("cxStyle9", kNavy, kWhite),
        makeStyle("cxStyle10", kButtonFace, kBlack),
        makeStyle("cxStyle11", kWhite, kNavy),
        makeStyle("cxStyle12", kNavy, kWhite),
        makeStyle("cxStyle13", kButtonFace, kBlack, true),
    };
    // The loose styles repeat the sheets' colours, mostly in 10-point Tahoma.
    const QColor loose[][2] = {{kWhite, kBlack},
                               {QColor(0xF1, 0xF0, 0xED), kBlack},
                               {kWhite, kBlack},
                               {kButtonFace, kBlack},
                               {QColor(0x80, 0x80, 0x80), kButtonFace},
                               {QColor(0x3A, 0x6E, 0xA5), kWhite},
                               {QColor(0xDE, 0xDE, 0xBC), QColor()},
                               {kNavy, kWhite},
                               {kButtonFace, kBlack},
                               {kWhite, kNavy}};
    // Row i - 14 belongs to style i: cxStyle14 takes loose[0] and cxStyle23 takes loose[9], the
    // last of the ten rows. The bounds and the table must grow together, or the index runs past
    // the end.
    for (int i = 14; i <= 23; ++i) {
        const auto &c = loose[i - 14];
        // The temporary Latin-1 bytes live until the end of this statement, long enough for
        // makeStyle() to copy the name.
        r.styles.push_back(
            makeStyle(QStringLiteral("cxStyle%1").arg(i).toLatin1().constData(), c[0], c[1], true));
    }
    GridStyleSheet table{QStringLiteral("Default"), QStringLiteral("Windows Standard"),
                         tableSlots()};
    GridStyleSheet banded{QStringLiteral("Default2"), QStringLiteral("Windows Standard"),
                          tableSlots()};
    // The banded sheet has one slot more than the plain one, for its band headers.
    banded.slotStyles.emplace_back(QStringLiteral("BandHeader"), QStringLiteral("cxStyle13"));
    r.sheets = {table, banded};
    return r;
}

// Returns the first exact, case-sensitive match, or null. The pointer leads into the vector, so it
// holds only until styles is changed or the repository goes away.
const GridStyle *StyleRepository::style(const QString &name) const
{
    for (const GridStyle &s : styles) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// Same search and same lifetime of the result as style(), over the sheets.
const GridStyleSheet *StyleRepository::sheet(const QString &name) const
{
    for (const GridStyleSheet &s : sheets) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

ImageList ImageList::tyres()
{
    ImageList list;
    for (int i = 0; i < 2; ++i) {
        QImage image = blankPicture();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 8));
        p.setBrush(i == 0 ? QColor(0x60, 0x60, 0x60) : QColor(0xB0, 0x20, 0x20));
        // The 8-pixel pen is centred on the outline and adds 4 pixels on each side: the shape
        // spans 2 to 46 across and 0 to 70 down, just inside the 48 by 70 picture.
        p.drawRoundedRect(QRectF(6, 4, 36, 62), 10, 10);
        // Painting ends before the image is put in the list, so the painter is off it when the
        // list takes its copy.
        p.end();
        list.images.append(image);
    }
    return list;
}

ImageList ImageList::vehicles()
{
    ImageList list;
    for (int i = 0; i < 2; ++i) {
        QImage image = blankPicture();
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        // Picture 0 is blue and picture 1 grey; with no pen, the fill alone makes the shape.
        p.setBrush(i == 0 ? QColor(0x1F, 0x4E, 0x9A) : QColor(0x7A, 0x7A, 0x7A));
        p.drawRect(QRectF(8, 6, 32, 58));
        p.end();
        list.images.append(image);
    }
    return list;
}

} // namespace data
