/*
 * Runs a modal lookup that hands back one field of one row. Open() loads the list, sets up the
 * search bar and enters exec(); inside that loop a search or a title click changes m_queryText and
 * calls reopen(), so the confirmed row belongs to the latest query, not necessarily the first. The
 * grid shows m_model directly, without a proxy, and each successful reopening hides ROWID columns
 * anew through afterOpen(). A guard empties the rows when Open() returns or throws, so the result
 * has to be read before that.
 */
#include "lookup/pesquisaglobal7.h"

#include "forms/abort.h"
#include "lookup/rowsetmodel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;

namespace {

/// Closes the rows when a use of the dialog ends, however it ends.
class CloseRows
{
public:
    CloseRows(lookup::RowSet &rows, lookup::RowSetModel &model) : m_rows(rows), m_model(model) {}
    ~CloseRows()
    {
        m_rows.close();
        m_model.reload();
    }
    CloseRows(const CloseRows &) = delete;
    CloseRows &operator=(const CloseRows &) = delete;

private:
    // References only: both objects must outlive the guard, as members of the dialog do.
    lookup::RowSet &m_rows;
    lookup::RowSetModel &m_model;
};

} // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(db::Connection &connection, QWidget *parent)
    : LookupDialog(connection, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    resize(506, 360);

    layOutToolBar();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    auto *searchLayout = new QHBoxLayout(Panel1);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->setSpacing(4);
    // The base class made these with the dialog as parent. They move into Panel1 so that hiding
    // the panel hides the whole search bar.
    for (QWidget *widget : {static_cast<QWidget *>(ComboBox1), static_cast<QWidget *>(ComboBox2),
                            static_cast<QWidget *>(Word_Search)}) {
        widget->setParent(Panel1);
        searchLayout->addWidget(widget, 0, Qt::AlignTop);
    }
    searchLayout->addStretch();
    auto *caseLayout = new QVBoxLayout;
    caseLayout->setSpacing(0);
    for (QRadioButton *radio : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        radio->setParent(Panel1);
        caseLayout->addWidget(radio);
    }
    searchLayout->addLayout(caseLayout);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });
    QHeaderView *titles = DBGrid1->horizontalHeader();
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    connect(titles, &QHeaderView::sectionClicked, this, &TF_PesquisaGlobal7::DBGrid1TitleClick);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TF_PesquisaGlobal7::DBGrid1DblClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
}

// Clears the global pointer only when it names this instance, so destroying another dialog leaves
// it alone.
TF_PesquisaGlobal7::~TF_PesquisaGlobal7()
{
    if (F_PesquisaGlobal7 == this)
        F_PesquisaGlobal7 = nullptr;
}

QAbstractItemView *TF_PesquisaGlobal7::grid() const
{
    return DBGrid1;
}

QVariant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    // Declared first so that it also covers a failing reopen(). The return value is built before
    // this guard's destructor closes the rows.
    CloseRows closeRows(cdsMain, *m_model);
    cdsMain.close();
    m_model->reload();
    m_queryText = lookup::QueryText::singleSelection(SQL, OrderField);
    reopen();

    m_style = Style;
    const bool wordSearch = Style == pgWordSearch;
    B_Localiza->setVisible(wordSearch);
    Panel1->setVisible(wordSearch);
    Pesquisar1->setEnabled(wordSearch);
    if (wordSearch) {
        // The box is first filled in field order with ROWID included, because DefaultField counts
        // that way; the ROWID entry is taken out afterwards.
        ComboBox1->clear();
        ComboBox1->addItems(cdsMain.fieldNames());
        int rowid = -1;
        for (int i = 0; i < cdsMain.fieldCount(); ++i) {
            if (lookup::upperAscii(cdsMain.fieldName(i)) == QLatin1String("ROWID"))
                rowid = i;
        }
        // With fields ROWID, COD, NOME and DefaultField 3, preselected is 2; removing entry 0
        // moves NOME to 1, and 1 is the index set. DefaultField 1 names ROWID itself and leaves
        // nothing selected.
        const int preselected = DefaultField - 1;
        const bool valid = preselected >= 0 && preselected < ComboBox1->count();
        if (rowid >= 0) {
            // The preselection counts the ROWID entry; it stays on the same column
            // unless it was that entry.
            ComboBox1->removeItem(rowid);
            if (!valid || preselected == rowid)
                ComboBox1->setCurrentIndex(-1);
            else
                ComboBox1->setCurrentIndex(preselected > rowid ? preselected - 1 : preselected);
        } else {
            ComboBox1->setCurrentIndex(valid ? preselected : -1);
        }
        // A number outside the list, 0 included, clears the choice instead of keeping the one from
        // an earlier use.
        const int op = DefaultOperator - 1;
        ComboBox2->setCurrentIndex(op >= 0 && op < ComboBox2->count() ? op : -1);
    }

    if (exec() != QDialog::Accepted)
        return QVariant();
    // A field outside the query is the caller's error, empty list or not.
    cdsMain.fieldName(ResultField - 1);
    const int row = currentSourceRow();
    if (row < 0)
        return QVariant();
    return cdsMain.value(row, ResultField - 1);
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    LookupDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and must not reset the focus. The queued call runs once exec() is processing events.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TF_PesquisaGlobal7::FormShow, Qt::QueuedConnection);
}

void TF_PesquisaGlobal7::FormShow()
{
    // The dialog may already be closed when the queued call arrives.
    if (!isVisible())
        return;
    if (m_style == pgWordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// Sets the hidden state both ways, since the same grid serves queries with different columns. A
// model column number is used as the field number here.
void TF_PesquisaGlobal7::cdsMainAfterOpen()
{
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const bool rowid = lookup::upperAscii(cdsMain.fieldName(column)) == QLatin1String("ROWID");
        DBGrid1->setColumnHidden(column, rowid);
    }
}

void TF_PesquisaGlobal7::afterOpen()
{
    cdsMainAfterOpen();
    DBGrid1->resizeColumnsToContents();
}

void TF_PesquisaGlobal7::search()
{
    lookup::WaitCursor wait;
    const lookup::SearchCondition condition = currentSearchCondition();
    m_queryText.setWhere(condition.whereLine, condition.value);
    reopen();
    // An empty result keeps the dialog open so that the text can be changed.
    if (cdsMain.isEmpty())
        return;
    // Abort marks the search as stopped, which keeps Word_SearchKeyDown() from moving the focus to
    // the grid. A single row passes this test and is confirmed at once.
    if (cdsMain.rowCount() >= 2) {
        setCurrentSourceRow(0);
        throw forms::Abort();
    }
    B_OKClick();
}

void TF_PesquisaGlobal7::DBGrid1DblClick()
{
    B_OKClick();
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int column)
{
    guarded([this, column] {
        lookup::WaitCursor wait;
        // A failed reopen() leaves the rows closed, and the name is then taken from the column
        // title.
        const QString field = cdsMain.isOpen()
                                  ? cdsMain.fieldName(column)
                                  : m_model->headerData(column, Qt::Horizontal).toString();
        m_queryText.setOrderBy(field);
        reopen();
    });
}
