// The report window driven with keys and clicks, on the small plant.
#include "plantfixture.h"
#include "qtprint.h"

#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "engine/engine.h"
#include "forms/preview7.h"
#include "lookup/pesquisaglobal7report.h"
#include "reports/nullabledateedit.h"
#include "reports/r10queries.h"
#include "reports/rmaparegistrophv10.h"
#include "reports/showformulario.h"
#include "tests/common/modal.h"
#include "tests/common/screenshots.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <tuple>

using namespace reports;

namespace {

// Opens the report form on a small test plant and works it as a user would, through focus, key and
// mouse events. The tests then read the outcome from the widgets, the form's Filtros and
// Selecao(), and the rows counted in the plant. Where a step opens a modal window, a watch is set
// up before the triggering key or click, because its handler must act on the window while it is
// open. The clock test at the end does without this fixture and passes ShowFormulario its own
// clocks.
class WindowTest : public ::testing::Test
{
protected:
    // The plant member is already built when this body runs, so the connection is read after the
    // plant exists.
    WindowTest()
    {
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(*Global_Library->DBXConnection);
        form = std::make_unique<TF_RMapaRegistroPHV10>();
        form->show();
        // Focus and mouse events need a window that is really on screen. EXPECT is used because
        // the ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    ~WindowTest() override
    {
        // Members are destroyed after this body, so without the explicit reset the form would
        // outlive the picker. The order is form, picker, then plant.
        form.reset();
        delete F_PesquisaGlobal7Report;
        F_PesquisaGlobal7Report = nullptr;
    }

    // Takes the date as day, month and year digits without separators: "06052024" becomes 6 May
    // 2024.
    void typeDate(const QString &digits)
    {
        form->cxDateEditDataAbate->setFocus();
        form->cxDateEditDataAbate->selectAll();
        QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_Delete);
        // Home puts the cursor at the start, so the first digit typed lands in the day.
        QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_Home);
        QTest::keyClicks(form->cxDateEditDataAbate, digits);
    }

    // Enters one memo line per list item, exactly as given, including leading and trailing spaces.
    void typeLines(QPlainTextEdit *memo, const QStringList &lines)
    {
        memo->setFocus();
        for (int i = 0; i < lines.size(); ++i) {
            // Ctrl+Return goes between items, not before the first or after the last, so {"1",
            // "2"} sends it once and leaves no empty line at the end.
            if (i > 0)
                QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
            QTest::keyClicks(memo, lines[i]);
        }
    }

    // Declared before the form so that it is built first and destroyed last.
    PlantFixture plant;
    std::unique_ptr<TF_RMapaRegistroPHV10> form;
};

TEST_F(WindowTest, ShowsLinesTodayAndTodas)
{
    EXPECT_EQ(form->windowTitle(), QString("R10 - Registro de pH em Meias Carcaças"));
    EXPECT_EQ(form->DBLookupComboBoxLinha->count(), 3);
    EXPECT_EQ(form->DBLookupComboBoxLinha->currentText(), QString("Abate Auxiliar"));
    EXPECT_EQ(form->cxDateEditDataAbate->date(), QDate::currentDate());
    EXPECT_EQ(form->SituacaoIndex(), 2);
    // The switch is already loaded for the line shown at start, before the user has chosen one.
    EXPECT_TRUE(form->Filtros.ImprimiDataEmissao);
    for (QLabel *label : {form->lblDestinos, form->txtLote, form->txtCamara, form->txtIdade})
        EXPECT_EQ(label->text(), QString("<Todas>"));
    r10test::keepScreenshot(form.get(), "r10-window.png");
    // Leaving the empty lot memo names the lots in the masculine.
    form->edtLote->setFocus();
    form->edtCamara->setFocus();
    EXPECT_EQ(form->txtLote->text(), QString("<Todos>"));
}

TEST_F(WindowTest, TheEmissionSwitchIsReadForTheLineChosenInTheList)
{
    // Company 1 prints the emission date, company 4 does not.
    struct Step
    {
        const char *line;
        // The expected values alternate, starting from true, so each step has to flip the switch;
        // a value left over from the previous line fails.
        bool imprimi;
    } steps[] = {{"Linha Filial", false},
                 {"Linha Bovinos", true},
                 {"Linha Filial", false},
                 {"Abate Auxiliar", true}};
    reports::LinhaLookupCombo *combo = form->DBLookupComboBoxLinha;
    ASSERT_TRUE(form->Filtros.ImprimiDataEmissao);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.line);
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        // The popup may appear after the click returns, and the keys below are sent to the list
        // itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
        const int target = combo->findText(QString::fromUtf8(step.line));
        // Walks from the current row to the target, so at most one of the two loops sends keys.
        // From "Abate Auxiliar" in row 0 to "Linha Filial" in row 2 it presses Down twice.
        while (list->currentIndex().row() < target)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex().row() > target)
            QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        // Lets events queued by the choice run before the list and the switch are checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(step.line));
        EXPECT_EQ(form->Filtros.ImprimiDataEmissao, step.imprimi);
    }
}

TEST_F(WindowTest, TheEmissionSwitchFollowsTheLineChangedOnTheClosedList)
{
    // Down-arrow and the wheel change the line without opening the list; the report
    // started then must carry the switch of the new line's company.
    reports::LinhaLookupCombo *combo = form->DBLookupComboBoxLinha;
    combo->setFocus();
    ASSERT_EQ(combo->currentText(), QString("Abate Auxiliar"));
    ASSERT_TRUE(form->Selecao().imprimeDataEmissao);
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    // Proves that the two Down keys changed the line on the closed combo, not inside an open
    // popup.
    ASSERT_FALSE(combo->view()->isVisible());
    ASSERT_EQ(combo->currentText(), QString("Linha Filial"));
    EXPECT_FALSE(form->Selecao().imprimeDataEmissao);
    QTest::keyClick(combo, Qt::Key_Up);
    ASSERT_EQ(combo->currentText(), QString("Linha Bovinos"));
    EXPECT_TRUE(form->Selecao().imprimeDataEmissao);

    // One notch of the wheel down, then up.
    const QPoint centre = combo->rect().center();
    // Starts from "Linha Bovinos", where the keys left off: -120 moves on to "Linha Filial" and
    // +120 moves back. One wheel notch is 120, in eighths of a degree.
    for (const auto &[delta, line, imprimi] :
         {std::tuple{-120, "Linha Filial", false}, std::tuple{120, "Linha Bovinos", true}}) {
        QWheelEvent wheel(centre, combo->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the new line can be checked at once.
        QCoreApplication::sendEvent(combo, &wheel);
        ASSERT_EQ(combo->currentText(), QString::fromUtf8(line));
        EXPECT_EQ(form->Selecao().imprimeDataEmissao, imprimi) << line;
    }
}

TEST_F(WindowTest, PickerThenPreviewShowsThePickedHabilitation)
{
    QTest::mouseClick(form->DBLookupComboBoxLinha, Qt::LeftButton);
    QTest::keyClick(form->DBLookupComboBoxLinha, Qt::Key_Down);
    QTest::keyClick(form->DBLookupComboBoxLinha, Qt::Key_Return);
    // 10 is the key of "Linha Bovinos", one row below the starting line; it is not a row number.
    ASSERT_EQ(form->LinhaKeyValue(), 10);
    typeDate("06052024");
    ASSERT_EQ(form->cxDateEditDataAbate->date(), QDate(2024, 5, 6));

    // F3 in the habilitation memo opens the picker; a double click picks "UE".
    QStringList offered;
    // The handler fills offered while the picker is open, and the checks after F3 read it, so the
    // watch must exist before the key is sent.
    r10test::ModalWatch picker([&](QWidget *modal) {
        auto *dialog = qobject_cast<TF_PesquisaGlobal7Report *>(modal);
        if (!dialog)
            return false;
        QTableView *grid = dialog->cxGrid1;
        // The dialog fills its grid with its first search as it shows.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return grid->isVisible() && grid->model() && grid->model()->rowCount() > 0; },
            5000));
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            offered << grid->model()->index(row, 1).data().toString();
        const QModelIndex first = grid->model()->index(0, 1);
        // The model can have rows before the view has laid them out. Until then the cell's
        // rectangle has no height and its centre would be no place to click.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->visualRect(first).height() > 0; }, 5000));
        const QRect cell = grid->visualRect(first);
        r10test::keepScreenshot(dialog, "r10-picker-habilitacao.png");
        // A real double click starts with a press on the row.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the double click did not pick the row at " << cell.x() << ","
                          << cell.y() << " " << cell.width() << "x" << cell.height() << " viewport "
                          << grid->viewport()->width() << "x" << grid->viewport()->height();
            // Closes a picker that is still open, so the test fails with a message and does not
            // hang in the modal window.
            dialog->reject();
        }
        return true;
    });
    form->edtDestinos->setFocus();
    QTest::keyClick(form->edtDestinos, Qt::Key_F3);
    EXPECT_EQ(offered, QStringList({"UE", "CHN", "MI"}));
    EXPECT_EQ(form->edtDestinos->toPlainText(), QString("UE"));
    // The label that read "<Todas>" for an empty memo is blank once a habilitation is filled in.
    EXPECT_EQ(form->lblDestinos->text(), QString());

    // Stays 0 if no preview opens, so the page check below also proves that the preview was shown.
    int pages = 0;
    QStringList habilitations;
    r10test::ModalWatch preview([&](QWidget *modal) {
        auto *window = qobject_cast<forms::TCF_Preview7 *>(modal);
        if (!window)
            return false;
        const engine::Page *page = window->ppViewer1->pageCache()->page(1);
        // With no page to read, the list stays empty and the comparison with "UE" fails, instead
        // of a null pointer being followed.
        if (page) {
            for (const engine::Primitive *p : page->findElement("ppLblProcedencia"))
                habilitations << p->text;
        }
        pages = window->ppViewer1->pageCount();
        r10test::keepScreenshot(window, "r10-preview.png");
        window->reject();
        return true;
    });
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    EXPECT_GE(pages, 1);
    EXPECT_EQ(habilitations, QStringList({"UE"}));
    EXPECT_EQ(form->Filtros.filtrarProcedencia, 1);
    // One habilitation picked means one row written under this key.
    EXPECT_EQ(plant.countClausulaIn(ChaveProcedencia), 1);
}

TEST_F(WindowTest, TheKeyboardIsBackInTheWindowWhenThePreviewCloses)
{
    form->SelectLinha(10);
    typeDate("06052024");
    QApplication::setActiveWindow(form.get());
    // The keys below go to whichever window has the focus, so the form must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    bool previewShown = false;
    r10test::ModalWatch preview([&](QWidget *modal) {
        auto *window = qobject_cast<forms::TCF_Preview7 *>(modal);
        if (!window)
            return false;
        previewShown = true;
        // Sent to the focus window and not to the preview directly, so it closes the preview only
        // if the preview has really taken the keyboard.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape); // "Sair"
        EXPECT_FALSE(window->isVisible());
        return true;
    });
    // A button's accelerator clicks it a moment later, as a click the user can see.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_V, Qt::AltModifier); // "&Visualiza"
    // The key call can return before the delayed click has opened the preview, so the test waits
    // for the watch to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.done(); }, 30000));
    ASSERT_TRUE(previewShown);
    // The keys the user types next go to the report window: Alt+S is its "&Sair".
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
    QWindow *keyboard = QGuiApplication::focusWindow();
    // Stops here if the focus is elsewhere, since the next key would reach the wrong window or
    // none.
    ASSERT_EQ(keyboard, form->windowHandle());
    QTest::keyClick(keyboard, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
}

TEST_F(WindowTest, BadLotLineStopsBeforeAnyListIsWritten)
{
    form->SelectLinha(10);
    typeDate("06052024");
    typeLines(form->edtCamara, {"1", "2"});
    // The leading spaces of "  1" are accepted, while the trailing space of "2 " is refused: the
    // message quotes the second line, not the first.
    typeLines(form->edtLote, {"  1", "2 "});
    r10test::SeenMessage seen;
    auto watch = r10test::answerMessageBox(seen);
    QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QString("'2 ' não é um número inteiro válido"));
    // The chamber list came first and is valid, yet nothing of this start was written.
    EXPECT_EQ(plant.countClausulaIn(ChaveCamara), 0);
    EXPECT_EQ(plant.countClausulaIn(ChaveLote), 0);
    // The filter flag stays off too, although the chamber memo holds two valid numbers.
    EXPECT_EQ(form->Filtros.filtrarCamara, 0);
}

TEST_F(WindowTest, BadInputGivesAMessageAndTheWindowStaysUsable)
{
    struct Case
    {
        // The cases share one form and run in order: the first leaves the date empty and the
        // second types one again.
        std::function<void()> prepare;
        QString message;
    };
    const Case cases[] = {
        {[&] { form->cxDateEditDataAbate->clearDate(); }, "Informe a Data do Abate."},
        {[&] {
             form->SelectLinha(10);
             typeDate("07052024");
         },
         "Nenhuma abertura de câmara encontrada para a linha Linha Bovinos em 07/05/2024 com os "
         "filtros informados."},
    };
    for (const Case &c : cases) {
        c.prepare();
        // A fresh record for each case, so a box that fails to appear leaves the text empty and
        // cannot pass on the previous message.
        r10test::SeenMessage seen;
        auto watch = r10test::answerMessageBox(seen);
        QTest::mouseClick(form->B_Visualiza, Qt::LeftButton);
        EXPECT_EQ(seen.text, c.message);
        EXPECT_FALSE(form->BotaoClicado);
    }
    // The lot picker wants a date first and changes nothing.
    form->cxDateEditDataAbate->clearDate();
    // The second case left a date in the field, which is why it is cleared again above before the
    // lot picker is tried.
    r10test::SeenMessage seen;
    auto watch = r10test::answerMessageBox(seen);
    form->edtLote->setFocus();
    QTest::keyClick(form->edtLote, Qt::Key_F3);
    EXPECT_EQ(seen.text, QString("Atenção! Informe a Data do Abate antes de informar o Lote. "));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_TRUE(form->edtLote->toPlainText().isEmpty());
}

TEST(ShowFormularioTest, ClockRuleForModalWindows)
{
    PlantFixture plant;
    // Both clocks are passed in as functions built on this fixed time, so the result does not
    // depend on the machine's clock.
    const QDateTime local(QDate(2026, 3, 10), QTime(9, 0));
    struct Case
    {
        // How far the first clock runs ahead of the second. Exactly 3 hours (10800 s) still shows
        // the modal window; 10801 s in either direction gives the warning instead. The modeless
        // window is shown even at 10 hours.
        qint64 offsetSecs;
        bool modal;
        bool shown;
        bool warned;
    };
    const Case cases[] = {
        {3 * 3600, true, true, false},
        {3 * 3600 + 1, true, false, true},
        {-3 * 3600 - 1, true, false, true},
        {10 * 3600, false, true, false},
    };
    for (const Case &c : cases) {
        auto *dialog = new QDialog;
        // Turns null when the dialog is deleted, so its release can be checked without touching
        // the old pointer.
        QPointer<QDialog> alive(dialog);
        bool shown = false;
        r10test::SeenMessage seen;
        r10test::ModalWatch watch(
            [&](QWidget *modal) {
                // Either the warning box or the dialog can come up; each is accepted so that the
                // modal call can return.
                if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    r10test::readMessageBox(box, seen);
                    box->accept();
                } else if (modal == dialog) {
                    shown = true;
                    dialog->accept();
                }
                return true;
            },
            c.modal ? 30000 : 0);
        ShowFormulario(
            dialog, c.modal, [&] { return local.addSecs(c.offsetSecs); }, [&] { return local; });
        // The modeless call returns with the window still open, so its visibility is read here and
        // the test deletes it. A modal one must not be deleted here, as ShowFormulario has already
        // released it, even when the warning kept it from showing.
        if (!c.modal) {
            shown = dialog->isVisible();
            delete dialog;
        }
        EXPECT_EQ(shown, c.shown) << c.offsetSecs;
        EXPECT_EQ(seen.seen, c.warned) << c.offsetSecs;
        if (c.warned) {
            EXPECT_EQ(seen.text, clockWarningText());
        }
        EXPECT_TRUE(alive.isNull()) << "a modal window is released, a modeless one is the caller's";
    }
}

} // namespace
