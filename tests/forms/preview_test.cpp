/*
 * Drives the report preview window from inside its own modal loop and checks captions, page
 * navigation, scrolling, zoom, shortcuts and error reports. Most tests pass a lambda to
 * runPreview, which executes the preview, runs the lambda once when the window is active, answers
 * other dialogs on the way and returns a list of them. The lambda sends keys and clicks to the
 * window's controls and reads the result from the viewer and the page field, which must agree. The
 * fixture supplies a Brazilian locale and a sample report that counts how often it was generated.
 */
#include "forms/numedit.h"
#include "forms/preview7.h"

#include "engine/viewer.h"
#include "formstest.h"
#include "samplereport.h"
#include "tests/common/modal.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using forms::TCF_Preview7;

namespace {

// One answered dialog. The text is filled only for message boxes; other dialogs leave it empty and
// are identified by class name.
struct Seen
{
    QString className;
    QString text;
};

/// Runs preview.Execute(report); once the window is up and active, calls drive()
/// and then closes it if drive() did not. Message boxes and other dialogs that
/// show up meanwhile are answered (OK / cancel) and returned in order.
std::vector<Seen> runPreview(TCF_Preview7 &preview, engine::Report &report,
                             const std::function<void()> &drive)
{
    std::vector<Seen> seen;
    // The watcher can be called for the preview more than once, for example after a message box
    // has closed, and this flag makes drive() run a single time.
    bool driven = false;
    r10test::ModalWatch watch([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.push_back({"QMessageBox", box->text()});
            box->button(QMessageBox::Ok)->click();
            return false;
        }
        // A dialog other than a message box is rejected, so its modal loop ends and control gets
        // back to the preview.
        if (modal != &preview) {
            seen.push_back({modal->metaObject()->className(), {}});
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return false;
        }
        if (!driven) {
            driven = true;
            QApplication::setActiveWindow(&preview); // back from any message box
            EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
            drive();
        }
        // drive() may have closed the window itself, as the Esc test does. Otherwise it is closed
        // here, since Execute() would not return while the window stays open.
        if (preview.isVisible())
            preview.close();
        return true;
    });
    preview.Execute(report);
    // Catches the case where the window did not come up, in which the expectations inside drive()
    // would be skipped unnoticed.
    EXPECT_TRUE(driven);
    return seen;
}

void typeIn(QWidget *w, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(w, char(c.unicode()));
}

// GoogleTest builds a new fixture for each test, so the generation counter starts afresh every
// time. The tests below rely on this sample report having five pages.
class PreviewTest : public ::testing::Test
{
protected:
    formstest::LocaleScope locale{formstest::brazil()};
    formstest::SampleReport sample{120};
};

TEST_F(PreviewTest, WindowCarriesItsCaptionsHintsAndItems)
{
    TCF_Preview7 preview;
    EXPECT_EQ(preview.windowTitle(), "Visualização");
    struct Button
    {
        QToolButton *button;
        const char *caption;
        const char *hint;
    };
    const Button buttons[] = {
        {preview.B_Sair, "&Sair", "Fechar a janela"},
        {preview.B_Imprime, "&Imprime", "Imprimir o relatório"},
        {preview.SpeedButton3, "", "Primeira página"},
        {preview.SpeedButton4, "", "Página anterior"},
        {preview.SpeedButton5, "", "Próxima página"},
        {preview.SpeedButton6, "", "Última página"},
    };
    for (const Button &b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_FALSE(b.button->icon().isNull()) << b.hint;
    }
    EXPECT_EQ(preview.Panel2->title(), "Paginação");
    EXPECT_EQ(preview.Panel3->title(), "Zoom");
    EXPECT_EQ(preview.NumEdit1->toolTip(), "Ir para a página ...");
    EXPECT_EQ(preview.NumEdit1->Decimals(), 0);
    EXPECT_EQ(preview.NumEdit1->Alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(preview.NumEdit1->ShowSeparator());
    EXPECT_EQ(preview.NumEdit1->Value(), 1);
    EXPECT_EQ(preview.L_Status->text(), "...");
    EXPECT_EQ(preview.AdrockComboBox1->count(), 9);
    EXPECT_EQ(preview.AdrockComboBox1->itemText(0), "Largura da Página");
    EXPECT_EQ(preview.AdrockComboBox1->itemText(8), "150%");

    QStringList menu;
    // Each action becomes its text and shortcut joined by a space, and a separator becomes "-", so
    // one list comparison covers order, wording and keys. toString() uses the portable form by
    // default, so the names do not depend on the system's language.
    for (QAction *a : preview.PopupMenu1->actions())
        menu << (a->isSeparator() ? "-" : a->text() + " " + a->shortcut().toString());
    EXPECT_EQ(menu, QStringList({"Imprime Ctrl+P", "-", "Ir para página ... Ctrl+G", "Zoom Ctrl+Z",
                                 "-", "Sair Esc"}));
}

// Generation is triggered by the page field receiving the focus, which happens as the window
// opens. Executed then keeps a later focus from generating again: Tab and Shift+Tab leave the
// count at 1. A second Execute() on the same object starts over, which brings the count to 2.
TEST_F(PreviewTest, GeneratesOncePerShowingWhenThePageFieldGetsTheFocus)
{
    TCF_Preview7 preview;
    runPreview(preview, sample.report, [&] {
        EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        EXPECT_TRUE(preview.Executed);
        EXPECT_EQ(sample.generations, 1);
        EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(preview.NumEdit1, Qt::Key_Tab);
        EXPECT_TRUE(preview.AdrockComboBox1->hasFocus());
        QTest::keyClick(preview.AdrockComboBox1, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        EXPECT_EQ(sample.generations, 1) << "tabbing back does not generate again";
        EXPECT_EQ(preview.L_Status->text(), preview.ppViewer1->statusText());
    });
    runPreview(preview, sample.report,
               [&] { EXPECT_EQ(sample.generations, 2) << "a new showing generates again"; });
}

TEST_F(PreviewTest, PageFieldGoesToThePageTypedOnEnterOrWhenLeft)
{
    struct Case
    {
        const char *typed;
        bool enter;
        int page;
    };
    // The viewer keeps within its pages; the field shows the page in view also when the
    // number typed changes nothing (0 on the first page, 999 on the last).
    const Case cases[] = {
        {"3", true, 3},   {"4", false, 4}, {"0", true, 1},  {"0", true, 1},   {"999", true, 5},
        {"999", true, 5}, {"7", false, 5}, {"-2", true, 1}, {"-2", false, 1},
    };
    // All cases share one showing, so each starts from the page the previous one left. That is how
    // the repeated 0 and 999 get to be typed when the viewer is already on the first or last page.
    TCF_Preview7 preview;
    const auto seen = runPreview(preview, sample.report, [&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            preview.NumEdit1->setFocus();
            // With everything selected, the first key replaces the old number. This matters for
            // "-2" too, because a minus typed over a full selection replaces it instead of
            // toggling the sign.
            preview.NumEdit1->selectAll();
            typeIn(preview.NumEdit1, c.typed);
            if (c.enter)
                QTest::keyClick(preview.NumEdit1, Qt::Key_Return);
            else
                QTest::keyClick(preview.NumEdit1, Qt::Key_Tab);
            EXPECT_EQ(preview.ppViewer1->absolutePageNo(), c.page);
            EXPECT_EQ(preview.NumEdit1->Value(), c.page) << "the field follows the viewer";
        }
    });
    // Numbers beyond the pages are limited without a message: 7 goes to page 5 and -2 to page 1.
    EXPECT_TRUE(seen.empty());
}

TEST_F(PreviewTest, ThePageLiesOnTheButtonShadowColourOfTheWindow)
{
    TCF_Preview7 preview;
    QPalette palette = preview.palette();
    // Button and Dark get clearly different colours, so the check can tell which of the two
    // palette roles is painted around the page.
    palette.setColor(QPalette::Button, QColor(200, 20, 20));
    palette.setColor(QPalette::Dark, QColor(20, 120, 40));
    preview.setPalette(palette);
    QColor around;
    runPreview(preview, sample.report, [&] {
        // A failed ASSERT leaves only this lambda. The colour then stays invalid, so the
        // comparison after the run fails as well.
        ASSERT_GT(preview.ppViewer1->pageCount(), 0);
        const QImage picture = preview.ppViewer1->viewport()->grab().toImage();
        around = picture.pixelColor(2, 2);
    });
    EXPECT_EQ(around, QColor(20, 120, 40));
}

TEST_F(PreviewTest, APageNumberThatDoesNotConvertIsReportedAndTheViewerStays)
{
    TCF_Preview7 preview;
    const auto seen = runPreview(preview, sample.report, [&] {
        // Moving to page 2 first makes "the viewer stays" distinguishable from a fall back to page
        // 1.
        QTest::mouseClick(preview.SpeedButton5, Qt::LeftButton);
        ASSERT_EQ(preview.ppViewer1->absolutePageNo(), 2);
        // The values are pasted because the key filter refuses a comma in a field without
        // decimals, while pasted text is not filtered. The first is not whole, and the second
        // exceeds 2147483647, the largest 32-bit signed integer.
        for (const char *pasted : {"1,5", "3000000000"}) {
            preview.NumEdit1->selectAll();
            QApplication::clipboard()->setText(QString::fromLatin1(pasted));
            QTest::keyClick(preview.NumEdit1, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(preview.NumEdit1, Qt::Key_Return);
            EXPECT_EQ(preview.ppViewer1->absolutePageNo(), 2);
            EXPECT_EQ(preview.NumEdit1->Value(), 2) << "the field shows the page in view";
        }
    });
    // An ASSERT, because the two lines below index into the list.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "'1,5' não é um número inteiro válido");
    EXPECT_EQ(seen[1].text, "'3000000000' não é um número inteiro válido");
}

TEST_F(PreviewTest, NavigationButtonsMoveAndTheFieldFollows)
{
    TCF_Preview7 preview;
    runPreview(preview, sample.report, [&] {
        struct Step
        {
            QToolButton *button;
            int page;
        };
        // The steps build on one another from page 1. The next-page button pressed on page 5 must
        // stay there.
        const Step steps[] = {{preview.SpeedButton5, 2}, {preview.SpeedButton5, 3},
                              {preview.SpeedButton4, 2}, {preview.SpeedButton6, 5},
                              {preview.SpeedButton5, 5}, {preview.SpeedButton3, 1}};
        for (const Step &s : steps) {
            QTest::mouseClick(s.button, Qt::LeftButton);
            EXPECT_EQ(preview.ppViewer1->absolutePageNo(), s.page)
                << s.button->toolTip().toStdString();
            EXPECT_EQ(preview.NumEdit1->text(), QString::number(s.page));
        }
    });
}

TEST_F(PreviewTest, PageKeysScrollAndCrossPages)
{
    TCF_Preview7 preview;
    runPreview(preview, sample.report, [&] {
        engine::Viewer *v = preview.ppViewer1;
        QWidget *field = preview.NumEdit1;
        // Enlarged so that the page is taller than the window. Otherwise there would be nothing to
        // scroll and Page Down would change the page at once.
        v->setZoomPercentage(150);
        // The lowest scroll position is the page's range less the visible height. One Page Down
        // moves ten line steps, so the assertion below makes sure that the first one does not
        // already reach the bottom.
        const int bottom = v->verticalRange() - v->clientHeight();
        ASSERT_GT(bottom, 10 * v->lineStep()) << "the page must be taller than the window";

        QTest::keyClick(field, Qt::Key_PageDown);
        EXPECT_EQ(v->verticalPosition(), 10 * v->lineStep());
        EXPECT_EQ(v->absolutePageNo(), 1);
        QTest::keyClick(field, Qt::Key_Down);
        EXPECT_EQ(v->verticalPosition(), 11 * v->lineStep());
        QTest::keyClick(field, Qt::Key_Up);
        QTest::keyClick(field, Qt::Key_End);
        EXPECT_EQ(v->verticalPosition(), bottom);
        QTest::keyClick(field, Qt::Key_PageDown);
        EXPECT_EQ(v->absolutePageNo(), 2) << "Page Down at the bottom goes on to the next page";
        EXPECT_EQ(v->verticalPosition(), 0) << "at its top";
        QTest::keyClick(field, Qt::Key_PageUp);
        EXPECT_EQ(v->absolutePageNo(), 1) << "Page Up at the top goes back";
        EXPECT_EQ(v->verticalPosition(), v->verticalRange() - v->clientHeight()) << "to its bottom";
        QTest::keyClick(field, Qt::Key_Home);
        EXPECT_EQ(v->verticalPosition(), 0);
        QTest::keyClick(field, Qt::Key_Right);
        // If the page is no wider than the window, or overflows by less than a line step, the move
        // is limited to what the range allows.
        EXPECT_EQ(v->horizontalPosition(), std::min(v->lineStep(), v->horizontalRange()));

        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(v->absolutePageNo(), 5);
        QTest::keyClick(field, Qt::Key_End);
        // Remembered because on the last page a further Page Down has to leave both the page and
        // the position unchanged.
        const int lastBottom = v->verticalPosition();
        QTest::keyClick(field, Qt::Key_PageDown);
        EXPECT_EQ(v->absolutePageNo(), 5);
        EXPECT_EQ(v->verticalPosition(), lastBottom) << "no jump back to the top of the last page";
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(v->absolutePageNo(), 1);
        EXPECT_EQ(preview.NumEdit1->Value(), 1);
    });
}

TEST_F(PreviewTest, ZoomListAppliesItsChoiceAndReturnsToThePageField)
{
    struct Expect
    {
        engine::ZoomSetting setting;
        int percent;
    };
    // Row i describes list item i + 1, since item 0, page width, is the setting the window opens
    // with. The 0 in the whole-page row is not compared.
    const Expect expected[] = {
        {engine::ZoomSetting::WholePage, 0},    {engine::ZoomSetting::Percentage, 100},
        {engine::ZoomSetting::Percentage, 10},  {engine::ZoomSetting::Percentage, 25},
        {engine::ZoomSetting::Percentage, 50},  {engine::ZoomSetting::Percentage, 75},
        {engine::ZoomSetting::Percentage, 100}, {engine::ZoomSetting::Percentage, 150},
    };
    TCF_Preview7 preview;
    runPreview(preview, sample.report, [&] {
        engine::Viewer *v = preview.ppViewer1;
        EXPECT_EQ(v->zoomSetting(), engine::ZoomSetting::PageWidth);
        double normal = 0;
        for (int i = 0; i < int(std::size(expected)); ++i) {
            SCOPED_TRACE(preview.AdrockComboBox1->itemText(i + 1).toStdString());
            // Sent to whichever control has the focus. Each choice returns the focus to the page
            // field, so the zoom list has to be reached anew on every round.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(preview.AdrockComboBox1->hasFocus()) << "Ctrl+Z reaches the zoom list";
            QTest::keyClick(preview.AdrockComboBox1, Qt::Key_Down);
            EXPECT_EQ(preview.AdrockComboBox1->currentIndex(), i + 1);
            EXPECT_EQ(v->zoomSetting(), expected[i].setting);
            if (expected[i].setting == engine::ZoomSetting::Percentage) {
                EXPECT_EQ(v->zoomPercentage(), expected[i].percent);
            }
            EXPECT_TRUE(preview.NumEdit1->hasFocus());
            // Item 2 is the normal size and item 7 the explicit 100%. The effective zoom of the
            // first is kept here and compared when i reaches 6.
            if (i == 1)
                normal = v->effectiveZoom();
            if (i == 6) {
                EXPECT_DOUBLE_EQ(v->effectiveZoom(), normal) << "\"Tamanho Normal\" is 100%";
            }
        }
        QTest::keyClick(preview.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        // Home picks item 0, which brings back the page-width setting the test started from.
        QTest::keyClick(preview.AdrockComboBox1, Qt::Key_Home);
        EXPECT_EQ(v->zoomSetting(), engine::ZoomSetting::PageWidth);
        EXPECT_EQ(sample.generations, 1) << "zooming does not generate again";
    });
}

TEST_F(PreviewTest, ShortcutsWorkFromAnyControl)
{
    TCF_Preview7 preview;
    const auto seen = runPreview(preview, sample.report, [&] {
        QTest::keyClick(preview.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(preview.AdrockComboBox1->hasFocus());
        QTest::keyClick(preview.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        // runPreview's watcher rejects the dialog and records it, which accounts for the single
        // entry expected in seen.
        QTest::keyClick(preview.NumEdit1, Qt::Key_P,
                        Qt::ControlModifier); // the print dialog, cancelled
        EXPECT_TRUE(preview.isVisible());
        QTest::keyClick(preview.NumEdit1, Qt::Key_Escape);
        EXPECT_FALSE(preview.isVisible()) << "Esc closes";
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].className.contains("PrintDialog")) << seen[0].className.toStdString();
}

TEST_F(PreviewTest, AFailedGenerationIsReportedAndTriedAgainOnTheNextFocus)
{
    // The second argument makes generation fail with an error that names NAO_EXISTE.
    formstest::SampleReport broken(10, true);
    TCF_Preview7 preview;
    const auto seen = runPreview(preview, broken.report, [&] {
        // By now the attempt made at the first focus has failed, and Executed stays false. Tabbing
        // away and back therefore tries again, where a successful report would not be generated a
        // second time.
        EXPECT_FALSE(preview.Executed);
        QTest::keyClick(preview.NumEdit1, Qt::Key_Tab);
        QTest::keyClick(preview.AdrockComboBox1, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(preview.Executed);
    });
    ASSERT_GE(seen.size(), 2u) << "once at the first focus and again on the next";
    for (const Seen &s : seen) {
        EXPECT_EQ(s.className, "QMessageBox");
        EXPECT_TRUE(s.text.contains("NAO_EXISTE")) << s.text.toStdString();
    }
}

} // namespace
