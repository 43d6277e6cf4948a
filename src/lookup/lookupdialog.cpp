/*
 * Builds the widgets, menus and keys that a lookup dialog shares and runs the cycle from search
 * text to rows to current row. The slots that search go through guarded() to the virtual search(),
 * where the derived dialogs set m_queryText and call reopen(). reopen() refills cdsMain, tells
 * m_model and picks the first row by way of grid(), so a derived class must have its grid built
 * and attached to m_model before it opens anything. The two source-row methods translate between
 * grid indexes and rows of cdsMain through the proxies that lie between.
 */
#include "lookup/lookupdialog.h"

#include "db/connection.h"
#include "db/query.h"
#include "forms/handlerguard.h"
#include "lookup/rowsetmodel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace lookup {

namespace {

// NoFocus keeps a click on the strip from taking the focus away from the search box or the grid.
// The fixed height of 34 fits the 37-pixel strip that layOutToolBar() sets, with its margins of 1
// above and below.
QToolButton *toolbarButton(QWidget *parent, const QString &name, const QString &caption,
                           QStyle::StandardPixmap picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(65, 34);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
    return button;
}

QRadioButton *caseRadio(QWidget *parent, const QString &name, const QString &caption)
{
    auto *radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(9);
    font.setBold(true);
    radio->setFont(font);
    return radio;
}

QAction *menuAction(QMenu *menu, const QString &name, const QString &caption,
                    const QList<QKeySequence> &keys)
{
    auto *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcuts(keys);
    return action;
}

} // namespace

// Creates the shared widgets but places none of them; the derived constructor does that and
// supplies the grid. cdsMain is declared before m_model, so the rows exist when the model takes
// their address. The connection is kept by reference and must outlive the dialog.
LookupDialog::LookupDialog(db::Connection &connection, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_model(new RowSetModel(&cdsMain, this))
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    setSizeGripEnabled(true);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette strip = Panel_ToolBar->palette();
    strip.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(strip);
    B_OK = toolbarButton(Panel_ToolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"),
                         QStyle::SP_DialogOkButton);
    B_Cancela = toolbarButton(Panel_ToolBar, QStringLiteral("B_Cancela"),
                              QStringLiteral("&Cancela"), QStyle::SP_DialogCancelButton);
    B_Localiza = toolbarButton(Panel_ToolBar, QStringLiteral("B_Localiza"),
                               QStringLiteral("&Localizar"), QStyle::SP_FileDialogContentsView);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    // Off until there is text to search for; Word_SearchChange() switches it. Enter in the box and
    // F3 do not look at this button, so they can search with an empty text.
    B_Localiza->setEnabled(false);
    B_Tabela = toolbarButton(Panel_ToolBar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"),
                             QStyle::SP_FileDialogDetailedView);
    B_Tabela->setVisible(false);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Widths are minimums: the captions must fit whatever font the desktop uses.
    ComboBox1->setMinimumWidth(145);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMinimumWidth(std::max(
        81, ComboBox2->fontMetrics().horizontalAdvance(QStringLiteral("Finalizado")) + 40));
    // The derived dialogs preselect an operator by its position in this list, so its order matters
    // to their callers.
    ComboBox2->addItems(searchOperators());
    Word_Search = new QLineEdit(this);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setMinimumWidth(196);
    RadioMaiuscula =
        caseRadio(this, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMinuscula =
        caseRadio(this, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioIdentico = caseRadio(this, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    // Radio buttons under one parent exclude one another, so a derived dialog must move all three
    // to the same panel.
    RadioMaiuscula->setChecked(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuAction(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                            {QKeySequence(Qt::Key_F3)});
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    OK1 = menuAction(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"),
                     {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = menuAction(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                          {QKeySequence(Qt::Key_Escape)});
    // The form's menu keys work anywhere in the window.
    addActions({Pesquisar1, OK1, Cancela1});
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    PopupMenu2 = new QMenu(Word_Search);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = menuAction(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                            {QKeySequence(Qt::Key_Return)});
    // Enter in the search box is taken by the box itself (see eventFilter), so the
    // menu's key is only shown, not registered with the window.
    Localizar1->setShortcutContext(Qt::WidgetShortcut);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(Word_Search->mapToGlobal(pos)); });
    // The filter sees the box's keys before the box does. Without it Return would reach OK1, whose
    // shortcut covers the whole window.
    Word_Search->installEventFilter(this);

    connect(B_OK, &QToolButton::clicked, this, &LookupDialog::B_OKClick);
    connect(B_Cancela, &QToolButton::clicked, this, &LookupDialog::B_CancelaClick);
    connect(B_Localiza, &QToolButton::clicked, this, &LookupDialog::B_LocalizaClick);
    connect(Pesquisar1, &QAction::triggered, this, &LookupDialog::Pesquisar1Click);
    connect(OK1, &QAction::triggered, this, &LookupDialog::OK1Click);
    connect(Cancela1, &QAction::triggered, this, &LookupDialog::Cancela1Click);
    connect(Localizar1, &QAction::triggered, this, &LookupDialog::Localizar1Click);
    connect(Word_Search, &QLineEdit::textChanged, this, &LookupDialog::Word_SearchChange);
}

LookupDialog::~LookupDialog() = default;

Comparison LookupDialog::Predicado(const QString &operador, const QString &valor) const
{
    return predicado(operador, valor);
}

// False means that the handler did not run to its end, because of an error or a silent Abort.
// Word_SearchKeyDown() relies on this to decide about the focus.
bool LookupDialog::guarded(const std::function<void()> &handler)
{
    return forms::runHandler(this, handler);
}

void LookupDialog::B_OKClick()
{
    accept();
}

void LookupDialog::B_CancelaClick()
{
    reject();
}

// The path shared by the button, F3 and the derived dialogs. It ignores the outcome of the search,
// so unlike Enter in the box it does not move the focus to the grid.
void LookupDialog::B_LocalizaClick()
{
    guarded([this] { search(); });
}

void LookupDialog::Pesquisar1Click()
{
    // The slot can also be called directly, past the action's own state.
    // TF_PesquisaGlobal7::Open() disables the action when it hides the search bar.
    if (Pesquisar1->isEnabled())
        B_LocalizaClick();
}

void LookupDialog::OK1Click()
{
    B_OKClick();
}

void LookupDialog::Cancela1Click()
{
    B_CancelaClick();
}

void LookupDialog::Localizar1Click()
{
    Word_SearchKeyDown(Qt::Key_Return);
}

void LookupDialog::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void LookupDialog::Word_SearchKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // The order matters: search() may accept the dialog when it finds one row, so visibility is
    // read only after it has run. A stopped search leaves the cursor in the box for another try.
    if (guarded([this] { search(); }) && isVisible())
        grid()->setFocus();
}

bool LookupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search) {
        // One press of Enter arrives twice: first as ShortcutOverride, which is only accepted,
        // then as KeyPress, which searches. Searching on both would run the query twice.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            const int key = keyEvent->key();
            // The keypad's Enter carries the keypad modifier, and Shift+Enter is still
            // Enter to the user: both search as Return does.
            const Qt::KeyboardModifiers others =
                keyEvent->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
            // Shift with the keypad's Enter leaves no other modifier and searches, while
            // Ctrl+Enter still has Ctrl and goes on to the default handling.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && others == Qt::NoModifier) {
                // Taking the override keeps the window's OK key from firing here.
                event->accept();
                if (event->type() == QEvent::KeyPress)
                    Word_SearchKeyDown(key);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

CaseMode LookupDialog::caseMode() const
{
    if (RadioMaiuscula->isChecked())
        return CaseMode::Upper;
    if (RadioMinuscula->isChecked())
        return CaseMode::Lower;
    return CaseMode::Exact;
}

// Reads the widgets at the moment of the call, by their text. A combo box without a selection
// passes an empty column or operator name on.
SearchCondition LookupDialog::currentSearchCondition() const
{
    return buildSearchCondition(ComboBox1->currentText(), caseMode(), ComboBox2->currentText(),
                                Word_Search->text());
}

void LookupDialog::reopen()
{
    // The rows are closed and the model told before the query runs, so no old rows stay on display
    // if open() or load() throws.
    cdsMain.close();
    m_model->reload();
    db::Query query(m_connection);
    m_queryText.applyTo(query);
    query.open();
    cdsMain.load(query);
    m_model->reload();
    // Comes before the row choice because it may hide columns, and setCurrentSourceRow() looks for
    // the first shown one. With an empty result that call finds row 0 out of range and does
    // nothing.
    afterOpen();
    setCurrentSourceRow(0);
}

// Leaves the current row as it was when the row is out of range, when a model on the way down is
// not a proxy, or when a proxy filters the row out.
void LookupDialog::setCurrentSourceRow(int row)
{
    QAbstractItemView *view = grid();
    if (row < 0 || row >= m_model->rowCount())
        return;
    QModelIndex index = m_model->index(row, 0);
    // Map up through any proxy between the model and the grid.
    QList<QAbstractProxyModel *> proxies;
    // Walks from the grid's model down to m_model and prepends each proxy, so the list ends up in
    // mapping order. If the walk meets an outer proxy and then an inner one, the list holds inner,
    // outer, and the index is mapped through them in that order.
    for (auto *model = view->model(); model && model != m_model;) {
        auto *proxy = qobject_cast<QAbstractProxyModel *>(model);
        if (!proxy)
            return;
        proxies.prepend(proxy);
        model = proxy->sourceModel();
    }
    for (auto *proxy : proxies)
        index = proxy->mapFromSource(index);
    if (!index.isValid())
        return;
    // Land on a shown column so that keys act on a visible cell.
    if (auto *table = qobject_cast<QTableView *>(view)) {
        // If column 0 is a hidden ROWID and column 1 is shown, the index moves to column 1 of the
        // same row. With every column hidden it stays at column 0.
        for (int column = 0; column < index.model()->columnCount(); ++column) {
            if (!table->isColumnHidden(column)) {
                index = index.sibling(index.row(), column);
                break;
            }
        }
    }
    view->setCurrentIndex(index);
}

// The reverse of setCurrentSourceRow(): each proxy hands the index one step down until it belongs
// to m_model. Having no current cell, or meeting a model that is not a proxy on the way, gives -1.
int LookupDialog::currentSourceRow() const
{
    QModelIndex index = grid()->currentIndex();
    while (index.isValid() && index.model() != m_model) {
        auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        if (!proxy)
            return -1;
        index = proxy->mapToSource(index);
    }
    return index.isValid() ? index.row() : -1;
}

// Override cursors stack, so each one set needs exactly one restore. The destructor does it during
// exceptions too, which matters because a search with several rows ends by throwing Abort.
WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// Installs the strip's layout, so it is to be called once, from the derived constructor. A hidden
// B_Tabela takes no room in the row, and the stretch keeps the buttons at the left.
void LookupDialog::layOutToolBar()
{
    auto *toolbarLayout = new QHBoxLayout(Panel_ToolBar);
    toolbarLayout->setContentsMargins(2, 1, 2, 1);
    toolbarLayout->setSpacing(0);
    auto *divider = new QFrame(Panel_ToolBar);
    divider->setObjectName(QStringLiteral("Panel2"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(9);
    toolbarLayout->addWidget(B_OK);
    toolbarLayout->addWidget(B_Cancela);
    toolbarLayout->addWidget(divider);
    toolbarLayout->addWidget(B_Localiza);
    toolbarLayout->addWidget(B_Tabela);
    toolbarLayout->addStretch();
    Panel_ToolBar->setFixedHeight(37);
}

} // namespace lookup
