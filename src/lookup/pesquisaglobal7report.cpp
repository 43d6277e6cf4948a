/*
 * Runs a modal lookup whose caller fills parametrosPesquisa, calls Open() and gets back a list of
 * values or no list at all. Open() loads the rows once to learn the fields, fits a fixed set of
 * grid columns to them and enters exec(); FormShow() then runs the first search, which may confirm
 * at once. Rows go from cdsMain through m_model and m_gridFilter to the grid, so grid rows must be
 * mapped back before marks are set. The parameters serve one use: they are cleared on a cancel,
 * after a confirmed result and on an error.
 */
#include "lookup/pesquisaglobal7report.h"

#include "forms/abort.h"
#include "forms/messages.h"
#include "lookup/marking.h"
#include "lookup/reportgriddelegate.h"
#include "lookup/rowsetmodel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

using lookup::ReportGridLayout;

TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;

namespace {

QToolButton *markButton(QWidget *parent, const QString &name, const QString &hint,
                        QStyle::StandardPixmap picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setAutoRaise(true);
    button->setFixedSize(28, 27);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget *panel(QWidget *parent, const QString &name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

/// Keeps a flag set for the duration of a scope.
class FlagScope
{
public:
    // The destructor sets the flag to false whatever it held before, so scopes on the same flag
    // must not be nested.
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(db::Connection &connection, QWidget *parent)
    : LookupDialog(connection, parent), m_gridFilter(new QSortFilterProxyModel(this))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    resize(526, 380);

    layOutToolBar();

    Panel1 = panel(this, QStringLiteral("Panel1"));
    auto *panel5 = panel(Panel1, QStringLiteral("Panel5"));
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    searchRow->addWidget(ComboBox1);
    searchRow->addWidget(ComboBox2);
    searchRow->addWidget(Word_Search);
    searchRow->addStretch();
    pnlAtivo = panel(panel5, QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto *activeLayout = new QHBoxLayout(pnlAtivo);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    activeLayout->addWidget(chkAtivos);
    activeLayout->addWidget(chkInativos);
    activeLayout->addStretch();
    pnlAtivo->setFixedHeight(22);
    auto *panel5Layout = new QVBoxLayout(panel5);
    panel5Layout->setContentsMargins(4, 4, 4, 0);
    panel5Layout->setSpacing(2);
    panel5Layout->addLayout(searchRow);
    panel5Layout->addWidget(pnlAtivo);
    panel5Layout->addStretch();
    auto *panel3 = panel(Panel1, QStringLiteral("Panel3"));
    panel3->setFixedWidth(87);
    auto *caseLayout = new QVBoxLayout(panel3);
    caseLayout->setContentsMargins(2, 2, 2, 2);
    caseLayout->setSpacing(0);
    for (QRadioButton *radio : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        radio->setParent(panel3);
        caseLayout->addWidget(radio);
    }
    ComboBox1->setParent(panel5);
    ComboBox2->setParent(panel5);
    Word_Search->setParent(panel5);
    auto *panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->addWidget(panel5, 1);
    panel1Layout->addWidget(panel3);
    Panel1->setFixedHeight(57);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    m_gridFilter->setSourceModel(m_model);
    // Column -1 matches against all columns, and the empty pattern lets every row pass.
    // filterColumnMenu() later narrows both.
    m_gridFilter->setFilterKeyColumn(-1);
    cxGrid1->setModel(m_gridFilter);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->setVisible(false);
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    cxGrid1->setWordWrap(false);
    // The delegate gets a callback rather than a value because the filter panel is shown or hidden
    // anew at each Open().
    cxGrid1->setItemDelegate(new lookup::ReportGridDelegate(
        cxGrid1, ReportGridLayout::activeColumn, [this] { return activeFilterShown(); }));
    // Repaint whole rows: the current row is drawn across all of its cells.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, cxGrid1->viewport(),
            qOverload<>(&QWidget::update));
    cxGrid1->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &TF_PesquisaGlobal7Report::filterColumnMenu);

    pnlMultiplasSelecao = panel(this, QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(27);
    b_SelecionarTodos = markButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                   QStringLiteral("Selecionar Todos"), QStyle::SP_DialogYesButton);
    b_DesmarcarTodos = markButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                  QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogNoButton);
    b_InverterSelecao = markButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                   QStringLiteral("Inverter Seleção"), QStyle::SP_BrowserReload);
    auto *markLayout = new QHBoxLayout(pnlMultiplasSelecao);
    markLayout->setContentsMargins(2, 0, 2, 0);
    markLayout->setSpacing(0);
    markLayout->addWidget(b_SelecionarTodos);
    markLayout->addWidget(b_DesmarcarTodos);
    markLayout->addWidget(b_InverterSelecao);
    markLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(pnlMultiplasSelecao);

    // The clicked signal, unlike toggled, is not sent by setChecked(), so FormShow() can reset
    // both boxes without starting a search.
    connect(chkAtivos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkAtivosClick);
    connect(chkInativos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkInativosClick);
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_SelecionarTodosClick);
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_DesmarcarTodosClick);
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_InverterSelecaoClick);
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this,
            &TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick);

    ClearParametros();
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report()
{
    if (F_PesquisaGlobal7Report == this)
        F_PesquisaGlobal7Report = nullptr;
}

QAbstractItemView *TF_PesquisaGlobal7Report::grid() const
{
    return cxGrid1;
}

bool TF_PesquisaGlobal7Report::activeFilterShown() const
{
    // isHidden() gives the panel's own setting. isVisible() would also be false whenever the
    // dialog itself is not on screen, as during the preparation in Open().
    return !pnlAtivo->isHidden();
}

// Goes back to a default-constructed set, so that nothing of one request carries over into the
// next.
void TF_PesquisaGlobal7Report::ClearParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

// Opens the caller's query with no search condition added. Open() needs this first result for the
// field names from which the grid layout is built.
void TF_PesquisaGlobal7Report::OpenConsulta()
{
    m_queryText = lookup::QueryText::multiSelection(parametrosPesquisa.Sql);
    reopen();
}

// The result tells the outcomes apart: no list after a cancel, an empty list when the user
// confirmed with nothing to collect, a filled one otherwise. To the caller an error before
// confirmation looks like a cancel, while one during collection still returns the values gathered
// up to then.
std::optional<QStringList> TF_PesquisaGlobal7Report::Open()
{
    std::optional<QStringList> result;
    try {
        const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multiple);
        // Settled before anything reads it: the name decides whether the panel shows, how the
        // layout is built and whether search() adds its flag line. An empty name means no active
        // filter.
        parametrosPesquisa.nomeCampoAtivo =
            lookup::detectActiveField(parametrosPesquisa.Sql, parametrosPesquisa.nomeCampoAtivo);
        pnlAtivo->setVisible(!parametrosPesquisa.nomeCampoAtivo.isEmpty());
        // A grid filter belongs to one use.
        m_gridFilter->setFilterRegularExpression(QString());
        OpenConsulta();
        m_layout = ReportGridLayout::build(cdsMain.fieldNames(), multiple,
                                           parametrosPesquisa.nomeCampoAtivo);
        applyLayout();

        // Comes after applyLayout(), which clears and refills ComboBox1. The number is a 1-based
        // position among the search columns: 2 gives index 1, while 0 or a value that is not a
        // number gives -1, no selection.
        const int field = parametrosPesquisa.DefaultField.toInt() - 1;
        ComboBox1->setCurrentIndex(field >= 0 && field < ComboBox1->count() ? field : -1);
        const int op = parametrosPesquisa.DefaultOperator.toInt() - 1;
        ComboBox2->setCurrentIndex(op >= 0 && op < ComboBox2->count() ? op : -1);

        if (exec() == QDialog::Accepted) {
            // Created before collecting, so that a failure part of the way through still leaves a
            // list to return.
            result = QStringList();
            // Collects over the rows of cdsMain, not those of the grid, so a marked row that the
            // grid filter hides is still returned. This must come before the rows are closed and
            // the parameters cleared.
            lookup::collectSelection(cdsMain, parametrosPesquisa.utilizaMultiplasSelecao,
                                     cdsMain.fieldIndex(QStringLiteral("SEL")), currentSourceRow(),
                                     *result);
            ClearParametros();
        }
        cdsMain.close();
        m_model->reload();
    } catch (...) {
        // The caller gets what was collected; the reason is not the user's business here.
        ClearParametros();
    }
    return result;
}

// Fits model, grid and search columns to m_layout. Open() calls it once per use; later searches
// run the same Sql with other conditions and keep these bindings.
void TF_PesquisaGlobal7Report::applyLayout()
{
    std::vector<int> fields(m_layout.fieldOfColumn.begin(), m_layout.fieldOfColumn.end());
    QStringList headers(m_layout.headers.begin(), m_layout.headers.end());
    m_model->bindColumns(fields, headers);
    m_model->setCheckColumn(
        parametrosPesquisa.utilizaMultiplasSelecao ? ReportGridLayout::markColumn : -1);
    for (int column = 0; column < ReportGridLayout::columnCount; ++column)
        cxGrid1->setColumnHidden(column, m_layout.hidden[std::size_t(column)]);

    QHeaderView *header = cxGrid1->horizontalHeader();
    header->setStretchLastSection(false);
    if (m_layout.stretch) {
        header->setSectionResizeMode(QHeaderView::Stretch);
    } else {
        header->setSectionResizeMode(QHeaderView::Interactive);
        cxGrid1->resizeColumnsToContents();
    }
    // The mark column is fixed after the header-wide mode is set, because that call covers every
    // column and would undo it.
    header->setSectionResizeMode(ReportGridLayout::markColumn, QHeaderView::Fixed);
    cxGrid1->setColumnWidth(ReportGridLayout::markColumn, 41);
    // Sizing to contents can leave column 1 very narrow, so it gets at least 50 pixels. A
    // stretched header works out the width itself.
    if (!m_layout.stretch && cxGrid1->columnWidth(1) < 50)
        cxGrid1->setColumnWidth(1, 50);

    ComboBox1->clear();
    ComboBox1->addItems(m_layout.searchColumns);
    // Chosen again because reopen() picked its cell before these columns were bound, shown and
    // hidden.
    setCurrentSourceRow(0);
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    LookupDialog::showEvent(event);
    // The first search may confirm the dialog, which must happen inside its event loop.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TF_PesquisaGlobal7Report::FormShow, Qt::QueuedConnection);
}

void TF_PesquisaGlobal7Report::FormShow()
{
    if (!isVisible())
        return;
    vAtualizandoCheck = false;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Searches with whatever text the box still holds. The slot is called directly, so a disabled
    // button does not stop it, and a single matching row closes the dialog at once.
    B_LocalizaClick();
}

// Both accept() and reject() end here. On acceptance the parameters must survive, because Open()
// still reads utilizaMultiplasSelecao after exec() returns.
void TF_PesquisaGlobal7Report::done(int result)
{
    if (result != QDialog::Accepted)
        ClearParametros();
    LookupDialog::done(result);
}

void TF_PesquisaGlobal7Report::search()
{
    // With the panel shown and both boxes off there is no state to ask for, so the search ends
    // here and the rows on display stay as they are.
    if (activeFilterShown() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        forms::showInformation(
            this, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    // Rebuilt from the caller's Sql for each search; otherwise the appended flag lines would pile
    // up from one search to the next.
    m_queryText = lookup::QueryText::multiSelection(parametrosPesquisa.Sql);
    lookup::WaitCursor wait;
    const lookup::SearchCondition condition = currentSearchCondition();
    m_queryText.setWhere(condition.whereLine, condition.value);
    if (activeFilterShown()) {
        // The flag line continues the condition given to setWhere(), hence the AND and the order
        // of the calls. With flag as ATIVO, only "Ativos" checked gives AND ATIVO = 1 and only
        // "Inativos" gives AND ATIVO = 0; with both checked neither state is excluded.
        const QString flag = lookup::quoteCallerIdentifier(parametrosPesquisa.nomeCampoAtivo);
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            m_queryText.appendLine(QStringLiteral("AND %1 = 1").arg(flag));
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            m_queryText.appendLine(QStringLiteral("AND %1 = 0").arg(flag));
        else
            m_queryText.appendLine(QString());
    }
    reopen();
    // A click on a check box only refreshes the list, so even a single row is not confirmed then.
    // An empty result also leaves the dialog open.
    if (cdsMain.isEmpty() || vAtualizandoCheck)
        return;
    // Abort keeps the focus in the search box when the search came from Enter there, so that the
    // user can narrow the text further.
    if (cdsMain.rowCount() >= 2) {
        setCurrentSourceRow(0);
        throw forms::Abort();
    }
    B_OKClick();
}

void TF_PesquisaGlobal7Report::checkClick()
{
    // B_LocalizaClick() runs the search before it returns, so the flag is set for all of it and
    // cleared again before the next click is handled.
    FlagScope updating(vAtualizandoCheck);
    B_LocalizaClick();
}

void TF_PesquisaGlobal7Report::chkAtivosClick()
{
    checkClick();
}

void TF_PesquisaGlobal7Report::chkInativosClick()
{
    checkClick();
}

// Acts on the rows that the grid filter lets through, not on all of cdsMain. The body runs guarded
// because it is reached straight from button clicks.
void TF_PesquisaGlobal7Report::mark(int action)
{
    guarded([this, action] {
        if (cdsMain.isEmpty())
            return;
        // Grid rows are turned into source rows first. If the filter shows source rows 2 and 5,
        // the list is 2, 5 and the marks of the other rows stay.
        std::vector<int> shown;
        for (int row = 0; row < m_gridFilter->rowCount(); ++row)
            shown.push_back(m_gridFilter->mapToSource(m_gridFilter->index(row, 0)).row());
        lookup::applyMarks(cdsMain, cdsMain.fieldIndex(QStringLiteral("SEL")), shown,
                           lookup::MarkAction(action));
        // applyMarks() writes to cdsMain without going through the model, so the model has to be
        // told for the grid to show the new marks.
        m_model->valuesChanged();
    });
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick()
{
    mark(int(lookup::MarkAction::SelectAll));
}

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick()
{
    mark(int(lookup::MarkAction::ClearAll));
}

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick()
{
    mark(int(lookup::MarkAction::Invert));
}

// A double click confirms the dialog. With multiple selection it first adds the current row to
// those already marked; it sets the mark rather than toggling it, so a row marked before stays in
// the result. An exception on the way skips the confirmation.
void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick()
{
    guarded([this] {
        if (cdsMain.isEmpty())
            return;
        if (parametrosPesquisa.utilizaMultiplasSelecao) {
            const int row = currentSourceRow();
            if (row >= 0) {
                cdsMain.setValue(row, cdsMain.fieldIndex(QStringLiteral("SEL")), 1);
                m_model->valuesChanged();
            }
        }
        B_OKClick();
    });
}

void TF_PesquisaGlobal7Report::filterColumnMenu(const QPoint &pos)
{
    QHeaderView *header = cxGrid1->horizontalHeader();
    const int column = header->logicalIndexAt(pos);
    // There is nothing to filter by beyond the last column, on the mark column or on a column with
    // no field bound to it.
    if (column < 0 || column == m_model->checkColumn() || m_model->fieldOfColumn(column) < 0)
        return;
    // The set drops duplicates and sorts as text, so 10 comes before 9. The values come from
    // m_model rather than the filter, so the menu offers all of them even while a filter is
    // active.
    std::set<QString> values;
    for (int row = 0; row < m_model->rowCount(); ++row)
        values.insert(m_model->index(row, column).data().toString());

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("filtroColuna"));
    QAction *all = menu.addAction(QStringLiteral("(Todos)"));
    for (const QString &value : values) {
        // A single & in a menu caption marks a shortcut letter and would not be shown, so A&B is
        // passed as A&&B. The unchanged value travels in the action's data.
        QString caption = value;
        menu.addAction(caption.replace(QLatin1Char('&'), QLatin1String("&&")))->setData(value);
    }
    QAction *chosen = menu.exec(header->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == all) {
        m_gridFilter->setFilterRegularExpression(QString());
        return;
    }
    // There is one filter at a time: a choice here replaces a filter set on another column.
    m_gridFilter->setFilterKeyColumn(column);
    // Escaping and anchoring make the match exact: 1.5 becomes ^1\.5$, which accepts neither 11.5
    // nor 1x5. An empty value gives ^$, which keeps the rows whose cell is empty.
    m_gridFilter->setFilterRegularExpression(QRegularExpression(
        QLatin1Char('^') + QRegularExpression::escape(chosen->data().toString()) +
        QLatin1Char('$')));
}
