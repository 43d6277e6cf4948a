/*
 * Builds a fixed-size window with a white tool strip on top and an empty client area below, gives
 * Enter the role of Tab, and sets the update flags of query fields. A filter on the application
 * catches key presses before the focused control; eventFilter narrows them to this window and
 * FormKeyPress decides whether to swallow them. Keys that the control ignores can still reach
 * keyPressEvent, which keeps Esc and Enter from QDialog. SetFlagField and SetFlagKey write the
 * same providerFlags, so their order matters for a field named in both.
 */
#include "forms/globalform7.h"

#include "db/query.h"
#include "forms/enterkey.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

QColor captionColor()
{
    return QColor(0, 0, 128);
}

namespace {

QWidget *whitePanel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    // A plain child widget does not paint its own palette background unless this is on.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    return panel;
}

} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Global_Form7"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(615, 335);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    Panel_ToolBar = whitePanel(QStringLiteral("Panel_ToolBar"), this);
    // 37 is the sum of the three rows stacked in the strip: 5 + 29 + 3.
    Panel_ToolBar->setFixedHeight(37);
    auto *strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = whitePanel(QStringLiteral("Panel_TopToolBar"), Panel_ToolBar);
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar#ToolBar1 { background: white; border: 0px; padding: 0px; spacing: 0px; }"));
    strip->addWidget(ToolBar1);

    Template_Separator1 = new QWidget(ToolBar1);
    Template_Separator1->setObjectName(QStringLiteral("Template_Separator1"));
    Template_Separator1->setFixedWidth(4);
    ToolBar1->addWidget(Template_Separator1);
    Panel_Separator_1 = whitePanel(QStringLiteral("Panel_Separator_1"), ToolBar1);
    Panel_Separator_1->setFixedSize(1, 26);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    strip->addWidget(Bevel_Panel);
    m_layout->addWidget(Panel_ToolBar);

    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    m_layout->addWidget(m_clientArea, 1);

    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7()
{
    // A window a host destroys after its application object is gone has no filter left.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QToolButton *TCF_Global_Form7::addToolButton(const QString &objectName, const QString &caption,
                                             const QString &hint, QSize size)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Clicking a tool button leaves the focus in the control being edited.
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    // Never narrower than the caption in the font at hand.
    QString plain = caption;
    // The ampersand marks the shortcut letter and is not drawn, so it is not measured: "&Sair"
    // counts as "Sair", plus 14 pixels of margin.
    plain.remove(u'&');
    size.setWidth(std::max(size.width(), QFontMetrics(font).horizontalAdvance(plain) + 14));
    button->setFixedSize(size);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, captionColor());
    button->setPalette(pal);
    ToolBar1->addWidget(button);
    return button;
}

// Returns true when the key is used up and the control must not see it; false lets it go on to the
// control.
bool TCF_Global_Form7::FormKeyPress(QWidget *focus, QKeyEvent *e)
{
    switch (enterAction(e, focus)) {
    case EnterAction::PassOn:
        return false;
    case EnterAction::NextColumn: {
        // enterAction returns NextColumn only after a successful cast to QAbstractItemView, so
        // focus is not null and the static cast holds.
        auto *view = static_cast<QAbstractItemView *>(focus);
        QAbstractItemModel *model = view->model();
        const QModelIndex current = view->currentIndex();
        if (!model || !current.isValid())
            return false;
        // In a view of 5 columns, 3 leads to 4 and 4 back to 0, in the same row.
        const int column = nextGridColumn(current.column(), model->columnCount(current.parent()));
        view->setCurrentIndex(model->index(current.row(), column, current.parent()));
        return false; // the grid still gets its Enter
    }
    case EnterAction::NextControl:
        // A focused push button is pressed by Enter, as everywhere else.
        if (auto *button = qobject_cast<QPushButton *>(focus); button && button->autoDefault())
            return false;
        // Shift is not looked at, so Shift+Enter moves forward too.
        focusNextPrevChild(true);
        return true;
    }
    return false;
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of every object in the application, and a key its widget ignores
    // is offered to the parents in turn. Taking only the focus widget's own event handles each key
    // once.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        auto *focus = static_cast<QWidget *>(watched);
        if (focus->window() == this && FormKeyPress(focus, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    // A working window is no dialog: Esc does not close it and Enter presses no
    // default button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::showEvent(QShowEvent *event)
{
    // Centres on the first show only; later shows keep the place the user moved the window to.
    if (!m_centred) {
        m_centred = true;
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void TCF_Global_Form7::SetFlagField(db::Query &dataSet, const QStringList &field, int flags)
{
    for (const QString &name : field) {
        db::Field &f = dataSet.fieldByName(name);
        // Replaces the flags outright, whereas SetFlagKey clears a single flag on the fields that
        // are not keys.
        f.providerFlags = flags;
        f.required = false;
    }
}

void TCF_Global_Form7::SetFlagKey(db::Query &dataSet, const QStringList &keys)
{
    // Without this return an empty list would strip pfInWhere from every field.
    if (keys.isEmpty())
        return;
    // With "ID" as the only key, ID gets exactly the three flags and the other fields lose only
    // pfInWhere; a field spelled "id" does not match, as case counts.
    for (db::Field &f : dataSet.fields()) {
        if (keys.contains(f.fieldName(), Qt::CaseSensitive))
            f.providerFlags = db::pfInUpdate | db::pfInWhere | db::pfInKey;
        else
            f.providerFlags &= ~db::pfInWhere;
    }
}

} // namespace forms
