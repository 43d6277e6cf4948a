/*
 * Tests the lookup dialog that can return several rows. A test fills parametrosPesquisa, creates a
 * DialogDriver whose callback plays the user, and calls Open, which runs a first search before any
 * window appears. If that search finds exactly one row, Open returns it without showing the
 * window. Otherwise the result tells three outcomes apart: no value when the user cancels or the
 * preparation fails, an empty list when OK is pressed with nothing marked, and the values of the
 * marked rows otherwise. Open puts the parameters back to their defaults, so they are filled again
 * before each call.
 */
#include "lookup/pesquisaglobal7report.h"

#include "lookupfixture.h"
#include "tests/common/screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace lookuptest;

namespace {

// Compared in full by SituationBoxes, so the wording, the quotes and the space before the
// exclamation mark all count.
const QString kNeitherSituation =
    QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");

// In this grid column 0 holds the check marks and the data starts at column 1. The default field
// number counts data columns only: 1 is the destination code and 2 its description.
class MultiSelection : public PlantTest
{
protected:
    void SetUp() override
    {
        PlantTest::SetUp();
        dialog = std::make_unique<TF_PesquisaGlobal7Report>(connection());
    }
    void TearDown() override
    {
        // The dialog was built on the fixture's connection, so it has to go before the base class
        // tears that down.
        dialog.reset();
        PlantTest::TearDown();
    }
    /// Fills the parameters as the report's pickers do and opens the dialog with the
    /// search box holding `text`.
    std::optional<QStringList> open(const QString &text = {}, bool multiple = true)
    {
        // Set before Open because the first search already uses this text.
        dialog->Word_Search->setText(text);
        dialog->parametrosPesquisa.Sql = destinations();
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = multiple;
        return dialog->Open();
    }
    // Checks that nothing from one call is left for the next. The tests use it after confirming,
    // after cancelling and after errors, since the reset must happen on each of those ways out.
    void expectDefaults()
    {
        const TParametrosPesquisa &p = dialog->parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.ResultField.toInt(), 1);
        EXPECT_EQ(p.DefaultField.toInt(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt(), 3);
        EXPECT_EQ(p.Style, pgWordSearch);
    }
    QTableView *grid() { return dialog->cxGrid1; }
    // Clicks the check cell of a row. It toggles, so a second call for the same row removes the
    // mark.
    void mark(int row) { clickCell(grid(), row, 0); }

    std::unique_ptr<TF_PesquisaGlobal7Report> dialog;
};

TEST_F(MultiSelection, OneRowConfirmsAtOnceEvenUnmarked)
{
    // In multiple mode the query carries a leading mark column, and the row is returned although
    // nobody marked it. In single mode the first selected column is the value.
    struct Case
    {
        bool multiple;
        QString sql;
    } cases[] = {
        {true, destinations()},
        // Without multi-selection the first column is the value.
        {false,
         QStringLiteral("select d.sigla \"Destino\", d.descricao from korva_pec.destino_abate d")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.multiple);
        // The callback only runs if the window is shown, which would be the failure here;
        // inspected() confirms below that it did not.
        DialogDriver driver(
            [](QDialog *) { ADD_FAILURE() << "the dialog should have confirmed itself"; }, false);
        dialog->Word_Search->setText(QStringLiteral("ue"));
        dialog->parametrosPesquisa.Sql = c.sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = c.multiple;
        // Moves the search to the code column. With the default of 2 the text "ue" would be looked
        // for in the descriptions.
        dialog->parametrosPesquisa.DefaultField = 1;
        EXPECT_EQ(dialog->Open(), QStringList({"UE"}));
        EXPECT_FALSE(driver.inspected());
        expectDefaults();
    }
}

TEST_F(MultiSelection, ShowsActiveRowsAndOkWithoutMarksGivesAnEmptyList)
{
    QStringList shown;
    QString firstSearchColumn;
    DialogDriver driver([&](QDialog *) {
        shown = gridColumn(grid(), 1);
        firstSearchColumn = dialog->ComboBox1->currentText();
        EXPECT_FALSE(dialog->pnlAtivo->isHidden());
        EXPECT_FALSE(dialog->pnlMultiplasSelecao->isHidden());
        // Default operator number 3, checked in expectDefaults, is the entry "Contendo".
        EXPECT_EQ(dialog->ComboBox2->currentText(), QStringLiteral("Contendo"));
        QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
    });
    const auto result = open();
    // CHN and RUS are inactive, so they are missing until the box for inactive rows is ticked.
    EXPECT_EQ(shown, QStringList({"SIF", "UE", "USA"}));
    EXPECT_EQ(firstSearchColumn, QStringLiteral("Descrição"));
    // An assertion that stops the test, because the next line dereferences the result. An empty
    // list means OK without marks and must not be confused with no value, which means cancelled.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isEmpty());
    expectDefaults();
}

TEST_F(MultiSelection, CancelEscapeAndCloseBoxGiveNothingAndReset)
{
    const std::function<void()> ways[] = {
        [this] { QTest::mouseClick(dialog->B_Cancela, Qt::LeftButton); },
        [this] { QTest::keyClick(grid(), Qt::Key_Escape); },
        [this] { dialog->close(); },
    };
    for (const auto &cancel : ways) {
        DialogDriver driver([&](QDialog *) {
            // With a row marked, a cancel that was wrongly taken as a confirmation would return
            // SIF instead of nothing.
            mark(0);
            cancel();
            EXPECT_FALSE(dialog->isVisible());
        });
        // open() does not set this field, so it is given a non-default value here to show that
        // cancelling clears it too.
        dialog->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        EXPECT_FALSE(open().has_value());
        EXPECT_TRUE(driver.inspected());
        expectDefaults();
    }
}

TEST_F(MultiSelection, MarkedRowsComeBackInRowOrder)
{
    DialogDriver driver([&](QDialog *) {
        // Clicks rows 2, 0, 1 and 1 again, which leaves rows 0 and 2 marked. The result follows
        // the grid and not the clicks: SIF, then USA.
        mark(2);
        mark(0);
        mark(1);
        mark(1); // a second click takes the mark off
        QTest::keyClick(grid(), Qt::Key_Return);
    });
    EXPECT_EQ(open(), QStringList({"SIF", "USA"}));
}

TEST_F(MultiSelection, DoubleClickAddsItsRowToTheMarkedOnes)
{
    DialogDriver driver([&](QDialog *) {
        mark(2);
        // Row 1 is not marked, but the double click confirms and adds it to the marked row 2. The
        // result is again in row order, UE before USA.
        clickCell(grid(), 1, 2, true);
    });
    EXPECT_EQ(open(), QStringList({"UE", "USA"}));
}

TEST_F(MultiSelection, ANewSearchOrACheckBoxClickDropsTheMarks)
{
    // Three ways to run the search again: Return in the search box, F3 in the grid, and a click on
    // the box for inactive rows.
    const std::function<void()> searches[] = {
        [this] {
            dialog->Word_Search->setFocus();
            QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
        },
        [this] { QTest::keyClick(grid(), Qt::Key_F3); },
        [this] { QTest::mouseClick(dialog->chkInativos, Qt::LeftButton); },
    };
    for (const auto &search : searches) {
        QStringList afterSearch;
        DialogDriver driver([&](QDialog *) {
            mark(0);
            mark(1);
            search();
            // Reads the check state from column 0 of the model, writing "x" for a marked row and
            // "-" for an unmarked one.
            for (int row = 0; row < grid()->model()->rowCount(); ++row)
                afterSearch.append(
                    grid()->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked
                        ? "x"
                        : "-");
            QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
        });
        const auto result = open();
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->isEmpty());
        // Without this check an empty grid would pass the next one, since it holds no "x" either.
        EXPECT_FALSE(afterSearch.isEmpty());
        EXPECT_FALSE(afterSearch.contains("x"));
    }
}

TEST_F(MultiSelection, EnterInTheSearchBoxStopsSilentlyOnSeveralRows)
{
    QWidget *focusAfter = nullptr;
    QStringList rows;
    DialogDriver driver([&](QDialog *) {
        dialog->RadioIdentico->setChecked(true);
        dialog->Word_Search->setFocus();
        dialog->Word_Search->setText(QStringLiteral("Estados"));
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return); // one row: confirms
        // The single match closes the window at once. The focus is recorded only if it stayed
        // open, where it can be examined.
        if (!dialog->isVisible())
            return;
        focusAfter = QApplication::focusWidget();
    });
    EXPECT_EQ(open(), QStringList({"USA"}));
    Q_UNUSED(rows);

    DialogDriver again([&](QDialog *) {
        dialog->Word_Search->setFocus();
        dialog->Word_Search->setText(QStringLiteral("i")); // several rows
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
        focusAfter = QApplication::focusWidget();
        rows = gridColumn(grid(), 1);
        // After a search with several rows the first one is current, even though the focus is
        // still in the search box.
        EXPECT_EQ(grid()->currentIndex().row(), 0);
    });
    dialog->RadioIdentico->setChecked(true);
    EXPECT_FALSE(open().has_value());
    EXPECT_EQ(rows, QStringList({"SIF", "UE", "USA"}));
    EXPECT_EQ(focusAfter, dialog->Word_Search); // the silent stop skips the focus move
}

TEST_F(MultiSelection, KeypadEnterAndShiftEnterInTheSearchBoxSearch)
{
    // Qt reports the keypad key as Key_Enter and the main one as Key_Return, so a handler that
    // knew only a plain Key_Return would miss all three cases.
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier},
        {"Shift+keypad Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first search shows SIF, UE and USA unmarked: confirming instead of
        // searching would give an empty list, doing nothing would give none.
        DialogDriver driver([&](QDialog *) {
            dialog->RadioIdentico->setChecked(true);
            dialog->Word_Search->setFocus();
            dialog->Word_Search->setText(QStringLiteral("Estados"));
            QTest::keyClick(dialog->Word_Search, c.key, c.modifiers);
        });
        EXPECT_EQ(open(), QStringList({"USA"}));
    }
}

TEST_F(MultiSelection, NineDataColumnsWithTheFlagLastOpen)
{
    // The repeated columns get the aliases s2, d2 and p2 so that no name occurs twice in the
    // query.
    const QString data = QStringLiteral(
        "d.sigla, d.descricao, d.prioridade, d.tipo_destino, d.classificacao_rastreabilidade, "
        "d.id_destino_abate, d.sigla s2, d.descricao d2, d.prioridade p2");
    struct Case
    {
        bool multiple;
        QString sql;
    } cases[] = {
        {true, QStringLiteral("select 0 SEL, %1, d.ativo from korva_pec.destino_abate d "
                              "where d.tipo_destino = 'P'")
                   .arg(data)},
        {false, QStringLiteral("select %1, d.ativo from korva_pec.destino_abate d "
                               "where d.tipo_destino = 'P'")
                    .arg(data)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.multiple);
        QStringList shown, headers;
        std::vector<int> hidden;
        DialogDriver driver([&](QDialog *) {
            shown = gridColumn(grid(), 1); // the first data column in both modes
            for (int column = 0; column < grid()->model()->columnCount(); ++column) {
                headers << grid()->model()->headerData(column, Qt::Horizontal).toString();
                if (grid()->isColumnHidden(column))
                    hidden.push_back(column);
            }
            // Only multiple mode has a visible check column to click. Single mode leaves the
            // current row alone, so OK returns the first one, SIF, while marking row 1 returns UE.
            if (c.multiple) {
                mark(1);
                r10test::keepScreenshot(dialog.get(), "lookup-multi-nine-columns.png");
            }
            QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
        });
        dialog->Word_Search->clear();
        dialog->parametrosPesquisa.Sql = c.sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = c.multiple;
        const auto result = dialog->Open();
        // Guards the checks below: had the window not opened, the lists they compare would have
        // stayed empty.
        EXPECT_TRUE(driver.inspected());
        EXPECT_EQ(shown, QStringList({"SIF", "UE", "USA"}));
        // The grid has 11 columns in both modes: the mark column at 0, the nine data columns at 1
        // to 9 and the flag at 10. The flag is hidden in both, and the mark column only in single
        // mode.
        const std::vector<int> hiddenExpected =
            c.multiple ? std::vector<int>{10} : std::vector<int>{0, 10};
        EXPECT_EQ(hidden, hiddenExpected);
        ASSERT_EQ(headers.size(), 11);
        // Upper-cased before comparing, so the check does not depend on the case in which the
        // database reports unquoted names.
        EXPECT_EQ(headers[9].toUpper(), QStringLiteral("P2"));
        EXPECT_EQ(headers[10].toUpper(), QStringLiteral("ATIVO"));
        EXPECT_EQ(result, QStringList({c.multiple ? "UE" : "SIF"}));
    }
}

TEST_F(MultiSelection, TheCallersFlagNameReachesTheDatabaseAsOracleFoldsIt)
{
    // "ativo" and "Ativo" must both be sent as "ATIVO", while a name with a space and an accent is
    // quoted exactly as given. The third query therefore gives its flag column that very alias.
    struct Case
    {
        const char *sql;
        const char *name;
        const char *condition;
    } cases[] = {
        {"select 0 SEL, d.sigla, d.ativo from korva_pec.destino_abate d "
         "where d.tipo_destino = 'P'",
         "ativo", "AND \"ATIVO\" = 1"},
        {"select 0 SEL, d.sigla, d.ativo from korva_pec.destino_abate d "
         "where d.tipo_destino = 'P'",
         "Ativo", "AND \"ATIVO\" = 1"},
        // Not a plain name: Oracle knows it only as written.
        {"select 0 SEL, d.sigla, d.ativo \"Ativo Já\" from korva_pec.destino_abate d "
         "where d.tipo_destino = 'P'",
         "Ativo Já", "AND \"Ativo Já\" = 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatementTrace trace(connection());
        QStringList shown;
        DialogDriver driver([&](QDialog *) { shown = gridColumn(grid(), 1); });
        dialog->Word_Search->clear();
        dialog->parametrosPesquisa.Sql = QString::fromUtf8(c.sql);
        dialog->parametrosPesquisa.nomeCampoAtivo = QString::fromUtf8(c.name);
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        EXPECT_FALSE(dialog->Open().has_value());
        EXPECT_EQ(shown, QStringList({"SIF", "UE", "USA"})) << driver.messages().join('\n').toStdString();
        // The text of the condition is checked only when statements are being recorded. The rows
        // compared above show in either case that the filter took effect.
        if (trace.recording()) {
            EXPECT_EQ(trace.holding(QString::fromUtf8(c.condition)).size(), 1)
                << trace.holding(QStringLiteral("AND")).join('\n').toStdString();
        }
    }
}

TEST_F(MultiSelection, NumbersComeBackWithoutGroupSeparators)
{
    // A default-constructed QLocale takes the current default, which is kept here to be put back.
    const QLocale before;
    // Brazilian Portuguese writes this number as 1.234.567,5 with grouping. The value returned
    // must keep the decimal comma but have no dots.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    DialogDriver driver(
        [](QDialog *) { ADD_FAILURE() << "the dialog should have confirmed itself"; }, false);
    dialog->Word_Search->clear();
    dialog->parametrosPesquisa.Sql =
        QStringLiteral("select 0 SEL, 1234567.5 VALOR, i.descricao from korva_pec.idade i "
                       "where i.id_idade = 1");
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto result = dialog->Open();
    // The default locale belongs to the whole process, so it is restored as soon as Open returns
    // and before the result is compared.
    QLocale::setDefault(before);
    EXPECT_EQ(result, QStringList({"1234567,5"}));
}

TEST_F(MultiSelection, SelectAllOverAFilteredGridMarksOnlyTheShownRows)
{
    DialogDriver driver([&](QDialog *) {
        mark(0); // SIF, before the grid is filtered
        // The title position is worked out by hand because the filter menu is requested on column
        // 1, the destination code, with a context menu event and not a mouse click.
        const QRect title = grid()->horizontalHeader()->rect();
        const int x = grid()->horizontalHeader()->sectionViewportPosition(1) + 5;
        const QPoint at(x, title.center().y());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                grid()->horizontalHeader()->viewport()->mapToGlobal(at));
        // Arranged before the event is sent, because the menu opens while sendEvent is still
        // running.
        pickFromNextMenu(QStringLiteral("USA"));
        QApplication::sendEvent(grid()->horizontalHeader()->viewport(), &event);
        EXPECT_EQ(gridColumn(grid(), 1), QStringList({"USA"}));
        QTest::mouseClick(dialog->b_SelecionarTodos, Qt::LeftButton);
        QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
    });
    // SIF was marked before the filter hid it and keeps its mark. UE was hidden and unmarked when
    // all were selected, so it stays out.
    EXPECT_EQ(open(), QStringList({"SIF", "USA"}));
}

TEST_F(MultiSelection, MarkingButtons)
{
    DialogDriver driver([&](QDialog *) {
        // Selecting all marks SIF, UE and USA; the click on row 1 unmarks UE; inverting leaves
        // only UE; the click on row 0 then adds SIF.
        QTest::mouseClick(dialog->b_SelecionarTodos, Qt::LeftButton);
        mark(1);
        QTest::mouseClick(dialog->b_InverterSelecao, Qt::LeftButton); // only UE marked
        mark(0);
        QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(open(), QStringList({"SIF", "UE"}));

    DialogDriver cleared([&](QDialog *) {
        QTest::mouseClick(dialog->b_SelecionarTodos, Qt::LeftButton);
        QTest::mouseClick(dialog->b_DesmarcarTodos, Qt::LeftButton);
        QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
    });
    // The comparison needs an actual empty list. A cancelled dialog gives no value and would not
    // be equal to it.
    EXPECT_EQ(open(), QStringList());
}

TEST_F(MultiSelection, SituationBoxes)
{
    QStringList inactiveOnly, both, message;
    QStringList keptRows;
    DialogDriver driver([&](QDialog *) {
        // The dialog opens with only the active rows shown, so the three clicks go from active to
        // both, then to inactive only, then to neither.
        QTest::mouseClick(dialog->chkInativos, Qt::LeftButton); // both
        both = gridColumn(grid(), 1);
        QTest::mouseClick(dialog->chkAtivos, Qt::LeftButton); // inactive only
        inactiveOnly = gridColumn(grid(), 1);
        // Has to be in place before the click that unticks the last box, since the message appears
        // during that click.
        MessageAnswer answer;
        QTest::mouseClick(dialog->chkInativos, Qt::LeftButton); // neither
        message = answer.texts();
        keptRows = gridColumn(grid(), 1);
    });
    EXPECT_FALSE(open().has_value());
    EXPECT_EQ(both, QStringList({"SIF", "UE", "CHN", "USA", "RUS"}));
    EXPECT_EQ(inactiveOnly, QStringList({"CHN", "RUS"}));
    EXPECT_EQ(message, QStringList({kNeitherSituation}));
    // The refusal comes before any new search, so the rows of the last valid choice stay in the
    // grid.
    EXPECT_EQ(keptRows, inactiveOnly);
}

TEST_F(MultiSelection, InactiveRowsAreRedAndTheCurrentRowWhiteOnNavy)
{
    QImage image;
    QRect currentCell, inactiveCell, activeCell;
    DialogDriver driver([&](QDialog *) {
        QTest::mouseClick(dialog->chkInativos, Qt::LeftButton); // SIF UE CHN USA RUS
        // UE becomes the current row, leaving CHN in row 2 as an inactive row and USA in row 3 as
        // an active one that are not current.
        clickCell(grid(), 1, 2);
        currentCell = grid()->visualRect(grid()->model()->index(1, 2));
        inactiveCell = grid()->visualRect(grid()->model()->index(2, 2));
        activeCell = grid()->visualRect(grid()->model()->index(3, 2));
        // Taken inside the callback, while the window is still up. visualRect gives viewport
        // coordinates, which is why the viewport is grabbed and not the whole grid.
        image = grid()->viewport()->grab().toImage();
    });
    EXPECT_FALSE(open().has_value());
    ASSERT_FALSE(image.isNull());
    // Cell rectangles are in logical units but the image is in device pixels, so at a ratio of 2 a
    // cell at x 50 starts at image column 100.
    const qreal ratio = image.devicePixelRatio();
    // Collects the distinct colours inside a cell, leaving out its outermost pixels, where the
    // grid lines run, and masking off the alpha byte. Text edges are blended with the background,
    // so the checks ask whether the pure colour occurs at all.
    auto pixels = [&](const QRect &cell) {
        QSet<QRgb> colours;
        const QRect r(cell.topLeft() * ratio, cell.size() * ratio);
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                colours.insert(image.pixel(x, y) & 0xffffff);
        return colours;
    };
    // The centre pixel is read as background, so the description shown in this cell must not reach
    // its middle.
    EXPECT_EQ(QColor(image.pixel(currentCell.center() * ratio)), QColor(10, 36, 106));
    EXPECT_TRUE(pixels(currentCell).contains(0xffffff));
    EXPECT_TRUE(pixels(inactiveCell).contains(0xff0000));
    EXPECT_FALSE(pixels(activeCell).contains(0xff0000));
    EXPECT_TRUE(pixels(activeCell).contains(0x000000));
}

TEST_F(MultiSelection, AccentedTextUnderUpperCaseFindsNothing)
{
    struct Case
    {
        // A pointer to member, so the table can name a radio button before it is looked up on the
        // current dialog.
        QRadioButton *TF_PesquisaGlobal7Report::*radio;
        std::optional<QStringList> expected;
    } cases[] = {
        // "ção" becomes "çãO" on the client, while the database upper-cases every letter.
        {&TF_PesquisaGlobal7Report::RadioMaiuscula, std::nullopt},
        {&TF_PesquisaGlobal7Report::RadioIdentico, QStringList({"SIF"})},
    };
    for (const auto &c : cases) {
        int rowsShown = -1;
        DialogDriver driver([&](QDialog *) { rowsShown = grid()->model()->rowCount(); });
        (dialog.get()->*c.radio)->setChecked(true);
        // Under RadioMaiuscula no row matches and the window ends without a value. Under
        // RadioIdentico only SIF, Serviço de Inspeção Federal, matches and is confirmed at once.
        EXPECT_EQ(open(QStringLiteral("ção")), c.expected);
        if (!c.expected) {
            EXPECT_EQ(rowsShown, 0);
        }
    }
}

TEST_F(MultiSelection, FirstSearchFailuresLeaveTheWindowOpenAndEmpty)
{
    struct Case
    {
        // In both cases the query itself can be prepared and the failure comes with the first
        // search, so the window still opens, without rows, and shows one message.
        const char *name;
        QString sql;
        int defaultField;
        bool activeShown;
    } cases[] = {
        // Mentions ATIVO only in a condition: the filter comes on and names a missing column.
        {"mentions ATIVO",
         QStringLiteral("select 0 SEL, i.id_idade \"Código\", i.descricao \"Descrição\" "
                        "from korva_pec.idade i where i.descricao <> 'INATIVO'"),
         2, true},
        {"default field beyond the columns",
         QStringLiteral("select 0 SEL, i.id_idade, i.descricao from korva_pec.idade i"), 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int rowsShown = -1;
        bool activeShown = false;
        // Starts as a text that no column has, so an empty value below can only come from the
        // combo box.
        QString searchColumn = QStringLiteral("?");
        DialogDriver driver([&](QDialog *) {
            rowsShown = grid()->model()->rowCount();
            activeShown = !dialog->pnlAtivo->isHidden();
            searchColumn = dialog->ComboBox1->currentText();
        });
        dialog->Word_Search->clear();
        dialog->parametrosPesquisa.Sql = c.sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        dialog->parametrosPesquisa.DefaultField = c.defaultField;
        EXPECT_FALSE(dialog->Open().has_value());
        // Stops the test when there is no message, because first() must not be called on an empty
        // list.
        ASSERT_EQ(driver.messages().size(), 1);
        EXPECT_FALSE(driver.messages().first().isEmpty());
        EXPECT_EQ(rowsShown, 0);
        EXPECT_EQ(activeShown, c.activeShown);
        // Field 5 lies beyond the two data columns, so nothing is selected in the search combo
        // box. The other case uses field 2, which exists.
        if (c.defaultField > 2) {
            EXPECT_TRUE(searchColumn.isEmpty());
        }
        expectDefaults();
    }
}

TEST_F(MultiSelection, PreparationErrorsAreSwallowed)
{
    // Builds eleven constants with aliases, "0 C0" to "10 C10". NineDataColumnsWithTheFlagLastOpen
    // shows that ten columns after the mark column still open, so this is one too many.
    QStringList tooWide;
    for (int i = 0; i < 11; ++i)
        tooWide.append(QStringLiteral("%1 C%1").arg(i));
    const QString queries[] = {
        QStringLiteral("select 0 SEL, ") + tooWide.join(", ") +
            QStringLiteral(" from korva_pec.idade"),
        QStringLiteral("select 0 SEL, x from tabela_que_nao_existe"),
    };
    for (const QString &sql : queries) {
        DialogDriver driver([](QDialog *) { ADD_FAILURE() << "the dialog should not show"; },
                            false);
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // The caller gets no value, just as after a cancel, and no window is shown. The parameters
        // must be reset on this path as well.
        EXPECT_FALSE(dialog->Open().has_value());
        expectDefaults();
    }
}

TEST_F(MultiSelection, ValuesAlreadyInTheListFilterAreLeftOut)
{
    // Inserted before Open so that the first search already leaves SIF out. Two active rows
    // remain, which is enough for the window to open and not confirm a single row by itself.
    execute(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'SIF')"));
    QStringList shown;
    DialogDriver driver([&](QDialog *) { shown = gridColumn(grid(), 1); });
    EXPECT_FALSE(open().has_value());
    EXPECT_EQ(shown, QStringList({"UE", "USA"}));
}

} // namespace
