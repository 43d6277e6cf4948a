// Page breaking on its own: rows of given heights and keep rules, a page body of a given
// height, and the page each row lands on.
#include "engine/paginator.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace engine;

namespace {

// The rules come last and have defaults, so {50} in a case is a plain row and {10, false, 3}
// starts a run of three.
struct Row
{
    double height;
    bool keepWithNext = false;
    int keepRun = 0; ///< rows (this one first) that are kept together
};
using Rows = std::vector<Row>;

constexpr double kTop = 20; // page header above the body
constexpr double kEpsilon = 1e-9;

// Rows of one strip, stacked from its top.
Strip stripOf(const Rows &rows, int perPageLimit)
{
    Strip strip;
    strip.perPageLimit = perPageLimit;
    for (size_t i = 0; i < rows.size(); ++i) {
        PageBlock block;
        // Taken before this row's height is added below, so y is the sum of the rows above it:
        // rows 45, 45, 5 get y 0, 45, 90.
        block.y = strip.height;
        block.height = rows[i].height;
        block.keepWithNext = rows[i].keepWithNext;
        if (rows[i].keepRun > 0) {
            double run = 0;
            // The run is measured in height, not rows, and stops at the strip's end if keepRun
            // reaches past it. {10, false, 3} with two rows of 10 after it gives 30.
            for (size_t k = i; k < i + size_t(rows[i].keepRun) && k < rows.size(); ++k)
                run += rows[k].height;
            block.keepHeights.push_back(run);
        }
        strip.blocks.push_back(block);
        strip.height += rows[i].height;
    }
    return strip;
}

// Records the page and the top of each row placed.
struct PageRecord : PageSink
{
    explicit PageRecord(PageBody body) : body(body) {}
    void put(std::size_t index, double base) override
    {
        pages.push_back(page);
        // The block's y counts from the strip's top, so adding base gives the position on the
        // page, which expectPages checks against the body.
        tops.push_back(base + strip->blocks[index].y);
    }
    PageBody newPage() override
    {
        ++page;
        return body;
    }
    PageBody body;
    // Must point at the strip being placed before place() runs, since put() gets only an index.
    const Strip *strip = nullptr;
    // Starts at 1 because expectPages opens the first page with startPage(), which does not go
    // through newPage().
    int page = 1;
    std::vector<int> pages;
    std::vector<double> tops;
};

struct Case
{
    const char *name;
    double bodyHeight;
    std::vector<Rows> strips;       ///< placed one after the other
    std::vector<int> expectedPages; ///< of every row, strip after strip
    int perPageLimit = -1;
};

void expectPages(const Case &c)
{
    SCOPED_TRACE(c.name);
    const PageBody body{kTop, kTop + c.bodyHeight};
    // One paginator and one record serve all strips of the case, so the position on the page and
    // the page number carry over from strip to strip.
    Paginator paginator;
    paginator.startPage(body);
    PageRecord record(body);
    std::vector<double> heights;
    for (const Rows &rows : c.strips) {
        const Strip strip = stripOf(rows, c.perPageLimit);
        record.strip = &strip;
        paginator.place(strip, record);
        for (const Row &row : rows)
            heights.push_back(row.height);
    }
    EXPECT_EQ(record.pages, c.expectedPages);
    // Fatal, because the loop below indexes by row; put() fills pages and tops together, so this
    // guards both.
    ASSERT_EQ(record.tops.size(), heights.size());
    for (size_t i = 0; i < heights.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_GE(record.tops[i], body.top - kEpsilon);
        // A row taller than the body cannot end inside it, so only its top is checked.
        if (heights[i] <= c.bodyHeight) {
            EXPECT_LE(record.tops[i] + heights[i], body.bottom + kEpsilon);
        }
        // A row that starts a page starts at the top of its body.
        if (i > 0 && record.pages[i] != record.pages[i - 1]) {
            EXPECT_NEAR(record.tops[i], body.top, kEpsilon);
        }
    }
}

const Row kHeading{5, true};

TEST(Paginator, RowsFlowOntoNewPages)
{
    const Case cases[] = {
        {"three rows a page", 100, {Rows(7, Row{30})}, {1, 1, 1, 2, 2, 2, 3}},
        {"a row that ends at the body's bottom stays", 100, {{{50}, {50}, {10}}}, {1, 1, 2}},
        {"a row taller than a page gets a page of its own", 100, {{{10}, {150}, {10}}}, {1, 2, 3}},
        {"strips continue below each other", 100, {{{60}}, {{30}}, {{30}}}, {1, 1, 2}},
    };
    for (const Case &c : cases)
        expectPages(c);
}

TEST(Paginator, AKeepWithNextRowGoesToTheNextPageWithTheRowAfterIt)
{
    // With a body of 100, the first heading moves because 45 + 45 + 5 + 10 = 105, though it would
    // fit alone at 95. In the third case the sum is exactly 100 and it stays. Before the row of
    // 150 a move would gain nothing, as the heading already tops its page.
    const Case cases[] = {
        {"a heading at the foot of the page goes with its first row",
         100,
         {{{45}, {45}, kHeading, {10}, {10}}},
         {1, 1, 2, 2, 2}},
        {"without the rule the heading is left alone at the foot",
         100,
         {{{45}, {45}, {5}, {10}, {10}}},
         {1, 1, 1, 2, 2}},
        {"a heading whose first row fits stays",
         100,
         {{{45}, {40}, kHeading, {10}, {10}}},
         {1, 1, 1, 1, 2}},
        {"two headings in a row both go with the first row",
         100,
         {{{80}, kHeading, kHeading, {20}}},
         {1, 2, 2, 2}},
        {"a heading at the top of a page stays there", 100, {{kHeading, {150}}}, {1, 2}},
        {"a heading in a strip that starts near the foot",
         100,
         {{{92}}, {kHeading, {10}}},
         {1, 2, 2}},
        {"a heading last in its strip is not held for the next strip",
         100,
         {{{90}, kHeading}, {{10}}},
         {1, 1, 2}},
    };
    for (const Case &c : cases)
        expectPages(c);
}

TEST(Paginator, AKeepTogetherRunMovesWholeWhenItFitsOnAPage)
{
    // The runs of 30 end at 100 after the row of 70 but at 105 after 75. The run of twelve is 120
    // high, so it fills page 1 after the row of 50 with five rows and leaves seven. In the last
    // case 60 + 5 + 40 = 105 moves the heading too.
    const Case cases[] = {
        {"a run that fits where it starts stays",
         100,
         {{{70}, {10, false, 3}, {10}, {10}}},
         {1, 1, 1, 1}},
        {"a run that would be cut moves whole",
         100,
         {{{75}, {10, false, 3}, {10}, {10}}},
         {1, 2, 2, 2}},
        {"a run taller than a page is cut anyway",
         100,
         {{{50},
           {10, false, 12},
           {10},
           {10},
           {10},
           {10},
           {10},
           {10},
           {10},
           {10},
           {10},
           {10},
           {10}}},
         {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}},
        {"the heading above a run that moves goes with it",
         100,
         {{{60}, kHeading, {10, false, 4}, {10}, {10}, {10}}},
         {1, 2, 2, 2, 2, 2}},
    };
    for (const Case &c : cases)
        expectPages(c);
}

TEST(Paginator, CountedStripsStartANewPageAtTheirLimit)
{
    // Seven strips of one row each, 70 high in all, would fit on one page, so only the limit
    // breaks them.
    Case limited{"three a page", 100, std::vector<Rows>(7, Rows{{10}}), {1, 1, 1, 2, 2, 2, 3}, 3};
    expectPages(limited);
    // A strip that runs onto a new page is the first one counted there.
    Case split{"a split strip counts on its last page",
               100,
               {{{90}}, {{10}, {10}}, {{10}}, {{10}}, {{10}}},
               {1, 1, 2, 2, 2, 3},
               3};
    expectPages(split);
}

} // namespace
