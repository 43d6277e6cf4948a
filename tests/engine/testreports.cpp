/*
 * Builds two in-memory master-detail reports for tests, plus helpers that run a report to its end
 * and search a page. In both, the detail band's before-print handler refills the item pipeline
 * from a flat vector for the current master row, so the sub-report sees that row's items alone.
 * The first report is laid out empty and gets its orders afterwards; the second creates its data
 * along with its layout. The handlers capture this, so a report object must stay at its address
 * while it is used.
 */
#include "testreports.h"

#include <QThread>

using namespace engine;

OrdersReport::OrdersReport()
{
    report.pageSetup().paper = QPageSize::A4;
    report.pageSetup().margins = QMarginsF(10, 10, 10, 10);
    report.setPipeline(&orders);
    report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    report.beforePrint = [this] { events.hit("report"); };

    Band &header = report.addBand(BandKind::PageHeader, 20);
    header.beforePrint = [this] { events.hit("header"); };
    auto *title = header.add<Label>("lblTitle");
    title->setGeometry(0, 5, 190, 8);
    title->setCaption("Orders");
    title->setFont("Arial", 14, true);
    title->setAlignment(Qt::AlignRight);

    Band &detail = report.addBand(BandKind::Detail, 8);
    detail.beforePrint = [this] {
        events.hit("detail");
        // As a report re-opens its detail query for the current master row.
        items.clearRows();
        const QVariant id = orders.value("ID");
        for (const QVariantList &row : allItems) {
            // Items match on their first column, so two orders added with the same ID would each
            // print the items of both.
            if (row.at(0) == id)
                items.addRow(row);
        }
    };
    auto *name = detail.add<DataText>("txtName");
    name->setGeometry(0, 0, 100, 6);
    name->setFieldName("NAME");
    name->setFont("Arial", 10, true);

    sub = detail.add<SubReport>("subItems");
    sub->setGeometry(0, 8, 190, 0);
    sub->report().setPipeline(&items);
    Band &row = sub->report().addBand(BandKind::Detail, 5);
    row.beforePrint = [this] { events.hit("item"); };
    auto *product = row.add<DataText>("txtProduct");
    product->setGeometry(10, 0, 30, 5);
    product->setFieldName("PRODUCT");
    product->setWordWrap(true);
    auto *frame = row.add<Shape>("frmProduct");
    // Same rectangle as the product text, and stretched with the band, so the frame still encloses
    // a text that wraps past 5 mm.
    frame->setGeometry(10, 0, 30, 5);
    frame->setStretchWithParent(true);
    auto *weight = row.add<DataText>("txtWeight");
    weight->setGeometry(50, 0, 30, 5);
    weight->setFieldName("WEIGHT");
    weight->setDisplayFormat("#,0.000;-#,0.000");
    weight->setAlignment(Qt::AlignRight);

    Band &footer = report.addBand(BandKind::PageFooter, 10);
    footer.beforePrint = [this] { events.hit("footer"); };
    auto *page = footer.add<SystemVariable>("varPage");
    page->setGeometry(150, 2, 40, 5);
    page->setVariable(Variable::PageNumberDescription);
    page->setAlignment(Qt::AlignRight);

    Band &summary = report.addBand(BandKind::Summary, 6);
    summary.beforePrint = [this] { events.hit("summary"); };
    auto *end = summary.add<Label>("lblEnd");
    end->setGeometry(0, 0, 50, 5);
    end->setCaption("End of report");
}

void OrdersReport::addOrder(int id, int itemCount, bool longProduct)
{
    orders.addRow({id, QStringLiteral("Order %1").arg(id)});
    for (int i = 1; i <= itemCount; ++i) {
        const QString product =
            (longProduct && i == 1)
                ? QStringLiteral("Half carcass with a very long description that wraps")
                : QStringLiteral("P%1-%2").arg(id).arg(i);
        // Kept apart from the items pipeline, which is cleared for each order. Weights grow with
        // i: item 2 gets 2469.
        allItems.push_back({id, product, 1234.5 * i});
    }
}

void OrdersReport::addSlowOrders(int firstId, int lastId)
{
    for (int id = firstId; id <= lastId; ++id)
        addOrder(id, 20);
    Band *detail = report.band(BandKind::Detail);
    const auto previous = detail->beforePrint;
    // The earlier handler is copied and still runs first, because it refills the items. The pause
    // covers orders added before this call too, and a second call would wrap the wrapper, making
    // it 50 ms an order.
    detail->beforePrint = [previous] {
        previous();
        QThread::msleep(25);
    };
}

MasterDetailTable::MasterDetailTable(int rows)
{
    QStringList columns;
    for (int c = 0; c < 13; ++c)
        columns << QStringLiteral("C%1").arg(c);
    const int perMaster = 50;
    // Rounds up: 120 rows give 169 / 50 = 3 masters, the last with 20 rows; 0 rows give none.
    for (int m = 0; m < (rows + perMaster - 1) / perMaster; ++m) {
        masters.addRow({m, QStringLiteral("Abertura %1").arg(m)});
        for (int r = 0; r < perMaster && m * perMaster + r < rows; ++r) {
            QVariantList row;
            row << m * perMaster + r;
            for (int c = 1; c < 13; ++c)
                row << (c % 3 == 0 ? QVariant(1234.5 + r * c)
                                   : QVariant(QStringLiteral("Valor %1-%2").arg(r).arg(c)));
            details.push_back(row);
        }
    }
    report.pageSetup().orientation = QPageLayout::Landscape;
    report.setPipeline(&masters);
    report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Band &header = report.addBand(BandKind::PageHeader, 20);
    auto *title = header.add<Label>("title");
    title->setGeometry(0, 5, 284, 8);
    title->setCaption("Registro");
    title->setFont("Arial", 14, true);
    Band &footer = report.addBand(BandKind::PageFooter, 9.53);
    footer.beforePrint = [this] {
        // Calling an empty std::function throws, so the hook is tested first.
        if (onPageFooter)
            onPageFooter();
    };
    auto *page = footer.add<SystemVariable>("page");
    page->setVariable(Variable::PageNumberDescription);
    page->setGeometry(240, 2, 44, 5);

    Band &master = report.addBand(BandKind::Detail, 5);
    master.beforePrint = [this] {
        items.clearRows();
        const int m = masters.value("ID").toInt();
        // The 50 must match perMaster above, since master m owns the rows from m * 50 on. The size
        // check ends a short last block: with 120 rows, master 2 gets rows 100 to 119.
        for (int r = m * 50; r < m * 50 + 50 && r < int(details.size()); ++r)
            items.addRow(details[size_t(r)]);
    };
    auto *name = master.add<DataText>("name");
    name->setGeometry(0, 0, 100, 5);
    name->setFieldName("NAME");
    name->setKeepWithNext(true); // never alone at the foot of a page
    auto *sub = master.add<SubReport>("items");
    sub->setGeometry(0, 5, 284, 0);
    sub->report().setPipeline(&items);
    Band &row = sub->report().addBand(BandKind::Detail, 4.76);
    for (int c = 0; c < 13; ++c) {
        auto *cell = row.add<Shape>(QStringLiteral("cell%1").arg(c));
        cell->setGeometry(c * 21.8, 0, 21.8, 4.76);
        cell->setStretchWithParent(true);
        auto *text = row.add<DataText>(QStringLiteral("text%1").arg(c));
        // Inset by 0.5 mm on the left, right and top, so the text stays clear of its cell's frame.
        text->setGeometry(c * 21.8 + 0.5, 0.5, 20.8, 3.8);
        text->setFieldName(QStringLiteral("C%1").arg(c));
        text->setFont("Arial", 7);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        if (c % 3 == 0)
            text->setDisplayFormat("#,0.000;-#,0.000");
    }
}

// An empty result from nextPage ends the loop. If it throws, the pages collected so far are lost
// with the vector.
std::vector<Page> generateAll(Report &report)
{
    Generator generator(report);
    std::vector<Page> pages;
    while (auto page = generator.nextPage())
        pages.push_back(std::move(*page));
    return pages;
}

// Compares the element name alone and takes the first match in item order. The pointer refers into
// the page, so it must not be used once the page is destroyed or its items change.
const Primitive *firstOf(const Page &page, const QString &element)
{
    for (const Primitive &item : page.items) {
        if (item.element == element)
            return &item;
    }
    return nullptr;
}
