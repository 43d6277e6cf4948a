/*
 * Produces a report's pages on demand. Each step runs one phase, or one detail row, laying a band
 * out as a strip that the paginator cuts up. While cutting, the paginator calls back to put
 * fragments on the current page or to open a new one. Finished pages wait in a queue until they
 * are handed out, since a step may complete none or several.
 */
#include "engine/generator.h"

#include "engine/band.h"
#include "engine/bandlayout.h"
#include "engine/paginator.h"
#include "engine/pipeline.h"
#include "engine/report.h"
#include "engine/textelement.h"

#include <QDateTime>
#include <algorithm>
#include <deque>

namespace engine {

struct Generator::Private : PageSink
{
    enum class Phase { Start, Details, Summary, Done };

    Report *report = nullptr;
    BandLayout layout;
    Paginator paginator;
    Phase phase = Phase::Start;
    std::deque<Page> ready;
    Page current;
    bool pageOpen = false;
    int pageNumber = 0;
    int handedOut = 0;
    // Highest item count of any finished page, used to reserve room for the next.
    size_t itemsPerPage = 0;
    std::vector<Sum *> sums;
    Block placing; ///< the block being cut into pages; its fragments hold the items

    void step();
    PageBody startPage();
    void finishPage();
    void place(Block &&block, int perPageLimit = -1);
    void putFragment(Fragment &fragment, double base);

    void put(std::size_t index, double base) override
    {
        putFragment(placing.fragments[index], base);
    }
    PageBody newPage() override
    {
        finishPage();
        return startPage();
    }
};

// Turns strip coordinates into page coordinates: with a base of 40, an item at y = 5 lands at 45.
// The items are moved out, so a fragment can be put only once, and page numbers must be filled in
// before that.
void Generator::Private::putFragment(Fragment &fragment, double base)
{
    for (auto &[index, text] : fragment.pageTexts)
        fragment.items[index].text = text.arg(pageNumber);
    for (Primitive &item : fragment.items) {
        item.rect.translate(0, base);
        item.line.translate(0, base);
        current.items.push_back(std::move(item));
    }
}

void Generator::Private::place(Block &&block, int perPageLimit)
{
    // The paginator knows fragments only by index, so the block has to stay here until the cut is
    // over. Headers and footers go straight to putFragment; sending them through here would
    // overwrite the block in the middle of a cut.
    placing = std::move(block);
    const Strip strip = placing.takeStrip(perPageLimit);
    paginator.place(strip, *this);
    placing = Block();
}

PageBody Generator::Private::startPage()
{
    const PageSetup &setup = report->pageSetup();
    current = Page();
    current.items.reserve(itemsPerPage); // as many as the fullest page so far
    current.number = ++pageNumber;
    current.size = setup.pageSize();
    pageOpen = true;
    const QRectF printable = setup.printableRect();
    // Room for a visible footer is taken off now, though it is drawn when the page closes: a
    // bottom of 287 with a 10 mm footer leaves the body ending at 277.
    PageBody body{printable.top(), printable.bottom()};
    if (Band *footer = report->band(BandKind::PageFooter); footer && footer->isVisible())
        body.bottom -= footer->height();
    if (Band *header = report->band(BandKind::PageHeader)) {
        Block block = layout.band(*header, printable.left());
        for (Fragment &fragment : block.fragments)
            putFragment(fragment, body.top);
        body.top += block.height;
    }
    return body;
}

void Generator::Private::finishPage()
{
    // With no page open there is nothing to queue.
    if (!pageOpen)
        return;
    const QRectF printable = report->pageSetup().printableRect();
    // Runs before the next startPage advances pageNumber, so the footer carries this page's
    // number.
    if (Band *footer = report->band(BandKind::PageFooter)) {
        Block block = layout.band(*footer, printable.left());
        const double top = printable.bottom() - footer->height();
        for (Fragment &fragment : block.fragments)
            putFragment(fragment, top);
    }
    itemsPerPage = std::max(itemsPerPage, current.items.size());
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
        layout = BandLayout();
        layout.owner = report;
        layout.locale = report->locale();
        layout.printStart = QDateTime::currentDateTime();
        // Runs before the sums are collected and the first page is laid out, so changes it makes
        // to the report are seen by both.
        if (report->beforePrint)
            report->beforePrint();
        sums = sumsOf(*report);
        for (Sum *sum : sums)
            sum->reset();
        // Goes to the first row before the page header and title are laid out, as their fields may
        // read it.
        if (pipeline)
            pipeline->first();
        paginator.startPage(startPage());
        if (Band *title = report->band(BandKind::Title))
            place(layout.band(*title, left));
        phase = Phase::Details;
        break;
    }
    case Phase::Details: {
        Band *detail = report->band(BandKind::Detail);
        // An empty pipeline goes straight to the summary, without printing a detail band.
        if (!detail || (pipeline && pipeline->eof())) {
            phase = Phase::Summary;
            break;
        }
        // A page that is full ends before the band's events run for the next one.
        paginator.breakIfFull(detail->maxPerPage(), *this);
        place(layout.band(*detail, left, [this] { layout.accumulate(sums); }),
              detail->maxPerPage());
        // The row advances only after its band is placed. Without a pipeline the detail band
        // prints once.
        if (pipeline)
            pipeline->next();
        else
            phase = Phase::Summary;
        break;
    }
    case Phase::Summary:
        if (Band *summary = report->band(BandKind::Summary))
            place(layout.band(*summary, left));
        // The last page is closed here, even when there is no summary band.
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
    // Drops queued pages and all progress; the Start phase then resets the sums and rewinds the
    // pipeline.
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
    // Generation can be done while finished pages still wait in the queue, so both are checked.
    return d->ready.empty() && d->phase == Private::Phase::Done;
}

int Generator::pagesDone() const
{
    return d->handedOut;
}

} // namespace engine
