#pragma once

#include "lookup/querytext.h"
#include "lookup/rowset.h"
#include "lookup/searchcondition.h"

#include <QDialog>
#include <functional>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace db {
class Connection;
}

namespace lookup {

class RowSetModel;

/// What the two lookup dialogs share: the toolbar strip with OK, Cancela and Localizar,
/// the search widgets (column, operator, text, case choice), the context menus and
/// their keys, and the in-memory rows of the lookup query with their model. Each
/// dialog lays the search widgets out and supplies its own search.
class LookupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LookupDialog(db::Connection &connection, QWidget *parent = nullptr);
    ~LookupDialog() override;

    /// The comparison part of a search condition (see lookup::predicado).
    Comparison Predicado(const QString &operador, const QString &valor) const;

    QWidget *Panel_ToolBar;
    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza;
    QToolButton *B_Tabela;
    QComboBox *ComboBox1; ///< searchable columns
    QComboBox *ComboBox2; ///< operators
    QLineEdit *Word_Search;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;
    QAction *Localizar1;

    /// The rows of the lookup query, kept in memory while the dialog is in use.
    RowSet cdsMain;

public slots:
    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick();
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    void Localizar1Click();
    void Word_SearchChange();

protected:
    /// Places OK, Cancel, a divider, Locate and Table on the toolbar strip.
    void layOutToolBar();
    /// The dialog's own search; runs inside the handler guard, may throw.
    virtual void search() = 0;
    /// The grid that takes the focus after a search from the search box.
    virtual QAbstractItemView *grid() const = 0;
    /// Runs after every opening of the rows, before the first row is made current.
    virtual void afterOpen() {}

    /// Enter in the search box: search, then give the grid the focus unless the search
    /// stopped (an error, or the silent stop on several rows).
    void Word_SearchKeyDown(int key);

    /// Runs `handler` through the module's handler guard.
    bool guarded(const std::function<void()> &handler);

    CaseMode caseMode() const;
    /// The WHERE line and value for the current column, operator, text and case choice.
    SearchCondition currentSearchCondition() const;

    /// Closes the rows, runs the query text and fetches all rows again. On failure the
    /// rows stay closed (an empty grid) and the error propagates.
    void reopen();
    /// Makes source row `row` of the model the grid's current row.
    void setCurrentSourceRow(int row);
    /// The source row of the grid's current row, or -1.
    int currentSourceRow() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    db::Connection &m_connection;
    QueryText m_queryText;
    RowSetModel *m_model;
};

/// Shows the wait cursor while it lives.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace lookup
