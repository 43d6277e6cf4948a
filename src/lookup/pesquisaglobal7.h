#pragma once

#include "lookup/lookupdialog.h"
#include "lookup/pgstyle.h"

#include <QVariant>

class QTableView;

/// The generic single-selection lookup: a modal list of a query's rows that the user
/// may sort by a column title and, with pgWordSearch, narrow with the search bar; it
/// returns one field of the row the user confirms.
class TF_PesquisaGlobal7 : public lookup::LookupDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(db::Connection &connection, QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    /// Shows the rows of `SQL` modally and returns field `ResultField` (1-based, a hidden
    /// ROWID column counted) of the confirmed row, typed as the field is; null when the
    /// user cancels or confirms an empty list. `DefaultField` (1-based, ROWID counted)
    /// and `DefaultOperator` preselect the search column and operator; `OrderField`,
    /// when given, sorts the rows from the start. Errors reach the caller.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString &OrderField = {});

    QWidget *Panel1;
    QTableView *DBGrid1;

public slots:
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);
    void FormShow();
    void cdsMainAfterOpen();

protected:
    void search() override;
    QAbstractItemView *grid() const override;
    void afterOpen() override;
    void showEvent(QShowEvent *event) override;

private:
    pgStyle m_style = pgWordSearch;
};

/// The one instance, created when the module loads.
extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;
