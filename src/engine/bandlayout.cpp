/*
 * Lays out bands and whole child reports as positioned drawing primitives, grouped into fragments.
 * A band goes through container(), which places each element by way of layoutElement(); regions
 * call container() again and sub-reports call report(), so nesting is handled by recursion. The
 * member owner names the report being laid out and supplies the pipeline for elements that have
 * none of their own. Horizontal positions include the origin from the start, whereas vertical ones
 * are relative to the enclosing container and are shifted as blocks are joined. Sums must be reset
 * before the first row and fed before a row's content is evaluated.
 */
#include "engine/bandlayout.h"

#include "engine/displayformat.h"
#include "engine/errors.h"
#include "engine/pipeline.h"
#include "engine/region.h"
#include "engine/report.h"
#include "engine/shapes.h"
#include "engine/subreport.h"
#include "engine/textelement.h"
#include "engine/textmeasure.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double kEpsilon = 1e-6;

QString elementError(const Element &element, const QString &what)
{
    return QStringLiteral("Elemento \"%1\": %2").arg(element.name(), what);
}

// Descends into regions but not into sub-reports, whose sums are collected and reset by their own
// report() call.
void collectSums(const ElementContainer &container, std::vector<Sum *> &sums)
{
    for (const auto &element : container.elements()) {
        if (auto *sum = dynamic_cast<Sum *>(element.get()))
            sums.push_back(sum);
        else if (auto *region = dynamic_cast<Region *>(element.get()))
            collectSums(*region, sums);
    }
}

// How far one element of a container got while the container is laid out.
struct Result
{
    int state = 0; // 0 not done, 1 in progress, 2 done
    double top = 0;
    double bottom = 0;
    // Set for an element that stretches with its container: its block stays empty until the
    // container's final height is known.
    bool deferred = false;
    Block block;
};

// Flattens a block into one fragment. Page texts refer to items by index, so they are shifted by
// the number of items already there: with 3 items in the target, index 1 becomes 4. That count has
// to be taken before the items are moved. Fragment positions are not needed, as the items carry
// container coordinates themselves.
void mergeInto(Fragment &target, Block &&block)
{
    for (Fragment &fragment : block.fragments) {
        const size_t base = target.items.size();
        for (auto &[index, text] : fragment.pageTexts)
            target.pageTexts.emplace_back(base + index, text);
        std::move(fragment.items.begin(), fragment.items.end(), std::back_inserter(target.items));
    }
}

Primitive primitive(Primitive::Kind kind, const Element &element, const QRectF &rect)
{
    Primitive p;
    p.kind = kind;
    p.element = element.name();
    p.rect = rect;
    return p;
}

// The block's height is the bottom edge, not the extent: a fragment at 10 with height 5 gives 15.
// container() relies on this when it takes the height as the element's bottom.
Block single(Fragment fragment)
{
    Block block;
    block.height = fragment.y + fragment.height;
    block.fragments.push_back(std::move(fragment));
    return block;
}

} // namespace

// Primitives hold their own coordinates, so both they and the fragment have to move. Page texts
// stay valid because they are indexes within their fragment. The height is not updated here; the
// caller sets it.
void Block::append(Block &&other, double offset)
{
    for (Fragment &fragment : other.fragments) {
        fragment.y += offset;
        for (Primitive &item : fragment.items) {
            item.rect.translate(0, offset);
            item.line.translate(0, offset);
        }
        fragments.push_back(std::move(fragment));
    }
}

// Moves the PageBlock part out of every fragment and leaves the block's fragments moved-from, so
// this is the last use of a block.
Strip Block::takeStrip(int perPageLimit)
{
    Strip strip;
    strip.height = height;
    strip.perPageLimit = perPageLimit;
    strip.blocks.reserve(fragments.size());
    for (Fragment &fragment : fragments)
        strip.blocks.push_back(std::move(static_cast<PageBlock &>(fragment)));
    return strip;
}

// Bands the report does not have are skipped. The pointers do not own the sums and last no longer
// than the report's elements.
std::vector<Sum *> sumsOf(const Report &report)
{
    std::vector<Sum *> sums;
    for (BandKind kind : {BandKind::Title, BandKind::PageHeader, BandKind::Detail,
                          BandKind::PageFooter, BandKind::Summary}) {
        if (Band *band = report.band(kind))
            collectSums(*band, sums);
    }
    return sums;
}

// The hook runs first, then onPrint, then the content is evaluated, so a sum printed in a detail
// band already includes the current row. Visibility is tested twice because the hook may hide the
// band. A row hidden by the hook is still counted by onPrint, while a band hidden beforehand runs
// neither.
Block BandLayout::band(Band &band, double originX, const std::function<void()> &onPrint)
{
    if (!band.isVisible())
        return {};
    if (band.beforePrint)
        band.beforePrint();
    if (onPrint)
        onPrint();
    if (!band.isVisible())
        return {};
    // A visible sub-report directly in the band keeps the fragments separate, so that its rows can
    // be divided between pages. Otherwise the band becomes one fragment.
    bool splittable = false;
    for (const auto &element : band.elements())
        splittable =
            splittable || (element->kind() == ElementKind::SubReport && element->isVisible());
    Block out = container(band, band.height(), originX, splittable);
    // The mark goes on the last fragment, the one that touches whatever follows the band.
    if (band.keepWithNext() && !out.fragments.empty())
        out.fragments.back().keepWithNext = true;
    return out;
}

void BandLayout::accumulate(const std::vector<Sum *> &sums)
{
    for (Sum *sum : sums) {
        // A sum without its own pipeline reads from the owner's, so owner must already be the
        // report whose row is being counted. Null values leave the total as it is.
        const QVariant value = fieldValue(*sum, sum->pipeline(), sum->fieldName());
        if (!value.isNull())
            sum->accumulate(value.toDouble());
    }
}

// A child report, all of it, as one strip.
Block BandLayout::report(Report &child, double originX)
{
    // Elements without a pipeline read from owner, so it has to be the child during this call and
    // the parent again afterwards. The guard restores it on an exception as well, and nested
    // sub-reports unwind one level at a time.
    Report *parent = owner;
    owner = &child;
    struct Restore
    {
        BandLayout *layout;
        Report *parent;
        ~Restore() { layout->owner = parent; }
    } restore{this, parent};

    // Runs before the sums are collected and the bands and pipeline are fetched, so the changes it
    // makes to them take effect in this run.
    if (child.beforePrint)
        child.beforePrint();
    const std::vector<Sum *> sums = sumsOf(child);
    // A child may be printed once for each row of its parent; without the reset its totals would
    // carry on from the previous run.
    for (Sum *sum : sums)
        sum->reset();
    Block out;
    double y = 0;
    // Stacks blocks downwards. A title of 10 and two rows of 5 are placed at 0, 10 and 15, and the
    // strip ends with height 20.
    auto add = [&](Block block) {
        const double height = block.height;
        out.append(std::move(block), y);
        y += height;
    };
    if (Band *title = child.band(BandKind::Title))
        add(band(*title, originX));
    if (Band *detail = child.band(BandKind::Detail)) {
        Pipeline *pipeline = child.pipeline();
        auto onRow = [&] { accumulate(sums); };
        if (pipeline) {
            // Starts again from the first row on every run. With no rows the detail band is left
            // out, but the title and summary are still laid out.
            for (pipeline->first(); !pipeline->eof(); pipeline->next())
                add(band(*detail, originX, onRow));
        } else {
            // Without a pipeline the detail band prints exactly once. Sums are still fed, so one
            // that has no pipeline of its own makes fieldValue() throw.
            add(band(*detail, originX, onRow));
        }
    }
    if (Band *summary = child.band(BandKind::Summary))
        add(band(*summary, originX));
    out.height = y;
    return out;
}

// Works in three passes: place the elements, each after its anchors; derive the final height; then
// lay out those that stretch with the container. Vertical positions count from the container's own
// top edge, and the height never falls below the designed one.
Block BandLayout::container(const ElementContainer &box, double designHeight, double originX,
                            bool splittable)
{
    const auto &elements = box.elements();
    std::vector<Result> results(elements.size());
    // Where each anchor stands in the list; most containers shift nothing.
    auto indexOf = [&elements](const Element *anchor) {
        for (size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].get() == anchor)
                return i;
        }
        return elements.size();
    };

    // The lambda receives itself as an argument in order to recurse. The results vector is never
    // resized, so the reference r stays valid across the nested calls.
    auto resolve = [&](auto &self, size_t i) -> void {
        Result &r = results[i];
        if (r.state == 2)
            return;
        Element &element = *elements[i];
        // Meeting an element still in progress means its chain of anchors leads back to itself,
        // which would otherwise recurse without end.
        if (r.state == 1)
            throw ReportError(elementError(element, QStringLiteral("deslocamento circular")));
        r.state = 1;
        double top = element.top();
        bool shifted = false;
        for (Element *anchor : element.shiftRelativeTo()) {
            const size_t at = indexOf(anchor);
            if (at == elements.size())
                throw ReportError(elementError(
                    element,
                    QStringLiteral("desloca-se em relação a \"%1\", que não está na mesma banda")
                        .arg(anchor->name())));
            self(self, at);
            // Keeps the designed gap to the anchor's bottom. With an anchor designed at 10 to 15
            // and the element at 18, the gap is 3; if the anchor grows to 25, the element moves to
            // 28.
            const double below =
                results[at].bottom + (element.top() - (anchor->top() + anchor->height()));
            // The first anchor replaces the designed top, so an element may also move up; further
            // anchors can only push it lower.
            top = shifted ? std::max(top, below) : below;
            shifted = true;
        }
        r.top = top;
        // A hidden element has no height, so those anchored to it close up. Hidden at 10 to 15, it
        // lets a follower designed at 18 rise to 13.
        if (!element.isVisible()) {
            r.bottom = top;
        } else if (element.stretchWithParent()) {
            // Elements anchored to a stretching one are placed by its designed height, since the
            // growth is not known yet.
            r.bottom = top + element.height();
            r.deferred = true;
        } else {
            r.block = layoutElement(element, originX, top, element.height());
            r.bottom = r.block.height;
        }
        r.state = 2;
    };
    for (size_t i = 0; i < elements.size(); ++i)
        resolve(resolve, i);

    // Stretching elements are left out because their height depends on this result. Starting from
    // the designed height means the growth is never negative: a design of 20 with text ending at
    // 32 grows by 12, and a stretching element of 18 becomes 30.
    double finalHeight = designHeight;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i]->isVisible() && !results[i].deferred)
            finalHeight = std::max(finalHeight, results[i].bottom);
    }
    const double growth = finalHeight - designHeight;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (results[i].deferred && elements[i]->isVisible()) {
            Element &element = *elements[i];
            results[i].block =
                layoutElement(element, originX, results[i].top, element.height() + growth);
        }
    }

    Block out;
    out.height = finalHeight;
    if (splittable) {
        for (size_t i = 0; i < elements.size(); ++i) {
            std::vector<Fragment> &pieces = results[i].block.fragments;
            // Set before the sort, so the mark travels with the element's last fragment. The
            // merged case has no use for it, as nothing inside can be separated.
            if (elements[i]->keepWithNext() && elements[i]->isVisible() && !pieces.empty())
                pieces.back().keepWithNext = true;
        }
        for (Result &r : results)
            out.append(std::move(r.block), 0);
        // Orders the fragments of side-by-side elements by their tops. Tops closer than the
        // tolerance count as equal, and the stable sort then keeps the order of the element list.
        std::stable_sort(out.fragments.begin(), out.fragments.end(),
                         [](const Fragment &a, const Fragment &b) { return a.y < b.y - kEpsilon; });
    } else {
        Fragment merged;
        merged.height = finalHeight;
        size_t itemCount = 0;
        for (const Result &r : results) {
            for (const Fragment &fragment : r.block.fragments)
                itemCount += fragment.items.size();
        }
        merged.items.reserve(itemCount);
        for (Result &r : results)
            mergeInto(merged, std::move(r.block));
        // Added even when there are no elements, so a blank band keeps its height and region() can
        // take the first fragment without a test.
        out.fragments.push_back(std::move(merged));
    }
    return out;
}

// Lays out one element at @p top; the block's height is the element's bottom edge.
Block BandLayout::layoutElement(Element &element, double originX, double top, double height)
{
    const QRectF box(originX + element.left(), top, element.width(), height);
    switch (element.kind()) {
    case ElementKind::Label:
    case ElementKind::DataText:
    case ElementKind::SystemVariable:
    case ElementKind::Sum:
        return text(static_cast<TextElement &>(element), box);
    case ElementKind::Shape: {
        const auto &shape = static_cast<const Shape &>(element);
        Fragment f(top, height);
        Primitive p = primitive(Primitive::Kind::Rect, element, box);
        p.color = shape.penColor();
        p.penWidth = shape.penWidth();
        p.fill = shape.brushColor();
        p.radius = shape.shapeType() == ShapeType::RoundedRectangle ? shape.cornerRadius() : 0;
        f.items.push_back(std::move(p));
        return single(std::move(f));
    }
    case ElementKind::Line: {
        const auto &line = static_cast<const Line &>(element);
        Fragment f(top, height);
        Primitive p = primitive(Primitive::Kind::Line, element, box);
        // The line follows the top or the left edge of its box; the box's other dimension takes up
        // space but is not drawn.
        p.line = line.orientation() == Qt::Horizontal ? QLineF(box.topLeft(), box.topRight())
                                                      : QLineF(box.topLeft(), box.bottomLeft());
        p.color = line.penColor();
        p.penWidth = line.penWidth();
        f.items.push_back(std::move(p));
        return single(std::move(f));
    }
    case ElementKind::Image:
        return image(static_cast<const Image &>(element), box);
    case ElementKind::Region:
        return region(static_cast<Region &>(element), originX, top, height);
    case ElementKind::SubReport: {
        auto &sub = static_cast<SubReport &>(element);
        // The element gives the child its position, but its designed height is not used: the space
        // taken is exactly what the child needs.
        Block block = report(sub.report(), originX + element.left());
        Block out;
        const double childHeight = block.height;
        // Records the height of the whole child on its first fragment; an empty child has no
        // fragment to carry it.
        if (sub.keepTogether() && !block.fragments.empty())
            block.fragments.front().keepHeights.push_back(childHeight);
        out.append(std::move(block), top);
        out.height = top + childHeight;
        return out;
    }
    }
    return {};
}

// The content is laid out from a vertical zero with the region's left edge as origin, then moved
// down by top. Passing false for splittable guarantees a single inner fragment.
Block BandLayout::region(Region &region, double originX, double top, double height)
{
    Block inner = container(region, height, originX + region.left(), false);
    // Without stretch the given height stands, however far the content reaches.
    const double finalHeight = region.stretch() ? inner.height : height;
    Fragment f(top, finalHeight);
    // The frame comes first in the item list, ahead of the content. It is needed for a background
    // or a border alone: a transparent region gets no fill, a borderless one a pen width of 0.
    if (!region.transparent() || region.border()) {
        Primitive p;
        p.kind = Primitive::Kind::Rect;
        p.element = region.name();
        p.rect = QRectF(originX + region.left(), top, region.width(), finalHeight);
        p.fill = region.transparent() ? QColor() : region.background();
        p.color = region.borderColor();
        p.penWidth = region.border() ? region.borderWidth() : 0;
        f.items.push_back(std::move(p));
    }
    Fragment &content = inner.fragments.front();
    for (Primitive &item : content.items) {
        item.rect.translate(0, top);
        item.line.translate(0, top);
    }
    // Indexes shift by 1 when a frame was added and by 0 otherwise, so this has to happen before
    // the content items are moved in.
    for (auto &[index, text] : content.pageTexts)
        f.pageTexts.emplace_back(f.items.size() + index, text);
    std::move(content.items.begin(), content.items.end(), std::back_inserter(f.items));
    f.keepHeights = std::move(content.keepHeights);
    Block out = single(std::move(f));
    return out;
}

// The element's own pipeline takes precedence over the owner's. The field is checked before it is
// read, so that a wrong name is reported together with the element and the pipeline.
QVariant BandLayout::fieldValue(const Element &element, Pipeline *pipeline, const QString &field)
{
    if (!pipeline)
        pipeline = owner ? owner->pipeline() : nullptr;
    if (!pipeline)
        throw ReportError(elementError(
            element, QStringLiteral("não tem pipeline para o campo \"%1\"").arg(field)));
    if (!pipeline->hasField(field))
        throw ReportError(
            elementError(element, QStringLiteral("o campo \"%1\" não existe no pipeline \"%2\"")
                                      .arg(field, pipeline->name())));
    return pipeline->value(field);
}

Block BandLayout::text(TextElement &element, QRectF box)
{
    QString content;
    QString pageText;
    switch (element.kind()) {
    case ElementKind::Label:
        content = static_cast<const Label &>(element).caption();
        break;
    case ElementKind::DataText: {
        const auto &data = static_cast<const DataText &>(element);
        content = formatValue(fieldValue(element, data.pipeline(), data.fieldName()),
                              data.displayFormat(), locale);
        break;
    }
    case ElementKind::Sum: {
        const auto &sum = static_cast<const Sum &>(element);
        content = formatNumber(sum.value(), sum.displayFormat(), locale);
        break;
    }
    case ElementKind::SystemVariable: {
        const auto &variable = static_cast<const SystemVariable &>(element);
        switch (variable.variable()) {
        case Variable::PrintDate:
            content =
                formatDateTime(printStart,
                               variable.displayFormat().isEmpty() ? QStringLiteral("dd/mm/yyyy")
                                                                  : variable.displayFormat(),
                               locale);
            break;
        case Variable::PrintDateTime:
            content = formatDateTime(printStart,
                                     variable.displayFormat().isEmpty()
                                         ? QStringLiteral("dd/mm/yyyy hh:nn:ss")
                                         : variable.displayFormat(),
                                     locale);
            break;
        case Variable::PageNumber:
            // The page number is not known during layout. The template is kept in pageText and
            // handed on with the item's index, while content only provides a width and line
            // breaks.
            pageText = QStringLiteral("%1");
            break;
        case Variable::PageNumberDescription:
            pageText = variable.description();
            break;
        }
        if (!pageText.isEmpty())
            content = pageText.arg(99999); // room for any page number when sizing
        break;
    }
    default:
        break;
    }

    TextMeasure &measure = TextMeasure::instance();
    const QFont font = element.font();
    const Qt::Alignment alignment = element.alignment();
    // The edge or centre named by the alignment stays fixed. For a box from 10 to 50 and text 20
    // wide, right alignment gives 30 to 50, centred 20 to 40 and left 10 to 30. Word wrap switches
    // this off, because it needs the designed width.
    if (element.autoSize() && !element.wordWrap()) {
        const double width = measure.textWidth(content, font);
        if (alignment & Qt::AlignRight)
            box.setLeft(box.right() - width);
        else if (alignment & Qt::AlignHCenter)
            box = QRectF(box.center().x() - width / 2, box.top(), width, box.height());
        else
            box.setWidth(width);
    }
    if (element.wordWrap() && !content.isEmpty()) {
        // The breaks are stored in the text itself, so the lines match those measured here. The
        // box grows downwards and never shrinks: three lines of 5 turn a height of 10 into 15, but
        // leave 20 alone.
        const QStringList lines = m_measured.breakLines(content, font, box.width());
        content = lines.join(u'\n');
        box.setHeight(std::max(box.height(), lines.size() * m_measured.lineHeight(font)));
    }

    Fragment f(box.top(), box.height());
    // Added before the text so that it precedes it in the item list.
    if (element.background().isValid()) {
        Primitive back;
        back.kind = Primitive::Kind::Rect;
        back.element = element.name();
        back.rect = box;
        back.fill = element.background();
        f.items.push_back(std::move(back));
    }
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.element = element.name();
    p.rect = box;
    p.text = content;
    p.font = font;
    p.color = element.color();
    // Text without a vertical alignment is placed at the top of its box.
    p.flags = int(alignment & Qt::AlignVertical_Mask ? alignment : (alignment | Qt::AlignTop));
    // Taken before the push, so the size is the index the text is about to get: 1 after a
    // background, otherwise 0.
    if (!pageText.isEmpty())
        f.pageTexts.emplace_back(f.items.size(), pageText);
    f.items.push_back(std::move(p));
    return single(std::move(f));
}

Block BandLayout::image(const Image &element, const QRectF &box)
{
    const QImage picture = element.image();
    // With nothing to draw, the element still takes up its box, so elements anchored to it do not
    // move.
    if (picture.isNull() || box.isEmpty())
        return single(Fragment(box.top(), box.height()));
    QSizeF size;
    if (element.stretch()) {
        size = box.size();
        if (element.keepAspectRatio()) {
            QSizeF natural(picture.width(), picture.height());
            // A picture of 200 by 100 pixels in a box of 50 by 50 becomes 50 by 25.
            natural.scale(box.size(), Qt::KeepAspectRatio);
            size = natural;
        }
    } else {
        // The natural size comes from the picture's resolution, or 96 dots per inch if it has
        // none: 96 pixels are then 25.4 mm wide.
        const double dpmX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : 96 / 0.0254;
        size = QSizeF(picture.width() / dpmX * 1000, picture.height() / dpmY * 1000);
    }
    QRectF target(box.topLeft(), size);
    if (element.center())
        target.moveCenter(box.center());
    QImage drawn = picture;
    // An unstretched picture larger than its box is cut at the box, as on the screen.
    const QRectF visible = target.intersected(box);
    if (!element.stretch() && visible != target && !visible.isEmpty()) {
        // Converts the visible part back to pixels. A picture 100 pixels wide and 50 mm across has
        // a scale of 2; centred on a box 30 mm wide it overhangs by 10 mm on each side, so 60
        // pixels are copied starting at pixel 20.
        const double sx = picture.width() / target.width();
        const double sy = picture.height() / target.height();
        drawn = picture.copy(QRectF((visible.left() - target.left()) * sx,
                                    (visible.top() - target.top()) * sy, visible.width() * sx,
                                    visible.height() * sy)
                                 .toRect());
        target = visible;
    }
    // Uses the box rather than the drawn picture, so the element's height does not depend on the
    // picture's size.
    Fragment f(box.top(), box.height());
    Primitive p;
    p.kind = Primitive::Kind::Image;
    p.element = element.name();
    p.rect = target;
    p.image = drawn;
    f.items.push_back(std::move(p));
    return single(std::move(f));
}

} // namespace engine
