/*
 * Drives a report form with real mouse and key events and checks how a press travels from button,
 * menu shortcut or mnemonic to its handler. ReportForm logs the exit of its edit and each run of
 * its preview handler in one list, so the tests can check order as well as count. BotaoClicado is
 * the guard they watch: set while a handler runs, clear again afterwards, even when the handler
 * throws. Tests that meet a modal window install a watcher before the call that opens it, since
 * that call blocks.
 */
#include "forms/popupmenu.h"
#include "forms/preview7.h"
#include "forms/printform7.h"

#include "db/errors.h"
#include "engine/viewer.h"
#include "formstest.h"
#include "samplereport.h"
#include "tests/common/modal.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using forms::TCF_Print_Form7;

namespace {

/// A report form as a derived window writes one: its own preview handler, an edit
/// whose exit handling is recorded.
class ReportForm : public TCF_Print_Form7
{
public:
    ReportForm()
    {
        auto *layout = new QVBoxLayout(clientArea());
        filter = new QLineEdit;
        layout->addWidget(filter);
        // Stands for the work a window does when a field is left. Sharing the list with the
        // preview handler is what makes the order of the two visible.
        connect(filter, &QLineEdit::editingFinished, this, [this] { events << "filter exit"; });
    }
    void B_VisualizaClick(QObject *sender) override
    {
        TCF_Print_Form7::B_VisualizaClick(sender);
        // The entry is written before the hook runs, so a press counts even if onVisualiza throws.
        // A guard that is set prints as 1.
        events
            << QString("visualiza from %1, guard %2").arg(sender->objectName()).arg(BotaoClicado);
        if (onVisualiza)
            onVisualiza(sender);
    }

    QLineEdit *filter;
    QStringList events;
    std::function<void(QObject *)> onVisualiza;
};

TEST(PrintFormTest, ToolbarButtonsAndPopupMenu)
{
    ReportForm form;
    EXPECT_EQ(form.windowTitle(), "Relatorio");
    QStringList toolbar;
    // widgetForAction() finds the button behind each toolbar action, so texts, hints and
    // separators are compared in one list in the order shown.
    for (QAction *a : form.ToolBar1->actions()) {
        if (a->isSeparator())
            toolbar << "|";
        else if (auto *b = qobject_cast<QToolButton *>(form.ToolBar1->widgetForAction(a)))
            toolbar << b->text() + " (" + b->toolTip() + ")";
    }
    EXPECT_EQ(toolbar,
              QStringList({"&Visualiza (Exibir o relatório em vídeo)",
                           "&Imprime (Imprimir o relatório)", "|", "&Sair (Fechar a janela)"}));
    for (QToolButton *b : {form.B_Visualiza, form.B_Imprime, form.B_Sair})
        EXPECT_TRUE(b->height() == 26 && b->width() >= 65);
    QStringList menu;
    for (QAction *a : form.Print_PopupMenu->actions())
        menu << (a->isSeparator()
                     ? "-"
                     : a->objectName() + " " + a->text() + " " + a->shortcut().toString());
    EXPECT_EQ(menu, QStringList({"Visualiza1 &Visualiza Ctrl+I", "Imprime1 &Imprime Ctrl+P", "-",
                                 "Sair1 &Sair Ctrl+F4"}));
    EXPECT_TRUE(form.PrintDialog1->testOption(QAbstractPrintDialog::PrintPageRange));
}

TEST(PrintFormTest, PressTakesTheFocusAwayFirstThenRunsTheHandlerGuarded)
{
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    form.filter->setFocus();
    // Typing comes first because Qt may emit editingFinished on loss of focus only when the text
    // has changed.
    QTest::keyClicks(form.filter, "12");
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(form.events, QStringList({"filter exit", "visualiza from B_Visualiza, guard 1"}));
    EXPECT_FALSE(form.BotaoClicado);
}

TEST(PrintFormTest, ASecondPressWhileOneRunsIsDroppedSilently)
{
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    int imprime = 0;
    form.EventoImprimeFilho = [&](QObject *) { ++imprime; };
    form.onVisualiza = [&](QObject *) {
        // Presses handled while the action still runs (nested message processing).
        QMetaObject::invokeMethod(form.B_Visualiza, &QToolButton::click, Qt::QueuedConnection);
        QMetaObject::invokeMethod(form.B_Imprime, &QToolButton::click, Qt::QueuedConnection);
        // Delivers both queued clicks here, inside the running handler, while the guard is still
        // set. Without this call they would arrive after the handler had returned and would count
        // as ordinary presses.
        QCoreApplication::processEvents();
    };
    r10test::SeenMessage seen;
    auto watch = r10test::answerMessageBox(seen);
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    // Gives a click that was postponed instead of dropped the chance to run, so that the counts
    // below would show it.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.events.size(), 1);
    EXPECT_EQ(imprime, 0);
    EXPECT_FALSE(seen.seen) << "no message for a dropped press";
    EXPECT_FALSE(form.BotaoClicado);
    QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
    EXPECT_EQ(imprime, 1) << "the next press works";
}

TEST(PrintFormTest, AFailingHandlerIsReportedAndReleasesTheGuard)
{
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    // The exception leaves through B_VisualizaClick, so the code that calls the handler has to
    // catch it, show its text unchanged and clear the guard.
    form.onVisualiza = [](QObject *) {
        throw db::DatabaseError("ORA-01403: nenhum dado encontrado");
    };
    r10test::SeenMessage seen;
    {
        auto watch = r10test::answerMessageBox(seen);
        QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    }
    EXPECT_EQ(seen.text, "ORA-01403: nenhum dado encontrado");
    EXPECT_FALSE(form.BotaoClicado);
    form.onVisualiza = nullptr;
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    // One entry comes from the press that failed and one from the press after it. A guard left set
    // would have kept the count at 1.
    EXPECT_EQ(form.events.size(), 2);
}

TEST(PrintFormTest, InheritedPrintHandlerDoesNothingAndOneHandlerCanServeBoth)
{
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
    EXPECT_TRUE(form.events.isEmpty());
    EXPECT_FALSE(form.BotaoClicado);
    // Both events take the same kind of handler, so one can be assigned to the other. The handler
    // can then tell the buttons apart only by its sender, here B_Imprime.
    form.EventoImprimeFilho = form.EventoVisualizaFilho;
    QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
    EXPECT_EQ(form.events, QStringList({"visualiza from B_Imprime, guard 1"}));
}

TEST(PrintFormTest, PopupShortcutsActOnlyWhenTheMenuIsAssigned)
{
    for (bool assigned : {false, true}) {
        SCOPED_TRACE(assigned ? "assigned" : "not assigned");
        ReportForm form;
        if (assigned)
            forms::assignPopupMenu(&form, form.Print_PopupMenu);
        ASSERT_TRUE(formstest::showActive(form));
        form.filter->setFocus();
        QTest::keyClick(form.filter, Qt::Key_I, Qt::ControlModifier);
        // The list may also hold "filter exit", so only the entries containing "visualiza" are
        // counted.
        EXPECT_EQ(form.events.filter("visualiza").size(), assigned ? 1 : 0);
        // The shortcut before may have moved the focus off the edit, so the key goes to whichever
        // widget has it now, or to the form if none has.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form,
                        Qt::Key_F4, Qt::ControlModifier);
        EXPECT_EQ(form.isVisible(), !assigned);
    }
}

TEST(PrintFormTest, SairClosesAndAcceleratorsPressTheButtons)
{
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    form.filter->setFocus();
    QTest::keyClick(form.filter, Qt::Key_V, Qt::AltModifier);
    // A mnemonic presses its button the animated way, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.events.filter("visualiza").size() == 1; }));
    QTest::mouseClick(form.B_Sair, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST(PrintFormTest, ConfiguraRunsThePrintDialog)
{
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    QString dialogClass;
    auto watch = r10test::answerModal(
        [&](QWidget *modal) { dialogClass = modal->metaObject()->className(); });
    // Blocks until the dialog is closed. The callback only notes the class and chooses no printer,
    // and the result must be false.
    EXPECT_FALSE(form.B_ConfiguraClick(&form));
    EXPECT_EQ(dialogClass, "QPrintDialog");
}

TEST(PrintFormTest, PreviewShowsTheReportInAWindowOfItsOwnAndReleasesIt)
{
    formstest::LocaleScope locale(formstest::brazil());
    formstest::SampleReport sample(30);
    ReportForm form;
    ASSERT_TRUE(formstest::showActive(form));
    // This value and the parent below are chosen to fail the later checks if the watcher is never
    // called: pages must become 1 and parent must become null.
    int pages = -1;
    QWidget *parent = &form;
    // Preview() runs inside the handler, so the guard stays set for as long as the preview window
    // is open.
    form.onVisualiza = [&](QObject *sender) { form.Preview(sender, sample.report); };
    auto watch = r10test::answerModal([&](QWidget *modal) {
        auto *preview = qobject_cast<forms::TCF_Preview7 *>(modal);
        ASSERT_NE(preview, nullptr);
        parent = preview->parentWidget();
        EXPECT_TRUE(form.BotaoClicado) << "guarded while the preview is up";
        // A press on the form while its preview runs does nothing.
        form.B_Visualiza->click();
        pages = preview->ppViewer1->absolutePageNo();
    });
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(parent, nullptr) << "not owned by the form";
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(sample.generations, 1);
    EXPECT_EQ(form.events.size(), 1);
    EXPECT_FALSE(form.BotaoClicado);
    // Looks through all top-level windows, because a preview without a parent would not be found
    // among the form's children.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<forms::TCF_Preview7 *>(w), nullptr) << "released after closing";
}

} // namespace
