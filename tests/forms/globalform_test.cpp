/*
 * Shows TCF_Global_Form7 as an active window and sends it key events, checking its geometry, its
 * toolbar and how Enter moves the focus. EnterForm supplies a form with controls in a known tab
 * order, built anew for each key or column tried, so no focus or text carries over. The provider
 * flag tests need no window: their fixture opens a query on a one-row SQLite table, calls
 * SetFlagKey and SetFlagField without a form, and compares the fields' flags as short strings.
 */
#include "forms/globalform7.h"
#include "forms/numedit.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "formstest.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

using forms::TCF_Global_Form7;

namespace {

// ---- the window ---------------------------------------------------------------

TEST(GlobalFormTest, FixedCentredWindowWithAWhiteToolbarStrip)
{
    TCF_Global_Form7 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(form.size(), QSize(615, 335));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable";
    ASSERT_TRUE(formstest::showActive(form));
    EXPECT_EQ(form.Panel_ToolBar->geometry(), QRect(0, 0, 615, 37));
    EXPECT_EQ(form.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form.Panel_TopToolBar->height(), 5);
    // QRect::bottom() is top + height - 1, so a strip 37 pixels high ends at 36 and the client
    // area starts at 37.
    EXPECT_EQ(form.Bevel_Panel->geometry().bottom(), 36) << "the rule closes the strip";
    EXPECT_EQ(form.clientArea()->geometry().top(), 37);
    const QRect screen = form.screen()->availableGeometry();
    // Allows one pixel for integer rounding of the two centres, plus whatever width the window
    // frame adds to the form.
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()),
              1 + (form.frameGeometry().width() - form.width()));

    QToolButton *button = form.addToolButton("B_Teste", "&Teste", "Uma dica");
    EXPECT_EQ(button->parentWidget(), form.ToolBar1);
    EXPECT_EQ(button->height(), 26);
    EXPECT_GE(button->width(), 65);
    EXPECT_TRUE(button->font().bold());
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), forms::captionColor());
    EXPECT_EQ(button->toolTip(), "Uma dica");
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST(GlobalFormTest, EscapeDoesNotCloseIt)
{
    TCF_Global_Form7 form;
    auto *edit = new QLineEdit(form.clientArea());
    ASSERT_TRUE(formstest::showActive(form));
    edit->setFocus();
    // The key goes to a focused child, as a user's would, so it also covers an Escape that the
    // edit passes up to the form.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

// ---- Enter as Tab -------------------------------------------------------------

/// A form with one control of each kind in a column, then a grid and a last edit.
class EnterForm
{
public:
    // The controls are created without a parent; the layout hands them to clientArea as the rows
    // are added. The order of the addRow calls therefore gives the tab order that the Enter tests
    // expect, and the form owns the controls, so the raw pointers are never deleted here.
    EnterForm()
    {
        auto *layout = new QFormLayout(form.clientArea());
        edit = new QLineEdit;
        memo = new QPlainTextEdit;
        combo = new QComboBox;
        combo->addItems({"Conforme", "Não Conforme", "Todas"});
        number = new forms::TNumEdit;
        grid = new QTableView;
        model.setRowCount(3);
        model.setColumnCount(3);
        grid->setModel(&model);
        last = new QLineEdit;
        layout->addRow("edit", edit);
        layout->addRow("memo", memo);
        layout->addRow("combo", combo);
        layout->addRow("number", number);
        layout->addRow("grid", grid);
        layout->addRow("last", last);
        // Replaces the form's fixed height of 335 to give the six rows room; the width stays 615.
        form.setFixedSize(615, 500);
    }
    TCF_Global_Form7 form;
    QStandardItemModel model;
    QLineEdit *edit;
    QPlainTextEdit *memo;
    QComboBox *combo;
    forms::TNumEdit *number;
    QTableView *grid;
    QLineEdit *last;
};

TEST(GlobalFormTest, EnterMovesToTheNextControlAsTabDoes)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const Case &k : keys) {
        SCOPED_TRACE(k.name);
        EnterForm f;
        ASSERT_TRUE(formstest::showActive(f.form));
        f.edit->setFocus();
        // Ends at the grid because Enter inside a grid moves between columns instead of leaving
        // it.
        const std::vector<QWidget *> chain = {f.memo, f.combo, f.number, f.grid};
        for (QWidget *next : chain) {
            // Sent to whichever control has the focus now, so each step starts where the previous
            // one really ended.
            QTest::keyClick(QApplication::focusWidget(), k.key, k.mods);
            EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
        }
        // A QPlainTextEdit inserts a line break on Enter by itself, so an empty text shows that
        // the key was taken before the memo acted on it.
        EXPECT_EQ(f.memo->toPlainText(), QString()) << "the memo got no line break";
    }
}

TEST(GlobalFormTest, CtrlEnterIsLeftToTheControl)
{
    EnterForm f;
    ASSERT_TRUE(formstest::showActive(f.form));
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.edit);
}

TEST(GlobalFormTest, EnterInAGridStepsToTheNextColumnAndWraps)
{
    struct Case
    {
        int column;
        int expected;
    };
    // The model has three columns, so Enter in column 2 wraps to column 0 of the same row, not to
    // the next row.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 0}};
    for (const Case &c : cases) {
        EnterForm f;
        ASSERT_TRUE(formstest::showActive(f.form));
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.model.index(1, c.column));
        // The view emits activated when it handles Enter itself, so a count of 1 shows the key
        // reached it once besides moving the column.
        QSignalSpy activated(f.grid, &QAbstractItemView::activated);
        QTest::keyClick(f.grid, Qt::Key_Return);
        EXPECT_EQ(f.grid->currentIndex(), f.model.index(1, c.expected))
            << "from column " << c.column;
        EXPECT_EQ(QApplication::focusWidget(), f.grid);
        EXPECT_EQ(activated.count(), 1) << "the grid still receives its Enter";
        EXPECT_TRUE(f.form.isVisible());
    }
}

TEST(GlobalFormTest, EnterLeavesANumberFieldOnlyWithinItsRange)
{
    EnterForm f;
    ASSERT_TRUE(formstest::showActive(f.form));
    f.number->SetMinValue(1);
    f.number->SetMaxValue(10);
    f.number->setFocus();
    // 11 is above the maximum of 10, so Enter keeps the focus in the field; 7 lies within 1 to 10
    // and lets it go on to the grid.
    f.number->setText("11");
    QTest::keyClick(f.number, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.number);
    f.number->setText("7");
    QTest::keyClick(f.number, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
}

// ---- provider flags -----------------------------------------------------------

class ProviderFlagsTest : public ::testing::Test
{
protected:
    // Builds the table through the sqlite3 C interface and closes that handle before the
    // connection opens the same file. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        const QString path = dir.filePath("flags.db");
        sqlite3 *handle = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle,
                               "CREATE TABLE EMPRESA_PRODUTO(CODIGO_EMPRESA NUMBER, CODIGO NUMBER, "
                               "DESCRICAO VARCHAR2(40), PESO NUMBER(10,3));"
                               "INSERT INTO EMPRESA_PRODUTO VALUES (1, 10, 'Meia carcaça', 120.5);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(handle);
        connection.setDriverId("Ora");
        connection.params().setValue("Database", path);
        connection.open();
        freshQuery();
    }

    // Replaces the query with a newly opened one, which discards flags set by an earlier case.
    // CODIGO then starts hidden and required, DESCRICAO required, PESO hidden, and CODIGO_EMPRESA
    // untouched.
    void freshQuery()
    {
        query = std::make_unique<db::Query>(connection);
        query->setSql("SELECT CODIGO_EMPRESA, CODIGO, DESCRICAO, PESO FROM EMPRESA_PRODUTO");
        query->open();
        // A mixed starting point: hidden on one field, required on two.
        query->fieldByName("PESO").providerFlags |= db::pfHidden;
        query->fieldByName("CODIGO").providerFlags |= db::pfHidden;
        query->fieldByName("CODIGO").required = true;
        query->fieldByName("DESCRICAO").required = true;
    }

    // Gives one word per field in SELECT order, with a dash for each flag not set and a trailing r
    // only when the field is required. A required field that is updatable and in the where clause
    // reads "UW--r".
    std::string flagsOf() const
    {
        QStringList out;
        for (const db::Field &f : query->fields()) {
            QString flags;
            flags += f.providerFlags & db::pfInUpdate ? "U" : "-";
            flags += f.providerFlags & db::pfInWhere ? "W" : "-";
            flags += f.providerFlags & db::pfInKey ? "K" : "-";
            flags += f.providerFlags & db::pfHidden ? "H" : "-";
            flags += f.required ? "r" : "";
            out << flags;
        }
        return out.join(' ').toStdString();
    }

    // Members are destroyed in reverse order: the query goes before the connection it was built
    // on, and the folder holding the database goes last.
    QTemporaryDir dir;
    db::Connection connection{"ProviderFlagsTest"};
    std::unique_ptr<db::Query> query;
};

TEST_F(ProviderFlagsTest, SetFlagKeyMarksTheKeyInAnyOrderAndCaseSensitively)
{
    struct Case
    {
        QStringList keys;
        const char *flags;
    };
    // With a non-empty list, named fields become UWK and lose hidden, as CODIGO does, while the
    // others lose W but keep hidden, as PESO does. Names that match nothing raise no error, yet W
    // is still cleared everywhere. An empty list changes nothing.
    const Case cases[] = {
        {{"CODIGO_EMPRESA", "CODIGO"}, "UWK- UWK- U--- U--H"},
        {{"CODIGO", "CODIGO_EMPRESA"}, "UWK- UWK- U--- U--H"},
        {{"codigo", "NAO_EXISTE"}, "U--- U--H U--- U--H"},
        {{}, "UW-- UW-H UW-- UW-H"},
    };
    for (const Case &c : cases) {
        freshQuery();
        TCF_Global_Form7::SetFlagKey(*query, c.keys);
        // Required switches are not SetFlagKey's business.
        std::string flags = flagsOf();
        // Drops the required marks so that the four flag letters alone are compared.
        std::erase(flags, 'r');
        EXPECT_EQ(flags, c.flags) << c.keys.join(',').toStdString();
    }
}

TEST_F(ProviderFlagsTest, SetFlagFieldSetsExactlyTheFlagsAndClearsRequired)
{
    // The given flags replace the old ones instead of being added: 0 also removes hidden from
    // CODIGO, and required is cleared on both named fields. Fields not named keep their state.
    TCF_Global_Form7::SetFlagField(*query, {"CODIGO", "DESCRICAO"}, 0);
    EXPECT_EQ(flagsOf(), "UW-- ---- ---- UW-H");
    TCF_Global_Form7::SetFlagField(*query, {"PESO"}, db::pfInUpdate | db::pfInKey);
    EXPECT_EQ(flagsOf(), "UW-- ---- ---- U-K-");
}

TEST_F(ProviderFlagsTest, SetFlagFieldStopsAtAnUnknownFieldAfterChangingTheOnesBefore)
{
    EXPECT_THROW(
        TCF_Global_Form7::SetFlagField(*query, {"CODIGO", "NAO_EXISTE", "DESCRICAO"}, db::pfInKey),
        db::DatabaseError);
    // Nothing is rolled back: CODIGO already has its new flags and is no longer required, while
    // DESCRICAO, listed after the unknown name, keeps "UW--r".
    EXPECT_EQ(flagsOf(), "UW-- --K- UW--r UW-H");
}

} // namespace
