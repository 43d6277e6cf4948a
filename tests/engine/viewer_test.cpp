/*
 * Drives a shown Viewer over a 12-order report through navigation, zoom, scrolling, idle-time
 * generation, a failure during it and a cancelled jump to the last page. The fixture turns idle
 * generation off, so a test decides when further pages are made; those that need it turn it on
 * before calling generate(). Each test calls generate() before it moves about or measures. The
 * report's own event counts then tell a generation that started over from one that went on.
 */
#include "testreports.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace engine;

namespace {

struct ViewerFixture : testing::Test
{
    ViewerFixture()
    {
        for (int id = 1; id <= 12; ++id)
            r.addOrder(id, 20); // 3 to 4 orders a page
        viewer.resize(800, 600);
        // Otherwise pages could be made whenever events run, and the checks for an incomplete
        // report would depend on timing.
        viewer.setBackgroundGeneration(false);
        viewer.setReport(&r.report);
        viewer.show();
    }
    // Declared before the viewer, so it is destroyed after it: the viewer is given a pointer to
    // this report.
    OrdersReport r;
    Viewer viewer;
};

TEST_F(ViewerFixture, NavigatesAndClampsPages)
{
    QSignalSpy pages(&viewer, &Viewer::pageChanged);
    EXPECT_EQ(viewer.absolutePageNo(), 0);
    viewer.generate();
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_FALSE(viewer.isComplete());
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);

    viewer.nextPage();
    viewer.nextPage();
    EXPECT_EQ(viewer.absolutePageNo(), 3);
    viewer.priorPage();
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    viewer.gotoPage(0);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    viewer.priorPage();
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    viewer.lastPage();
    const int last = viewer.absolutePageNo();
    EXPECT_TRUE(viewer.isComplete());
    EXPECT_EQ(last, viewer.pageCount());
    EXPECT_GE(last, 3);
    viewer.nextPage();
    EXPECT_EQ(viewer.absolutePageNo(), last);
    viewer.gotoPage(-5);
    viewer.gotoPage(99999);
    EXPECT_EQ(viewer.absolutePageNo(), last);
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página %1 de %1").arg(last));
    // One notification per actual change.
    EXPECT_EQ(pages.count(), 7);
}

TEST_F(ViewerFixture, ZoomSettingsScaleThePage)
{
    viewer.generate();
    const int client = viewer.clientWidth();
    EXPECT_EQ(viewer.zoomSetting(), ZoomSetting::PageWidth);
    EXPECT_NEAR(viewer.pageImage().width(), client - 2 * viewer.deadSpace(), 1);

    viewer.setZoomSetting(ZoomSetting::WholePage);
    EXPECT_LE(viewer.pageImage().height(), viewer.clientHeight() - 2 * viewer.deadSpace() + 1);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), 0);

    viewer.setZoomPercentage(100);
    const double dpi = viewer.logicalDpiX();
    // A4 is 210 mm wide and an inch is 25.4 mm, so at 96 dpi the image is about 794 pixels wide.
    EXPECT_NEAR(viewer.pageImage().width(), 210 / 25.4 * dpi, 1);
    EXPECT_NEAR(viewer.effectiveZoom(), 100, 0.01);
    viewer.setZoomPercentage(50);
    EXPECT_NEAR(viewer.pageImage().width(), 105 / 25.4 * dpi, 1);
    EXPECT_EQ(viewer.zoomSetting(), ZoomSetting::Percentage);
}

TEST_F(ViewerFixture, ScrollBoxReportsPositionRangeAndClientHeight)
{
    viewer.generate();
    viewer.setZoomPercentage(150);
    const int range = viewer.verticalRange();
    EXPECT_EQ(range, viewer.pageImage().height() + 2 * viewer.deadSpace());
    EXPECT_GT(range, viewer.clientHeight());
    viewer.setVerticalPosition(range * 2);
    // A position past the end stops where the last screenful begins: a range of 1700 with a client
    // height of 600 gives 1100.
    EXPECT_EQ(viewer.verticalPosition(), range - viewer.clientHeight());
    viewer.setVerticalPosition(0);

    // The wheel scrolls the page like any scroll area.
    QWheelEvent wheel(QPointF(100, 100), viewer.viewport()->mapToGlobal(QPointF(100, 100)),
                      QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // sendEvent delivers the event before it returns, so the new position can be read at once.
    QApplication::sendEvent(viewer.viewport(), &wheel);
    EXPECT_GT(viewer.verticalPosition(), 0);
    EXPECT_GT(viewer.lineStep(), 0);
}

TEST_F(ViewerFixture, GeneratesTheRestInIdleTimeAndTellsWhatItIsDoing)
{
    QStringList statuses;
    QObject::connect(&viewer, &Viewer::statusChanged, [&](const QString &s) { statuses << s; });
    viewer.setBackgroundGeneration(true);
    viewer.generate();
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_FALSE(viewer.isComplete());
    // The macro keeps the event loop running while it waits, which gives the viewer its idle time.
    // The 20 seconds are a limit, not a fixed delay.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.isComplete(), 20000);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Gerando página 2…")));
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página 1 de %1").arg(viewer.pageCount()));
    EXPECT_EQ(r.events.count("report"), 1);

    // Generating again starts from the first page with the data read again.
    r.orders.clearRows();
    r.orders.addRow({1, "Only"});
    viewer.setBackgroundGeneration(false);
    viewer.generate();
    viewer.lastPage();
    // Order 1 still finds its 20 items in allItems. Its 8 mm band and 100 mm of item rows fit the
    // 247 mm body, so one page is enough.
    EXPECT_EQ(viewer.pageCount(), 1);
    EXPECT_EQ(r.events.count("report"), 2);
}

TEST_F(ViewerFixture, AFailureDuringIdleGenerationIsReportedNotThrown)
{
    // The bad field only prints from order 8 on, well after the first page.
    auto *bad = r.report.band(BandKind::Detail)->add<DataText>("txtBad");
    bad->setGeometry(120, 0, 20, 5);
    bad->setFieldName("MISSING");
    Band *detail = r.report.band(BandKind::Detail);
    const auto previous = detail->beforePrint;
    detail->beforePrint = [&, previous] {
        previous();
        // While hidden, the field is not printed and its missing name does no harm, so the first
        // page comes out before the failure at order 8.
        bad->setVisible(r.orders.value("ID").toInt() >= 8);
    };
    QSignalSpy failures(&viewer, &Viewer::generationFailed);
    viewer.setBackgroundGeneration(true);
    viewer.generate();
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 20000);
    EXPECT_TRUE(failures.at(0).at(0).toString().contains("txtBad"));
    EXPECT_EQ(viewer.statusText(), failures.at(0).at(0).toString());
}

// Going to the last page of a long report: a progress window shows, the application keeps
// handling events, and its Cancelar stops the work with the pages made kept and the page
// shown still on show; asked again, it goes to the end.
TEST_F(ViewerFixture, TheLastPageShowsProgressAndCanBeCancelled)
{
    // With the fixture's 12 this makes 60 orders, all of them slowed by 25 ms, so a full run takes
    // at least 1.5 seconds.
    r.addSlowOrders(13, 60);
    viewer.generate();
    ASSERT_EQ(viewer.absolutePageNo(), 1);

    int ticks = 0;
    bool cancelled = false;
    QTimer watcher;
    watcher.setInterval(20);
    // lastPage() does not return until it ends or is cancelled, so the click has to come from a
    // timer. The timer fires in the meantime only if lastPage() lets events through, which the
    // tick count below checks.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QProgressDialog *>(w);
            if (!cancelled && dialog && dialog->isVisible() &&
                dialog->objectName() == QLatin1String("dlgProgresso")) {
                EXPECT_TRUE(dialog->labelText().startsWith(QStringLiteral("Gerando a página")))
                    << dialog->labelText().toStdString();
                auto *button = dialog->findChild<QPushButton *>();
                // Inside the lambda this leaves only the lambda, not the test.
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), QStringLiteral("&Cancelar"));
                QTest::mouseClick(button, Qt::LeftButton);
                cancelled = true;
            }
        }
    });
    watcher.start();
    viewer.lastPage();
    EXPECT_TRUE(cancelled);
    EXPECT_GE(ticks, 2);
    EXPECT_FALSE(viewer.isComplete());
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    const int made = viewer.pageCount();
    EXPECT_GT(made, 1);
    EXPECT_TRUE(viewer.statusText().startsWith(QStringLiteral("Cancelado")))
        << viewer.statusText().toStdString();

    // Not cancelled, it reaches the end, with the pages made before kept.
    cancelled = true; // the watcher leaves the window alone now
    viewer.lastPage();
    EXPECT_TRUE(viewer.isComplete());
    EXPECT_GT(viewer.pageCount(), made);
    EXPECT_EQ(viewer.absolutePageNo(), viewer.pageCount());
    // Still one start after two calls to lastPage(): the second went on from the pages already
    // made.
    EXPECT_EQ(r.events.count("report"), 1);
}

} // namespace
