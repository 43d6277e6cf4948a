#include "engine/generator.h"

#include "engine/displayformat.h"
#include "engine/errors.h"
#include "engine/pipeline.h"
#include "engine/region.h"
#include "engine/report.h"
#include "engine/shapes.h"
#include "engine/subreport.h"
#include "engine/textelement.h"
#include "engine/textmeasure.h"

#include <QDateTime>
#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>

namespace engine {

namespace {

constexpr double kEpsilon = 1e-6;

// A piece of a laid-out band that is never split across pages. Coordinates of its items
// are those of the block it belongs to (y from the block's top, x on the page).
struct Fragment
{
    double y = 0;
    double height = 0;
    std::vector<Primitive> items;
    std::vector<std::pair<size_t, QString>> pageTexts; ///< item index, text with %1
    std::vector<double> keepHeights; ///< keep-together blocks starting with this fragment
};

// Content laid out in one continuous strip, before it is cut into pages.
struct Block
{
    std::vector<Fragment> fragments;
    double height = 0;

    void append(Block &&other, double offset)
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
};

QString elementError(const Element &element, const QString &what)
{
    return QStringLiteral("Elemento \"%1\": %2").arg(element.name(), what);
}

void collectSums(const ElementContainer &container, std::vector<Sum *> &sums)
{
    for (const auto &element : container.elements()) {
        if (auto *sum = dynamic_cast<Sum *>(element.get()))
            sums.push_back(sum);
        else if (auto *region = dynamic_cast<Region *>(element.get()))
            collectSums(*region, sums);
    }
}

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

class Layout
{
public:
    Report *owner = nullptr; ///< the (sub)report whose band is being laid out
    QLocale locale;
    QDateTime printStart;

    Block band(Band &band, double originX, const std::function<void()> &onPrint = {})
    {
        if (!band.isVisible())
            return {};
        if (band.beforePrint)
            band.beforePrint();
        if (onPrint)
            onPrint();
        if (!band.isVisible())
            return {};
        bool splittable = false;
        for (const auto &element : band.elements())
            splittable =
                splittable || (element->kind() == ElementKind::SubReport && element->isVisible());
        return container(band, band.height(), originX, splittable);
    }

    void accumulate(const std::vector<Sum *> &sums)
    {
        for (Sum *sum : sums) {
            const QVariant value = fieldValue(*sum, sum->pipeline(), sum->fieldName());
            if (!value.isNull())
                sum->accumulate(value.toDouble());
        }
    }

    // A child report, all of it, as one strip.
    Block report(Report &child, double originX)
    {
        Report *parent = owner;
        owner = &child;
        struct Restore
        {
            Layout *layout;
            Report *parent;
            ~Restore() { layout->owner = parent; }
        } restore{this, parent};

        if (child.beforePrint)
            child.beforePrint();
        const std::vector<Sum *> sums = sumsOf(child);
        for (Sum *sum : sums)
            sum->reset();
        Block out;
        double y = 0;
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
                for (pipeline->first(); !pipeline->eof(); pipeline->next())
                    add(band(*detail, originX, onRow));
            } else {
                add(band(*detail, originX, onRow));
            }
        }
        if (Band *summary = child.band(BandKind::Summary))
            add(band(*summary, originX));
        out.height = y;
        return out;
    }

private:
    struct Result
    {
        int state = 0; // 0 not done, 1 in progress, 2 done
        double top = 0;
        double bottom = 0;
        bool deferred = false;
        Block block;
    };

    Block container(const ElementContainer &box, double designHeight, double originX,
                    bool splittable)
    {
        const auto &elements = box.elements();
        std::vector<Result> results(elements.size());
        std::unordered_map<const Element *, size_t> index;
        for (size_t i = 0; i < elements.size(); ++i)
            index.emplace(elements[i].get(), i);

        std::function<void(size_t)> resolve = [&](size_t i) {
            Result &r = results[i];
            if (r.state == 2)
                return;
            Element &element = *elements[i];
            if (r.state == 1)
                throw ReportError(elementError(element, QStringLiteral("deslocamento circular")));
            r.state = 1;
            double top = element.top();
            bool shifted = false;
            for (Element *anchor : element.shiftRelativeTo()) {
                auto it = index.find(anchor);
                if (it == index.end())
                    throw ReportError(elementError(
                        element, QStringLiteral(
                                     "desloca-se em relação a \"%1\", que não está na mesma banda")
                                     .arg(anchor->name())));
                resolve(it->second);
                const double below = results[it->second].bottom +
                                     (element.top() - (anchor->top() + anchor->height()));
                top = shifted ? std::max(top, below) : below;
                shifted = true;
            }
            r.top = top;
            if (!element.isVisible()) {
                r.bottom = top;
            } else if (element.stretchWithParent()) {
                r.bottom = top + element.height();
                r.deferred = true;
            } else {
                r.block = layoutElement(element, originX, top, element.height());
                r.bottom = r.block.height;
            }
            r.state = 2;
        };
        for (size_t i = 0; i < elements.size(); ++i)
            resolve(i);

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
            for (Result &r : results)
                out.append(std::move(r.block), 0);
            std::stable_sort(
                out.fragments.begin(), out.fragments.end(),
                [](const Fragment &a, const Fragment &b) { return a.y < b.y - kEpsilon; });
        } else {
            Fragment merged;
            merged.height = finalHeight;
            for (Result &r : results)
                mergeInto(merged, std::move(r.block));
            out.fragments.push_back(std::move(merged));
        }
        return out;
    }

    static void mergeInto(Fragment &target, Block &&block)
    {
        for (Fragment &fragment : block.fragments) {
            const size_t base = target.items.size();
            for (auto &[index, text] : fragment.pageTexts)
                target.pageTexts.emplace_back(base + index, text);
            std::move(fragment.items.begin(), fragment.items.end(),
                      std::back_inserter(target.items));
        }
    }

    static Block single(Fragment fragment)
    {
        Block block;
        block.height = fragment.y + fragment.height;
        block.fragments.push_back(std::move(fragment));
        return block;
    }

    // Lays out one element at @p top; the block's height is the element's bottom edge.
    Block layoutElement(Element &element, double originX, double top, double height)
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
            Fragment f{top, height, {}, {}, {}};
            Primitive p;
            p.kind = Primitive::Kind::Rect;
            p.element = element.name();
            p.rect = box;
            p.color = shape.penColor();
            p.penWidth = shape.penWidth();
            p.fill = shape.brushColor();
            p.radius = shape.shapeType() == ShapeType::RoundedRectangle ? shape.cornerRadius() : 0;
            f.items.push_back(std::move(p));
            return single(std::move(f));
        }
        case ElementKind::Line: {
            const auto &line = static_cast<const Line &>(element);
            Fragment f{top, height, {}, {}, {}};
            Primitive p;
            p.kind = Primitive::Kind::Line;
            p.element = element.name();
            p.rect = box;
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
            Block block = report(sub.report(), originX + element.left());
            Block out;
            const double childHeight = block.height;
            if (sub.keepTogether() && !block.fragments.empty())
                block.fragments.front().keepHeights.push_back(childHeight);
            out.append(std::move(block), top);
            out.height = top + childHeight;
            return out;
        }
        }
        return {};
    }

    Block region(Region &region, double originX, double top, double height)
    {
        Block inner = container(region, height, originX + region.left(), false);
        const double finalHeight = region.stretch() ? inner.height : height;
        Fragment f{top, finalHeight, {}, {}, {}};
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
        for (auto &[index, text] : content.pageTexts)
            f.pageTexts.emplace_back(f.items.size() + index, text);
        std::move(content.items.begin(), content.items.end(), std::back_inserter(f.items));
        f.keepHeights = std::move(content.keepHeights);
        Block out = single(std::move(f));
        return out;
    }

    QVariant fieldValue(const Element &element, Pipeline *pipeline, const QString &field)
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

    Block text(TextElement &element, QRectF box)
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
            const QStringList lines = measure.breakLines(content, font, box.width());
            content = lines.join(u'\n');
            box.setHeight(std::max(box.height(), lines.size() * measure.lineHeight(font)));
        }

        Fragment f{box.top(), box.height(), {}, {}, {}};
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
        p.flags = int(alignment & Qt::AlignVertical_Mask ? alignment : (alignment | Qt::AlignTop));
        if (!pageText.isEmpty())
            f.pageTexts.emplace_back(f.items.size(), pageText);
        f.items.push_back(std::move(p));
        return single(std::move(f));
    }

    Block image(const Image &element, const QRectF &box)
    {
        const QImage picture = element.image();
        if (picture.isNull() || box.isEmpty())
            return single(Fragment{box.top(), box.height(), {}, {}, {}});
        QSizeF size;
        if (element.stretch()) {
            size = box.size();
            if (element.keepAspectRatio()) {
                QSizeF natural(picture.width(), picture.height());
                natural.scale(box.size(), Qt::KeepAspectRatio);
                size = natural;
            }
        } else {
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
            const double sx = picture.width() / target.width();
            const double sy = picture.height() / target.height();
            drawn = picture.copy(QRectF((visible.left() - target.left()) * sx,
                                        (visible.top() - target.top()) * sy, visible.width() * sx,
                                        visible.height() * sy)
                                     .toRect());
            target = visible;
        }
        Fragment f{box.top(), box.height(), {}, {}, {}};
        Primitive p;
        p.kind = Primitive::Kind::Image;
        p.element = element.name();
        p.rect = target;
        p.image = drawn;
        f.items.push_back(std::move(p));
        return single(std::move(f));
    }
};

} // namespace

struct Generator::Private
{
    enum class Phase { Start, Details, Summary, Done };

    Report *report = nullptr;
    Layout layout;
    Phase phase = Phase::Start;
    std::deque<Page> ready;
    Page current;
    bool pageOpen = false;
    int pageNumber = 0;
    int handedOut = 0;
    double cursor = 0;
    double bodyTop = 0;
    double bodyBottom = 0;
    int detailsOnPage = 0;
    std::vector<Sum *> sums;

    void step();
    void startPage();
    void finishPage();
    void newPage()
    {
        finishPage();
        startPage();
    }
    void place(Block &&block);
    void put(Fragment &fragment, double base);
};

void Generator::Private::put(Fragment &fragment, double base)
{
    for (auto &[index, text] : fragment.pageTexts)
        fragment.items[index].text = text.arg(pageNumber);
    for (Primitive &item : fragment.items) {
        item.rect.translate(0, base);
        item.line.translate(0, base);
        current.items.push_back(std::move(item));
    }
}

void Generator::Private::place(Block &&block)
{
    // The block's fragments come in order of their top. Those of the current page are held
    // back until the page is cut, so that a cut can still move up to the start of a
    // keep-together block that began on this page (e.g. a sub-report beside a taller one).
    std::vector<Fragment> &fragments = block.fragments;
    double base = cursor; // page position of the block's y = 0
    double bottom = cursor;
    size_t pageFirst = 0; // first fragment on the current page
    auto putUpTo = [&](size_t end) {
        for (size_t k = pageFirst; k < end; ++k) {
            put(fragments[k], base);
            bottom = std::max(bottom, base + fragments[k].y + fragments[k].height);
        }
    };
    size_t i = 0;
    while (i < fragments.size()) {
        const Fragment &fragment = fragments[i];
        const double bodyHeight = bodyBottom - bodyTop;
        const double y = base + fragment.y;
        bool breakHere = false;
        if (y > bodyTop + kEpsilon) {
            for (double keep : fragment.keepHeights) {
                if (keep <= bodyHeight + kEpsilon && y + keep > bodyBottom + kEpsilon)
                    breakHere = true;
            }
            if (y + fragment.height > bodyBottom + kEpsilon)
                breakHere = true;
        }
        if (!breakHere) {
            ++i;
            continue;
        }
        // Cut above this fragment, or higher: a keep-together block that fits on a page,
        // started below the top of this one and would be cut moves whole to the next.
        double cut = fragment.y;
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t j = pageFirst; j < i; ++j) {
                const double start = fragments[j].y;
                if (base + start <= bodyTop + kEpsilon || start >= cut - kEpsilon)
                    continue;
                for (double keep : fragments[j].keepHeights) {
                    if (keep <= bodyHeight + kEpsilon && start + keep > cut + kEpsilon) {
                        cut = start;
                        moved = true;
                    }
                }
            }
        }
        size_t next = pageFirst;
        while (next < i && fragments[next].y < cut - kEpsilon)
            ++next;
        putUpTo(next);
        newPage();
        base = bodyTop - cut;
        bottom = bodyTop;
        pageFirst = i = next;
    }
    putUpTo(fragments.size());
    cursor = std::max(bottom, base + block.height);
}

void Generator::Private::startPage()
{
    const PageSetup &setup = report->pageSetup();
    current = Page();
    current.number = ++pageNumber;
    current.size = setup.pageSize();
    pageOpen = true;
    detailsOnPage = 0;
    const QRectF printable = setup.printableRect();
    bodyTop = printable.top();
    bodyBottom = printable.bottom();
    if (Band *footer = report->band(BandKind::PageFooter); footer && footer->isVisible())
        bodyBottom -= footer->height();
    cursor = bodyTop;
    if (Band *header = report->band(BandKind::PageHeader)) {
        Block block = layout.band(*header, printable.left());
        for (Fragment &fragment : block.fragments)
            put(fragment, bodyTop);
        bodyTop += block.height;
        cursor = bodyTop;
    }
}

void Generator::Private::finishPage()
{
    if (!pageOpen)
        return;
    const QRectF printable = report->pageSetup().printableRect();
    if (Band *footer = report->band(BandKind::PageFooter)) {
        Block block = layout.band(*footer, printable.left());
        const double top = printable.bottom() - footer->height();
        for (Fragment &fragment : block.fragments)
            put(fragment, top);
    }
    ready.push_back(std::move(current));
    current = Page();
    pageOpen = false;
}

void Generator::Private::step()
{
    const double left = report->pageSetup().printableRect().left();
    Pipeline *pipeline = report->pipeline();
    switch (phase) {
    case Phase::Start: {
        layout = Layout();
        layout.owner = report;
        layout.locale = report->locale();
        layout.printStart = QDateTime::currentDateTime();
        if (report->beforePrint)
            report->beforePrint();
        sums = sumsOf(*report);
        for (Sum *sum : sums)
            sum->reset();
        if (pipeline)
            pipeline->first();
        startPage();
        if (Band *title = report->band(BandKind::Title))
            place(layout.band(*title, left));
        phase = Phase::Details;
        break;
    }
    case Phase::Details: {
        Band *detail = report->band(BandKind::Detail);
        if (!detail || (pipeline && pipeline->eof())) {
            phase = Phase::Summary;
            break;
        }
        if (detail->maxPerPage() > 0 && detailsOnPage >= detail->maxPerPage())
            newPage();
        place(layout.band(*detail, left, [this] { layout.accumulate(sums); }));
        ++detailsOnPage;
        if (pipeline)
            pipeline->next();
        else
            phase = Phase::Summary;
        break;
    }
    case Phase::Summary:
        if (Band *summary = report->band(BandKind::Summary))
            place(layout.band(*summary, left));
        finishPage();
        phase = Phase::Done;
        break;
    case Phase::Done:
        break;
    }
}

Generator::Generator(Report &report) : d(std::make_unique<Private>())
{
    d->report = &report;
}

Generator::~Generator() = default;

void Generator::restart()
{
    Report *report = d->report;
    d = std::make_unique<Private>();
    d->report = report;
}

std::optional<Page> Generator::nextPage()
{
    // Before anything of the page is made: a cancel here leaves the generator as it was.
    if (d->report->progress && !isFinished())
        d->report->progress(QStringLiteral("Gerando a página %1...").arg(d->handedOut + 1));
    while (d->ready.empty() && d->phase != Private::Phase::Done)
        d->step();
    if (d->ready.empty())
        return std::nullopt;
    Page page = std::move(d->ready.front());
    d->ready.pop_front();
    ++d->handedOut;
    return page;
}

bool Generator::isFinished() const
{
    return d->ready.empty() && d->phase == Private::Phase::Done;
}

int Generator::pagesDone() const
{
    return d->handedOut;
}

} // namespace engine
