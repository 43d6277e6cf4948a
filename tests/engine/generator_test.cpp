/*
 * Builds small reports in memory, generates their pages and checks where each printed item lands,
 * in millimetres from the page corner. Reports are set up first (rows, visibility, handlers,
 * anchors), then generateAll turns them into pages whose primitives are looked up by element name.
 * Expected positions are sums of margins, band heights and row heights, so changing a height in a
 * report means redoing the arithmetic in its tests. The last test asks a PageCache for pages one
 * at a time instead of generating them together.
 */
#include "testreports.h"

#include <gtest/gtest.h>
#include <set>

using namespace engine;

namespace {

// Collects the text primitives of one element in the order they stand on the page, leaving out
// other kinds of primitive with the same element name. The pointers refer into page.items, so the
// page must outlive the result and must not be changed while it is in use.
std::vector<const Primitive *> textsOf(const Page &page, const QString &element)
{
    std::vector<const Primitive *> found;
    for (const Primitive &item : page.items) {
        if (item.element == element && item.kind == Primitive::Kind::Text)
            found.push_back(&item);
    }
    return found;
}

TEST(Generator, MasterDetailRowsArePlacedInMillimetresAndStretchWithWrappedText)
{
    OrdersReport r;
    r.addOrder(1, 3, /*longProduct*/ true);
    const std::vector<Page> pages = generateAll(r.report);
    ASSERT_EQ(pages.size(), 1u);
    const Page &page = pages[0];
    EXPECT_DOUBLE_EQ(page.size.width(), 210);
    EXPECT_DOUBLE_EQ(page.size.height(), 297);

    const Primitive *title = firstOf(page, "lblTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rect, QRectF(10, 15, 190, 8));
    EXPECT_TRUE(title->font.bold());
    EXPECT_EQ(title->flags & Qt::AlignRight, Qt::AlignRight);

    const Primitive *name = firstOf(page, "txtName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, "Order 1");
    EXPECT_EQ(name->rect, QRectF(10, 30, 100, 6));

    const auto products = textsOf(page, "txtProduct");
    const auto frames = page.findElement("frmProduct");
    const auto weights = textsOf(page, "txtWeight");
    ASSERT_EQ(products.size(), 3u);
    ASSERT_EQ(frames.size(), 3u);
    // The long text wrapped onto several lines and the row (and its frame) grew with it.
    EXPECT_GE(products[0]->text.count('\n'), 1);
    EXPECT_GT(products[0]->rect.height(), 5);
    // The order's own 8 mm come before its first row: 30 + 8 = 38.
    EXPECT_DOUBLE_EQ(products[0]->rect.top(), 38);
    EXPECT_DOUBLE_EQ(frames[0]->rect.height(), products[0]->rect.height());
    // The second row starts where the grown first frame ends, so the stretch pushes later rows
    // down instead of overlapping them. The unwrapped rows keep their 5 mm.
    EXPECT_DOUBLE_EQ(products[1]->rect.top(), frames[0]->rect.bottom());
    EXPECT_DOUBLE_EQ(products[2]->rect.top(), products[1]->rect.top() + 5);
    EXPECT_DOUBLE_EQ(frames[1]->rect.height(), 5);
    // Sub-report elements sit at the sub-report's left plus their own.
    EXPECT_DOUBLE_EQ(products[0]->rect.left(), 20);
    EXPECT_EQ(weights[1]->text, "2.469,000");

    const Primitive *end = firstOf(page, "lblEnd");
    ASSERT_TRUE(end);
    // The end label follows the last 5 mm row directly, so the growth of the first row has moved
    // it too.
    EXPECT_DOUBLE_EQ(end->rect.top(), products[2]->rect.top() + 5);
    const Primitive *footer = firstOf(page, "varPage");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->text, "Página 1");
    // The footer has a fixed place at the foot of the page: its text is at 279 mm although the
    // content ends far higher.
    EXPECT_DOUBLE_EQ(footer->rect.top(), 277 + 2);
}

TEST(Generator, RowsFlowOntoNewPagesWithHeaderAndFooterOnEach)
{
    // Each order takes 8 + 30 * 5 = 158 mm, so four need 632 mm. A body of 247 mm (30 to 277)
    // holds that in three pages.
    OrdersReport r;
    for (int id = 1; id <= 4; ++id)
        r.addOrder(id, 30);
    const std::vector<Page> pages = generateAll(r.report);
    ASSERT_EQ(pages.size(), 3u);
    int rows = 0;
    for (const Page &page : pages) {
        SCOPED_TRACE(page.number);
        EXPECT_EQ(page.findText("Orders").size(), 1u);
        EXPECT_EQ(page.findText(QStringLiteral("Página %1").arg(page.number)).size(), 1u);
        // A start value larger than any position, so the first item found replaces it. Both names
        // and products are searched, because a page may continue with either one.
        double top = 1e9;
        for (const Primitive *name : textsOf(page, "txtName"))
            top = std::min(top, name->rect.top());
        for (const Primitive *item : textsOf(page, "txtProduct")) {
            // The small tolerance absorbs floating-point error from adding up many row heights.
            EXPECT_LE(item->rect.bottom(), OrdersReport::kBodyBottom + 1e-9);
            EXPECT_GE(item->rect.top(), OrdersReport::kBodyTop - 1e-9);
            top = std::min(top, item->rect.top());
            ++rows;
        }
        if (page.number > 1) { // the body continues right below the header
            EXPECT_DOUBLE_EQ(top, OrdersReport::kBodyTop);
        }
    }
    // 4 orders of 30 items: no row is lost or printed twice at a page break.
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(r.events.count("header"), 3);
    EXPECT_EQ(r.events.count("footer"), 3);
}

TEST(Generator, KeepTogetherMovesABlockThatFitsOnOnePageAndSplitsOneThatDoesNot)
{
    // Order 1 fills the first page down to 30 + 8 + 40 * 5 = 238 mm; order 2 needs
    // 8 + n * 5 mm, more than the 39 mm left.
    const struct
    {
        // Without keeping together, 8 + 6 * 5 = 38 mm of order 2 fits into the 39 mm left, so six
        // of its ten items stay on page 1 and four go to page 2. Kept together, its 58 mm move
        // whole.
        bool keepTogether;
        int secondOrderItems;
        int expectedPageOfSecondOrder;
        bool secondOrderSplit;
    } cases[] = {
        {false, 10, 1, true},
        {true, 10, 2, false},
        {true, 60, 1, true}, // 308 mm: taller than a page, so it is split anyway
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.keepTogether << " " << k.secondOrderItems);
        OrdersReport r;
        r.sub->setKeepTogether(k.keepTogether);
        r.addOrder(1, 40);
        r.addOrder(2, k.secondOrderItems);
        const std::vector<Page> pages = generateAll(r.report);
        // Zero means not found yet, which works because page numbers start at 1. Pages are visited
        // in order, so the first match is the page where order 2 begins.
        int firstPage = 0;
        std::set<int> pagesWithItems;
        for (const Page &page : pages) {
            for (const Primitive *item : textsOf(page, "txtProduct")) {
                // The prefix picks out the items of order 2; those of order 1 are on page 1 in all
                // cases and would hide the result.
                if (item->text.startsWith("P2-")) {
                    pagesWithItems.insert(page.number);
                    if (!firstPage)
                        firstPage = page.number;
                }
            }
        }
        EXPECT_EQ(firstPage, k.expectedPageOfSecondOrder);
        EXPECT_EQ(pagesWithItems.size() > 1, k.secondOrderSplit);
    }
}

// Pages on which the lowest opening heading has none of its rows below it.
std::vector<int> pagesEndingWithAHeading(const std::vector<Page> &pages)
{
    std::vector<int> found;
    for (const Page &page : pages) {
        const auto headings = textsOf(page, "name");
        // A page without a heading holds only rows continued from an earlier opening, so it cannot
        // end with a lone heading.
        if (headings.empty())
            continue;
        // Positions grow downwards, so the lowest heading is the one with the largest top. A row
        // below it can only be its own, since no other heading comes between them.
        double lowest = 0;
        for (const Primitive *heading : headings)
            lowest = std::max(lowest, heading->rect.top());
        bool rowBelow = false;
        for (const Primitive *cell : textsOf(page, "text0"))
            rowBelow = rowBelow || cell->rect.top() > lowest;
        if (!rowBelow)
            found.push_back(page.number);
    }
    return found;
}

TEST(Generator, AHeadingKeptWithNextIsNeverLastOnAPage)
{
    // 10,000 rows in openings of 50 under a 5 mm heading: without the rule the heading of
    // an opening that starts less than a row above the foot stays there alone.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        MasterDetailTable table(10000);
        table.report.findElement("name")->setKeepWithNext(keep);
        const std::vector<Page> pages = generateAll(table.report);
        const std::vector<int> orphans = pagesEndingWithAHeading(pages);
        if (keep) {
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(orphans.empty()) << "first: page " << orphans.front();
        } else {
            // The run without the rule is the control: it proves that this data does produce lone
            // headings, so the empty list of the other run means something. ASSERT stops here on
            // an empty list, because front() needs an element.
            ASSERT_FALSE(orphans.empty());
            EXPECT_EQ(orphans.front(), 35);
        }
        int rows = 0;
        for (const Page &page : pages)
            rows += int(textsOf(page, "text0").size());
        // Moving headings to the next page must not drop or repeat rows.
        EXPECT_EQ(rows, 10000);
        EXPECT_EQ(textsOf(pages.front(), "name").size(), 1u);
    }
}

TEST(Generator, MaxDetailsPerPageStartsANewPage)
{
    OrdersReport r;
    // Five orders of one item take 5 * 13 = 65 mm and would fit on one page, so the breaks come
    // from the limit alone: 2, 2 and 1 orders.
    r.report.band(BandKind::Detail)->setMaxPerPage(2);
    for (int id = 1; id <= 5; ++id)
        r.addOrder(id, 1);
    const std::vector<Page> pages = generateAll(r.report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(textsOf(pages[0], "txtName").size(), 2u);
    EXPECT_EQ(textsOf(pages[2], "txtName").size(), 1u);
    EXPECT_EQ(textsOf(pages[2], "txtName")[0]->text, "Order 5");
}

TEST(Generator, EventsFireOncePerBandPrinted)
{
    OrdersReport r;
    r.addOrder(1, 3);
    // An order without items still prints its detail band, so it counts for "detail" but adds
    // nothing to "item".
    r.addOrder(2, 0);
    r.addOrder(3, 50); // runs onto page 2
    const std::vector<Page> pages = generateAll(r.report);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(r.events.count("report"), 1);
    EXPECT_EQ(r.events.count("header"), 2);
    EXPECT_EQ(r.events.count("footer"), 2);
    // Order 3 continues on page 2, yet its detail event fires once; only header and footer repeat
    // with the page. The items add up to 3 + 0 + 50 = 53.
    EXPECT_EQ(r.events.count("detail"), 3);
    EXPECT_EQ(r.events.count("item"), 53);
    EXPECT_EQ(r.events.count("summary"), 1);
}

TEST(Generator, HandlersHideRecolourAndRecaptionElements)
{
    OrdersReport r;
    r.addOrder(1, 2);
    r.addOrder(2, 2);
    auto *name = static_cast<DataText *>(r.report.findElement("txtName"));
    auto *title = static_cast<Label *>(r.report.findElement("lblTitle"));
    auto *weight = r.report.findElement("txtWeight");
    Band *detail = r.report.band(BandKind::Detail);
    // The handler already installed is copied and called first, so the new one adds to it instead
    // of replacing its work.
    const auto previous = detail->beforePrint;
    detail->beforePrint = [&, previous] {
        previous();
        const bool second = r.orders.value("ID").toInt() == 2;
        // The same element objects serve all orders, so a change made for one row would carry over
        // to the next. That is why colour and visibility are set for both outcomes, not just for
        // order 2.
        name->setColor(second ? Qt::red : Qt::black);
        weight->setVisible(!second);
    };
    // Runs before the first band is printed, so the header already shows the new caption.
    r.report.beforePrint = [&] { title->setCaption("Pedidos"); };

    // The page is copied out of the temporary vector; the pointers that textsOf returns refer to
    // this copy and stay valid to the end of the test.
    const Page page = generateAll(r.report).at(0);
    EXPECT_EQ(page.findText("Pedidos").size(), 1u);
    const auto names = textsOf(page, "txtName");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->color, QColor(Qt::black));
    EXPECT_EQ(names[1]->color, QColor(Qt::red));
    EXPECT_EQ(textsOf(page, "txtWeight").size(), 2u); // only order 1's rows
}

// Summary with two side-by-side sub-reports of different length, their sums, and a
// region that prints below one of them however far it stretched.
struct SummaryReport
{
    SummaryReport()
    {
        // With equal margins the body starts at 10 mm from the top and left, the base of the sums
        // in the tests that use this report.
        report.pageSetup().margins = QMarginsF(10, 10, 10, 10);
        report.setLocale(QLocale(QLocale::C));
        for (int i = 1; i <= 3; ++i)
            left.addRow({QStringLiteral("L%1").arg(i), i});
        // Six rows of 10.5 sum to 63.00; the left table's 1 + 2 + 3 gives 6.00. The null row that
        // follows leaves the sum alone but still takes up a line, so the right table is seven rows
        // tall.
        for (int i = 1; i <= 6; ++i)
            right.addRow({QStringLiteral("R%1").arg(i), 10.5});
        right.addRow({QStringLiteral("R7"), QVariant()}); // a null counts as zero

        Band &summary = report.addBand(BandKind::Summary, 40);
        subLeft = addTable(summary, "subLeft", &left, 0);
        subRight = addTable(summary, "subRight", &right, 100);
        region = summary.add<Region>("rgnSignatures");
        // The region is designed 10 mm into the band. Its line and caption are placed relative to
        // it, at 8 and 9 mm, so they must move along when it shifts.
        region->setGeometry(0, 10, 190, 12);
        region->setBorder(false);
        auto *line = region->add<Line>("lnSignature");
        line->setGeometry(10, 8, 50, 1);
        auto *caption = region->add<Label>("lblSignature");
        caption->setGeometry(10, 9, 50, 3);
        caption->setCaption("Signature");
    }

    // Adds a sub-report with a 6 mm title, a 4 mm line per row and a 5 mm total, so n rows print
    // 11 + 4 * n mm whatever its designed height of 5 mm. The element names are built from the
    // given name, which is how the tests tell the two tables apart on a page.
    SubReport *addTable(Band &band, const QString &name, MemoryPipeline *pipeline, double left)
    {
        auto *sub = band.add<SubReport>(name);
        sub->setGeometry(left, 2, 90, 5); // designed bottom at 7 mm: the region keeps 3 mm below it
        sub->report().setPipeline(pipeline);
        Band &title = sub->report().addBand(BandKind::Title, 6);
        auto *heading = title.add<Label>(name + "Title");
        heading->setGeometry(0, 0, 90, 6);
        heading->setCaption(name);
        Band &detail = sub->report().addBand(BandKind::Detail, 4);
        auto *text = detail.add<DataText>(name + "Text");
        text->setGeometry(0, 0, 60, 4);
        text->setFieldName("TEXT");
        Band &total = sub->report().addBand(BandKind::Summary, 5);
        auto *sum = total.add<Sum>(name + "Sum");
        sum->setGeometry(60, 0, 30, 5);
        sum->setFieldName("QTY");
        sum->setDisplayFormat("#,0.00");
        return sub;
    }

    // The sub-reports are given pointers to these pipelines. Declared before the report, they are
    // destroyed after it, so those pointers do not dangle while the report is torn down.
    MemoryPipeline left{"left", {"TEXT", "QTY"}};
    MemoryPipeline right{"right", {"TEXT", "QTY"}};
    Report report;
    SubReport *subLeft;
    SubReport *subRight;
    Region *region;
};

TEST(Generator, SummarySubReportsSumTheirRowsAndARegionShiftsBelowTheChosenOne)
{
    const struct
    {
        const char *name;
        QStringList anchors;
        // For the left table: 10 + 2 to its top, 6 for the title, three rows of 4, 5 for the
        // total, then the designed gap of 3, which gives 38. The right table ends at 51 mm, but it
        // has no say unless it is named as an anchor.
        double expectedRegionTop; // summary starts at 10 mm, sub-reports 2 mm into it
    } cases[] = {
        {"left", {"subLeft"}, 12 + 6 + 3 * 4 + 5 + 3},   // 38
        {"right", {"subRight"}, 12 + 6 + 7 * 4 + 5 + 3}, // 54
        // Below both: the longer table decides, whichever is named first.
        {"left and right", {"subLeft", "subRight"}, 54},
        {"right and left", {"subRight", "subLeft"}, 54},
        {"none", {}, 20}, // not shifted: designed 10 mm into the band
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        SummaryReport s;
        std::vector<Element *> anchors;
        // Each case builds a new report, so anchors are kept as names in the table and looked up
        // in the report at hand.
        for (const QString &anchor : k.anchors)
            anchors.push_back(s.report.findElement(anchor));
        s.region->setShiftRelativeTo(anchors);
        const std::vector<Page> pages = generateAll(s.report);
        ASSERT_EQ(pages.size(), 1u);
        const Page &page = pages[0];
        const Primitive *line = firstOf(page, "lnSignature");
        ASSERT_TRUE(line);
        // The line lies 8 mm into the region: at 46 mm for the left anchor, and at 28 mm when
        // nothing shifts it.
        EXPECT_NEAR(line->line.y1(), k.expectedRegionTop + 8, 1e-9);
        EXPECT_NEAR(firstOf(page, "lblSignature")->rect.top(), k.expectedRegionTop + 9, 1e-9);
        EXPECT_EQ(firstOf(page, "subLeftSum")->text, "6.00");
        EXPECT_EQ(firstOf(page, "subRightSum")->text, "63.00");
        // Left margin 10 plus the sub-report's 100; the text itself starts at 0.
        EXPECT_DOUBLE_EQ(firstOf(page, "subRightText")->rect.left(), 110);
    }
}

TEST(Generator, AKeptSummarySubReportNearThePageBottomMovesWholeToTheNextPage)
{
    // A title band pushes the summary down the page (body 10 to 287 mm). subLeft sits 2 mm
    // into the summary and is 6 + 3 * 4 + 5 = 23 mm tall; subRight is 39 mm tall.
    const struct
    {
        const char *name;
        double summaryTop;
        double rightTop; // < 0: subRight hidden
        bool keepTogether;
        std::set<int> leftTitlePages;
        std::set<int> leftRowPages;
    } cases[] = {
        // Heading at 274-280 mm, rows from 280 mm: only one row would fit under it.
        {"alone, kept", 272, -1, true, {2}, {2}},
        {"alone, not kept", 272, -1, false, {1}, {1, 2}},
        // subLeft (257-280 mm) fits, subRight starting lower (263 mm) does not: the page
        // is cut above subLeft rather than between its heading and its rows.
        {"beside a taller one", 255, 8, true, {2}, {2}},
        {"both fit", 200, 8, true, {1}, {1}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        SummaryReport s;
        // The body starts at 10 mm, so a title of this height puts the summary exactly at
        // summaryTop. The band is added after the summary but prints before it.
        s.report.addBand(BandKind::Title, k.summaryTop - 10);
        s.subLeft->setKeepTogether(k.keepTogether);
        s.subRight->setKeepTogether(k.keepTogether);
        if (k.rightTop < 0)
            s.subRight->setVisible(false);
        else
            s.subRight->setGeometry(100, k.rightTop, 90, 5);
        const std::vector<Page> pages = generateAll(s.report);
        std::set<int> titlePages, rowPages, rightPages;
        for (const Page &page : pages) {
            if (!textsOf(page, "subLeftTitle").empty())
                titlePages.insert(page.number);
            // The total counts as a row here, so a total left alone on another page also shows up
            // as a split.
            if (!textsOf(page, "subLeftText").empty() || !textsOf(page, "subLeftSum").empty())
                rowPages.insert(page.number);
            if (!textsOf(page, "subRightText").empty() || !textsOf(page, "subRightTitle").empty())
                rightPages.insert(page.number);
        }
        EXPECT_EQ(titlePages, k.leftTitlePages);
        EXPECT_EQ(rowPages, k.leftRowPages);
        // A hidden subRight prints on no page, and one that is not kept may be split, so the check
        // applies to neither.
        if (k.rightTop >= 0 && k.keepTogether) {
            EXPECT_EQ(rightPages.size(), 1u); // the taller one is not split either
        }
    }
}

TEST(Generator, ShiftCycleIsReported)
{
    SummaryReport s;
    // Each of the two must lie below the other, so no order of placing them exists. The error may
    // name either one, depending on where the cycle is noticed.
    s.region->setShiftRelativeTo(s.subLeft);
    s.subLeft->setShiftRelativeTo(s.region);
    try {
        generateAll(s.report);
        FAIL() << "no error";
    } catch (const ReportError &error) {
        EXPECT_TRUE(error.message().contains("rgnSignatures") ||
                    error.message().contains("subLeft"));
    }
}

TEST(Generator, AFieldThePipelineLacksFailsNamingElementAndField)
{
    OrdersReport r;
    r.addOrder(1, 2);
    // Setting an unknown field name is accepted here; the error is expected only when the report
    // is generated, so this line stays outside the try block.
    static_cast<DataText *>(r.report.findElement("txtWeight"))->setFieldName("PESO");
    try {
        generateAll(r.report);
        FAIL() << "no error";
    } catch (const ReportError &error) {
        EXPECT_TRUE(error.message().contains("txtWeight")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("PESO")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("items")) << error.message().toStdString();
    }
}

TEST(Generator, ImagesFitTheirBoxAndUndecodableOnesPrintNothing)
{
    Report report;
    report.pageSetup().margins = QMarginsF(10, 10, 10, 10);
    Band &band = report.addBand(BandKind::Detail, 20);
    // Twice as wide as high, so fitting and filling a square box give different results.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    auto *fitted = band.add<Image>("imgFitted");
    fitted->setGeometry(0, 0, 40, 40);
    fitted->setImage(wide);
    fitted->setStretch(true);
    fitted->setKeepAspectRatio(true);
    fitted->setCenter(true);
    auto *filled = band.add<Image>("imgFilled");
    filled->setGeometry(50, 0, 40, 40);
    filled->setImage(wide);
    filled->setStretch(true);
    filled->setKeepAspectRatio(false);
    auto *broken = band.add<Image>("imgBroken");
    broken->setGeometry(100, 0, 40, 40);
    // Failed loading is reported by the return value, and the element stays in the report.
    // Generation must pass over it and still print the label added after it.
    EXPECT_FALSE(broken->loadData(QByteArray("BM not really a bitmap")));
    auto *after = band.add<Label>("lblAfter");
    after->setGeometry(150, 0, 40, 5);
    after->setCaption("still printed");

    const Page page = generateAll(report).at(0);
    ASSERT_TRUE(firstOf(page, "imgFitted"));
    // Fitted to the 40 mm width, the image is 20 mm high; centring leaves 10 mm above it, so its
    // top is 10 + 10 = 20. The filled one takes the whole box and loses its proportions.
    EXPECT_EQ(firstOf(page, "imgFitted")->rect, QRectF(10, 20, 40, 20));
    EXPECT_EQ(firstOf(page, "imgFilled")->rect, QRectF(60, 10, 40, 40));
    EXPECT_EQ(firstOf(page, "imgBroken"), nullptr);
    EXPECT_EQ(page.findText("still printed").size(), 1u);
}

TEST(Generator, EmptyMainPipelinePrintsOnePageWithHeaderSummaryAndFooter)
{
    OrdersReport r;
    const std::vector<Page> pages = generateAll(r.report);
    ASSERT_EQ(pages.size(), 1u);
    // No row means no detail event, but the page is still made.
    EXPECT_EQ(r.events.count("detail"), 0);
    EXPECT_EQ(pages[0].findText("End of report").size(), 1u);
    EXPECT_EQ(pages[0].findText("Página 1").size(), 1u);
}

TEST(PageCache, GeneratesOnlyWhatThePageAskedForNeedsAndRegeneratesFromTheStart)
{
    OrdersReport r;
    for (int id = 1; id <= 40; ++id)
        r.addOrder(id, 20); // about 4 orders a page: 10 pages
    PageCache cache(r.report);
    QStringList statuses;
    QObject::connect(&cache, &PageCache::statusChanged, [&](const QString &s) { statuses << s; });

    const Page *first = cache.page(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 1);
    EXPECT_FALSE(cache.isComplete());
    // The bound allows for some reading ahead, yet is far below the 40 orders that a full run
    // would print.
    EXPECT_LE(r.events.count("detail"), 6);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Gerando página 1…")));

    const Page *third = cache.page(3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->number, 3);
    // The same pointer comes back although later pages were added since, so a page handed out
    // stays in place until the cache is reset.
    EXPECT_EQ(cache.page(1), first); // kept, not made again
    // To learn that a page does not exist the cache has to generate to the end. That is why it is
    // complete afterwards and why the page count is read only then.
    EXPECT_EQ(cache.page(1000), nullptr);
    EXPECT_TRUE(cache.isComplete());
    const int pageCount = cache.pageCount();
    EXPECT_GE(pageCount, 9);
    // Asking for pages one after another continues a single run; it does not start the report
    // again.
    EXPECT_EQ(r.events.count("report"), 1);

    // A second run reads the data again.
    r.orders.clearRows();
    r.orders.addRow({1, "Changed"});
    // New rows show only after a reset, which drops the pages made so far; pointers obtained
    // before it must not be used any more.
    cache.reset();
    EXPECT_EQ(cache.pageCount(), 0);
    const Page *again = cache.page(1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->findText("Changed").size(), 1u);
    // The second report event shows that generation started over from the beginning.
    EXPECT_EQ(r.events.count("report"), 2);
}

} // namespace
