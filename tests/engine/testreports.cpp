#include "testreports.h"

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
        allItems.push_back({id, product, 1234.5 * i});
    }
}

std::vector<Page> generateAll(Report &report)
{
    Generator generator(report);
    std::vector<Page> pages;
    while (auto page = generator.nextPage())
        pages.push_back(std::move(*page));
    return pages;
}

const Primitive *firstOf(const Page &page, const QString &element)
{
    for (const Primitive &item : page.items) {
        if (item.element == element)
            return &item;
    }
    return nullptr;
}
