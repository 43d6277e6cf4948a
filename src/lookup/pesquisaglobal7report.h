#pragma once

#include "lookup/lookupdialog.h"
#include "lookup/pgstyle.h"
#include "lookup/reportgridlayout.h"

#include <QStringList>
#include <QVariant>
#include <optional>

class QCheckBox;
class QSortFilterProxyModel;
class QTableView;

/// The parameters of one use of the multi-selection lookup. The dialog resets them
/// after every use, so a caller always starts from these defaults.
struct TParametrosPesquisa
{
    /// The caller's SELECT; in multi-selection mode its first column is the mark SEL
    /// and its second the value returned.
    QString Sql;
    QVariant ResultField = 1; ///< not read by the dialog
    /// 1-based position, among the searchable columns, of the preselected column.
    QVariant DefaultField = 2;
    /// 1-based position of the preselected operator (3: "Contendo").
    QVariant DefaultOperator = 3;
    /// Column of the active flag (1 active, 0 inactive); empty: detected from the query.
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch; ///< not read by the dialog
    bool utilizaMultiplasSelecao = false;
};

/// The modal lookup through which a window lets the user pick one or many values out
/// of a query's rows: a search bar to narrow the rows in the database, "Ativos" /
/// "Inativos" where the rows carry an active flag, a marking column with select-all,
/// clear-all and invert buttons.
class TF_PesquisaGlobal7Report : public lookup::LookupDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(db::Connection &connection, QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    TParametrosPesquisa parametrosPesquisa;

    /// Runs the lookup on `parametrosPesquisa` and shows it modally. Returns the text of
    /// the result column of each chosen row, or nothing when the user cancels. Errors
    /// while preparing the dialog or collecting the result are not shown: they end the
    /// use with what was collected so far. The parameters are reset in every case.
    std::optional<QStringList> Open();

    QWidget *Panel1;
    QWidget *pnlAtivo;
    QCheckBox *chkAtivos;
    QCheckBox *chkInativos;
    QWidget *pnlMultiplasSelecao;
    QToolButton *b_SelecionarTodos;
    QToolButton *b_DesmarcarTodos;
    QToolButton *b_InverterSelecao;
    QTableView *cxGrid1;

public slots:
    void chkAtivosClick();
    void chkInativosClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void cxGrid1DBTableView1DblClick();
    void FormShow();

protected:
    void search() override;
    QAbstractItemView *grid() const override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void OpenConsulta();
    void ClearParametros();
    void applyLayout();
    void checkClick();
    void mark(int action);
    bool activeFilterShown() const;
    void filterColumnMenu(const QPoint &pos);

    bool vAtualizandoCheck = false;
    lookup::ReportGridLayout m_layout;
    QSortFilterProxyModel *m_gridFilter;
};

/// The one instance, created when the module loads.
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;
