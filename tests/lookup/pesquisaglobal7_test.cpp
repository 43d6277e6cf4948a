/*
 * Opens a single-row lookup dialog on the fixture's database connection and checks the value that
 * Open hands back. Open does not return until the dialog is finished, so a test first creates a
 * DialogDriver, whose callback plays the user while the window is up, and only then calls Open.
 * The callback copies what it saw into locals, which are asserted once Open has returned.
 * Confirming a row gives its result column as a QVariant, and leaving without a choice gives an
 * invalid one.
 */
#include "lookup/pesquisaglobal7.h"

#include "lookupfixture.h"
#include "tests/common/screenshots.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace lookuptest;

namespace {

class SingleSelection : public PlantTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the dialog is constructed on connection().
        PlantTest::SetUp();
        dialog = std::make_unique<TF_PesquisaGlobal7>(connection());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the dialog is destroyed before the base class tears down the
        // connection it was built on.
        dialog.reset();
        PlantTest::TearDown();
    }
    QTableView *grid() { return dialog->DBGrid1; }
    void clickTitle(int column)
    {
        // The position is relative to the header's viewport, so the click must be sent to that
        // viewport and not to the header itself. It lands 5 pixels inside the left edge of the
        // column, at half height.
        QHeaderView *header = grid()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Replaces the search text and starts a search with Return. If exactly one row is left the
    // dialog confirms itself, so a callback may find it already closed afterwards.
    void searchFor(const QString &text)
    {
        dialog->Word_Search->setFocus();
        dialog->Word_Search->setText(text);
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
    }

    // The server's plant has no ROWID (its tables are behind views, and the adapter
    // refuses the word by name): the key, named ROWID, stands in for it, so the
    // dialog's handling of that column is tried on both backends.
    static QString rowidColumn()
    {
        return testbackend::onServer() ? QStringLiteral("d.id_destino_abate")
                                       : QStringLiteral("ROWID");
    }

    // Grid columns count from 0 and the field numbers given to Open from 1. With this query SIGLA
    // is grid column 1 but field 2, because the row key comes first.
    std::unique_ptr<TF_PesquisaGlobal7> dialog;
    const QString destinations =
        QStringLiteral("select %1, d.sigla SIGLA, d.descricao DESCRICAO, "
                       "d.classificacao_rastreabilidade CLASSE "
                       "from korva_pec.destino_abate d where d.tipo_destino = 'P'")
            .arg(testbackend::onServer() ? rowidColumn() + QStringLiteral(" \"ROWID\"")
                                         : rowidColumn());
};

TEST_F(SingleSelection, HiddenRowidIsReturnedAndNotSearchable)
{
    QStringList searchable;
    QString preselected;
    bool rowidHidden = false;
    DialogDriver driver([&](QDialog *) {
        for (int i = 0; i < dialog->ComboBox1->count(); ++i)
            searchable.append(dialog->ComboBox1->itemText(i));
        preselected = dialog->ComboBox1->currentText();
        // The key column is only hidden, not removed, so it keeps index 0 and the visible columns
        // start at 1.
        rowidHidden = grid()->isColumnHidden(0);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Down); // second row in SIGLA order: RUS
        QTest::keyClick(grid(), Qt::Key_Return);
    });
    // DefaultField 2 counts the ROWID entry, so SIGLA is preselected.
    const QVariant rowid =
        dialog->Open(destinations, 1, 2, 3, pgWordSearch, QStringLiteral(" SIGLA "));
    EXPECT_EQ(searchable, QStringList({"SIGLA", "DESCRICAO", "CLASSE"}));
    EXPECT_EQ(preselected, QStringLiteral("SIGLA"));
    EXPECT_TRUE(rowidHidden);
    // The expected key is read through the same backend-dependent expression as the query, so no
    // literal key has to be known here.
    EXPECT_EQ(
        rowid.toString(),
        column(QStringLiteral("select %1 from korva_pec.destino_abate d where d.sigla = 'RUS'")
                   .arg(rowidColumn()))
            .value(0));
}

TEST_F(SingleSelection, TheCallersSortColumnReachesTheDatabaseAsOracleFoldsIt)
{
    // Each pair gives the name a caller passes and the clause that must reach the database. Plain
    // names are trimmed, upper-cased and quoted, so " Descricao " becomes "DESCRICAO"; an accented
    // name is quoted unchanged.
    struct Case
    {
        const char *orderField;
        const char *orderBy;
    } cases[] = {
        {"descricao", "ORDER BY \"DESCRICAO\""},
        {" Descricao ", "ORDER BY \"DESCRICAO\""},
        {"CLASSE", "ORDER BY \"CLASSE\""},
        // Not a plain name: Oracle knows it only as written.
        {"Descrição", "ORDER BY \"Descrição\""},
    };
    // The description is selected twice, the second time under a quoted accented alias, so that
    // the last case also has a real column to sort by.
    const QString sql = QStringLiteral(
        "select d.sigla SIGLA, d.descricao DESCRICAO, d.classificacao_rastreabilidade CLASSE, "
        "d.descricao \"Descrição\" from korva_pec.destino_abate d where d.tipo_destino = 'P'");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orderField);
        // A new trace for each case keeps the statements of earlier cases out of the count.
        StatementTrace trace(connection());
        QStringList shown;
        DialogDriver driver([&](QDialog *) { shown = gridColumn(grid(), 0); });
        EXPECT_FALSE(
            dialog->Open(sql, 1, 1, 3, pgSingle, QString::fromUtf8(c.orderField)).isValid());
        EXPECT_EQ(shown.size(), 5);
        EXPECT_EQ(trace.holding(QString::fromUtf8(c.orderBy)).size(), 1);
    }
}

TEST_F(SingleSelection, SortAndSearchKeepEachOther)
{
    QStringList sortedThenSearched, searchedThenSorted;
    DialogDriver driver([&](QDialog *) {
        // Sorting by description and then searching must keep the sort: Estados, Rússia, Serviço
        // gives USA, RUS, SIF. Sorting by SIGLA afterwards must keep the search, so three rows
        // come back and not all five.
        clickTitle(2); // DESCRICAO
        searchFor(QStringLiteral("s"));
        sortedThenSearched = gridColumn(grid(), 1);
        r10test::keepScreenshot(dialog.get(), "lookup-single.png");
        clickTitle(1); // SIGLA
        searchedThenSorted = gridColumn(grid(), 1);
    });
    dialog->RadioMinuscula->setChecked(true);
    EXPECT_FALSE(dialog->Open(destinations, 2, 3, 3, pgWordSearch, {}).isValid());
    // Descriptions holding an "s": Estados Unidos, Rússia, Serviço de Inspeção Federal.
    EXPECT_EQ(sortedThenSearched, QStringList({"USA", "RUS", "SIF"}));
    EXPECT_EQ(searchedThenSorted, QStringList({"RUS", "SIF", "USA"}));
}

TEST_F(SingleSelection, ConfirmationRules)
{
    // Each action runs inside the open dialog. The rows are sorted by SIGLA as CHN, RUS, SIF, UE,
    // USA, so a double click on row 2 must give SIF.
    struct Case
    {
        const char *name;
        std::function<void()> act;
        QVariant expected;
    } cases[] = {
        {"one row confirms at once", [this] { searchFor(QStringLiteral("chn")); },
         QStringLiteral("CHN")},
        {"OK on an empty list",
         [this] {
             searchFor(QStringLiteral("nada"));
             QTest::mouseClick(dialog->B_OK, Qt::LeftButton);
         },
         QVariant()},
        {"double click", [this] { clickCell(grid(), 2, 1, true); }, QStringLiteral("SIF")},
        {"cancel", [this] { QTest::keyClick(grid(), Qt::Key_Escape); }, QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DialogDriver driver([&](QDialog *) { c.act(); });
        dialog->RadioMinuscula->setChecked(true);
        const QVariant value =
            dialog->Open(destinations, 2, 2, 4, pgWordSearch, QStringLiteral("SIGLA"));
        // Nullness is compared separately because a null QVariant also turns into an empty string,
        // which the text comparison alone could not tell apart.
        EXPECT_EQ(value.isNull(), c.expected.isNull());
        EXPECT_EQ(value.toString(), c.expected.toString());
    }
}

TEST_F(SingleSelection, NullValuesNeverMatchASearch)
{
    QStringList all, searched;
    DialogDriver driver([&](QDialog *) {
        all = gridColumn(grid(), 1);
        searchFor(QString()); // "Contendo" an empty text
        searched = gridColumn(grid(), 1);
    });
    // Field 4, CLASSE, is the column searched. UE and USA hold no value there, so even a search
    // for an empty text, which matches every non-null value, drops them.
    dialog->Open(destinations, 2, 4, 3, pgWordSearch, QStringLiteral("SIGLA"));
    EXPECT_EQ(all, QStringList({"CHN", "RUS", "SIF", "UE", "USA"}));
    EXPECT_EQ(searched, QStringList({"CHN", "RUS", "SIF"}));
}

TEST_F(SingleSelection, PlainListHasNoSearchAndEnterConfirms)
{
    // Both start with the failing value, so the test cannot pass if the callback never runs.
    bool searchShown = true, gridFocused = false;
    DialogDriver driver([&](QDialog *) {
        searchShown = !dialog->Panel1->isHidden() || !dialog->B_Localiza->isHidden();
        gridFocused = grid()->hasFocus();
        // If F3 did anything to the rows or the focus, the Down and Return that follow would no
        // longer end on RUS, the second row.
        QTest::keyClick(grid(), Qt::Key_F3); // nothing happens
        QTest::keyClick(grid(), Qt::Key_Down);
        QTest::keyClick(grid(), Qt::Key_Return);
    });
    const QVariant value = dialog->Open(destinations, 2, 2, 3, pgSingle, QStringLiteral("SIGLA"));
    EXPECT_FALSE(searchShown);
    EXPECT_TRUE(gridFocused);
    EXPECT_EQ(value.toString(), QStringLiteral("RUS"));
}

TEST_F(SingleSelection, ErrorsReachTheCaller)
{
    // The query itself fails here, so Open throws without a driver being needed.
    EXPECT_THROW(dialog->Open(QStringLiteral("select x from nao_existe"), 1, 1, 3, pgWordSearch),
                 db::DatabaseError);
    DialogDriver driver([&](QDialog *) { QTest::mouseClick(dialog->B_OK, Qt::LeftButton); });
    // The query has four columns, so result field 9 does not exist. The driver presses OK to make
    // the dialog fetch that value.
    EXPECT_THROW(dialog->Open(destinations, 9, 2, 3, pgWordSearch), db::DatabaseError);
}

TEST_F(SingleSelection, SearchErrorsAreShownAndTheWindowStaysOpen)
{
    // An index of -1 clears the combo box, which leaves either the column or the operator unset.
    struct Case
    {
        const char *name;
        int column;
        int op;
        int rowsAfter;
    } cases[] = {
        // The database refuses an empty column name; the grid stays empty.
        {"no column", -1, 2, 0},
        // No operator: refused before the rows are touched.
        {"no operator", 0, -1, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList messages;
        int rowsAfter = -1;
        DialogDriver driver([&](QDialog *) {
            // Must exist before the search starts, since the message box appears while searchFor
            // is still running.
            MessageAnswer answer;
            dialog->ComboBox1->setCurrentIndex(c.column);
            dialog->ComboBox2->setCurrentIndex(c.op);
            searchFor(QStringLiteral("x"));
            messages = answer.texts();
            rowsAfter = grid()->model()->rowCount();
            EXPECT_TRUE(dialog->isVisible());
        });
        dialog->Open(destinations, 2, 2, 3, pgWordSearch);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(rowsAfter, c.rowsAfter);
    }
}

} // namespace
