/*
 * Builds a modal window around a report viewer, with paging buttons, a page field, a zoom list, a
 * status line and a shortcut menu. Execute() lends the report to the viewer for the length of the
 * modal loop. Showing the window clears Executed, and the first entry into the page field then
 * generates the report. Buttons, keys and the field steer the viewer, whose pageChanged signal
 * writes the page in view back to the field. Handlers run through runHandler(), mostly by way of
 * handle(), so their exceptions end in a warning box.
 */
#include "forms/preview7.h"

#include "engine/report.h"
#include "engine/viewer.h"
#include "forms/globalform7.h"
#include "forms/handlerguard.h"
#include "forms/messages.h"
#include "forms/numedit.h"
#include "forms/popupmenu.h"
#include "forms/previewlogic.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

namespace {

// A small printer pictogram; icon themes are not guaranteed on every desktop.
QIcon printerIcon()
{
    // Drawn larger than the toolbar's 24-pixel icons, so the icon is scaled down, not up.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    // The parts are painted back to front: the body starts at y 12 and covers the foot of this
    // sheet, which ends at 13; the lower sheet starts at 20 and covers the body, which ends at 24.
    p.drawRect(QRectF(9, 3, 14, 10)); // paper going in
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 20, 16, 9)); // paper coming out
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawLine(QPointF(11, 23.5), QPointF(21, 23.5));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 60));
    p.drawEllipse(QPointF(25, 15.5), 1.2, 1.2);
    return QIcon(pixmap);
}

} // namespace

TCF_Preview7::TCF_Preview7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Execute() maximizes the window, so this is the size it takes when the user restores it.
    resize(1000, 700);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Has to exist before the first commandButton() call, which uses it as parent and appends to
    // it.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setMinimumHeight(55);
    ToolBar1->setIconSize(QSize(24, 24));
    layout->addWidget(ToolBar1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);

    B_Sair = commandButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                           style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime = commandButton("B_Imprime", QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), printerIcon());
    ToolButton7 = ToolBar1->addSeparator();
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));

    // Created ahead of the speed buttons because speedButton() makes them children of this box.
    Panel2 = new QGroupBox(QStringLiteral("Paginação"), ToolBar1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *paging = new QHBoxLayout(Panel2);
    paging->setContentsMargins(6, 2, 6, 4);
    paging->setSpacing(2);
    SpeedButton3 = speedButton("SpeedButton3", QStringLiteral("Primeira página"),
                               style()->standardIcon(QStyle::SP_MediaSkipBackward));
    SpeedButton4 = speedButton("SpeedButton4", QStringLiteral("Página anterior"),
                               style()->standardIcon(QStyle::SP_MediaSeekBackward));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    QFont pageFont = NumEdit1->font();
    pageFont.setBold(true);
    pageFont.setPointSize(10);
    NumEdit1->setFont(pageFont);
    NumEdit1->SetAlignment(Qt::AlignHCenter);
    // Without decimals the key filter refuses a separator, so no fraction can be typed. The bounds
    // stay at 0, which switches the field's own range check off and leaves the limits to the
    // viewer.
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    // Wide enough for a four-digit page with its thousands separator in this font.
    NumEdit1->setFixedSize(
        std::max(34, QFontMetrics(pageFont).horizontalAdvance(QStringLiteral("9.999")) + 14),
        std::max(24, QFontMetrics(pageFont).height() + 8));
    SpeedButton5 = speedButton("SpeedButton5", QStringLiteral("Próxima página"),
                               style()->standardIcon(QStyle::SP_MediaSeekForward));
    SpeedButton6 = speedButton("SpeedButton6", QStringLiteral("Última página"),
                               style()->standardIcon(QStyle::SP_MediaSkipForward));
    paging->addWidget(SpeedButton3);
    paging->addWidget(SpeedButton4);
    paging->addWidget(NumEdit1);
    paging->addWidget(SpeedButton5);
    paging->addWidget(SpeedButton6);
    Panel2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ToolBar1->addWidget(Panel2);

    Panel3 = new QGroupBox(QStringLiteral("Zoom"), ToolBar1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *zoom = new QHBoxLayout(Panel3);
    zoom->setContentsMargins(6, 2, 6, 4);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->addItems(zoomItems());
    // At least 124 pixels, and more when the longest item in the current font needs it.
    AdrockComboBox1->setFixedWidth(std::max(124, AdrockComboBox1->sizeHint().width()));
    zoom->addWidget(AdrockComboBox1);
    Panel3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ToolBar1->addWidget(Panel3);

    ppViewer1 = new engine::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomSetting(engine::ZoomSetting::PageWidth);
    // The page field keeps the focus; the keys that page and scroll go through it.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    // Around the page: the button-shadow colour of the window's palette.
    ppViewer1->setBackgroundRole(QPalette::Dark);
    // The stretch factor gives the viewer all the height that the toolbar and the status line
    // leave.
    layout->addWidget(ppViewer1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 1, 4, 1);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = L_Status->font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    status->addWidget(L_Status, 1);
    layout->addWidget(Panel1);

    // Must precede the menuItem() calls, which add their actions to it.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        &TCF_Preview7::Imprime1Click);
    N1 = PopupMenu1->addSeparator();
    Irparapgina1 = menuItem("Irparapgina1", QStringLiteral("Ir para página ..."),
                            QKeySequence(Qt::CTRL | Qt::Key_G), &TCF_Preview7::Irparapgina1Click);
    // Ctrl+Z would be undo in a line edit. TNumEdit::event() declines that key, as it does Ctrl+P
    // and Ctrl+G, so the menu shortcuts work while the page field has the focus.
    Zoom1 = menuItem("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                     &TCF_Preview7::Zoom1Click);
    N3 = PopupMenu1->addSeparator();
    Sair1 = menuItem("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape),
                     &TCF_Preview7::Sair1Click);
    // Called once the menu is complete: it walks the actions present at that moment, so one added
    // later would get no shortcut in the window.
    assignPopupMenu(this, PopupMenu1);

    // Connected after the controls are set up, so the initial values and zoom set above run no
    // handler.
    connect(B_Sair, &QToolButton::clicked, this, [this] { handle(&TCF_Preview7::B_SairClick); });
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { handle(&TCF_Preview7::B_ImprimeClick); });
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { handle(&TCF_Preview7::SpeedButton3Click); });
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { handle(&TCF_Preview7::SpeedButton4Click); });
    connect(SpeedButton5, &QToolButton::clicked, this,
            [this] { handle(&TCF_Preview7::SpeedButton5Click); });
    connect(SpeedButton6, &QToolButton::clicked, this,
            [this] { handle(&TCF_Preview7::SpeedButton6Click); });
    connect(NumEdit1, &TNumEdit::OnEnter, this, [this] { handle(&TCF_Preview7::NumEdit1Enter); });
    connect(NumEdit1, &TNumEdit::OnExit, this, [this] { handle(&TCF_Preview7::NumEdit1Exit); });
    // Carries arguments that handle() cannot pass on, hence the direct call to runHandler().
    connect(NumEdit1, &TNumEdit::OnKeyDown, this, [this](int key, Qt::KeyboardModifiers shift) {
        runHandler(this, [&] { NumEdit1KeyDown(key, shift); });
    });
    // The activated signal comes from a user's choice only, also when the same item is chosen
    // again, which applies that zoom once more.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this] { handle(&TCF_Preview7::AdrockComboBox1Change); });
    connect(ppViewer1, &engine::Viewer::pageChanged, this,
            [this] { handle(&TCF_Preview7::ppViewer1PageChange); });
    connect(ppViewer1, &engine::Viewer::statusChanged, this,
            [this] { handle(&TCF_Preview7::ppViewer1StatusChange); });
    // A page generated in idle time fails outside any handler: it gets the same box.
    connect(ppViewer1, &engine::Viewer::generationFailed, this,
            [this](const QString &message) { showWarning(this, message); });

    setTabOrder(NumEdit1, AdrockComboBox1);
    NumEdit1->setFocus(); // first in tab order: it has the focus when the window shows
}

TCF_Preview7::~TCF_Preview7() = default;

// The order of the calls is the order on the toolbar, since each button is appended at its end.
QToolButton *TCF_Preview7::commandButton(const char *name, const QString &caption,
                                         const QString &hint, const QIcon &icon)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // A click leaves the focus in the page field, so it triggers neither OnExit nor a jump to a
    // number typed there.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(87, 50);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, captionColor());
    button->setPalette(pal);
    ToolBar1->addWidget(button);
    return button;
}

// Only creates the button; the constructor adds it to the layout afterwards, because the page
// field goes between the second and the third.
QToolButton *TCF_Preview7::speedButton(const char *name, const QString &hint, const QIcon &icon)
{
    auto *button = new QToolButton(Panel2);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(25, 25);
    return button;
}

// The triggered signal covers both a click in the menu and the shortcut, so one handler serves the
// two.
QAction *TCF_Preview7::menuItem(const char *name, const QString &caption, const QKeySequence &key,
                                void (TCF_Preview7::*handler)())
{
    QAction *action = PopupMenu1->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, handler] { handle(handler); });
    return action;
}

// Adapts a member function without arguments to runHandler(), with this window as parent of the
// warning box.
void TCF_Preview7::handle(void (TCF_Preview7::*handler)())
{
    runHandler(this, [this, handler] { (this->*handler)(); });
}

// The report belongs to the caller and must stay alive until this returns, which is when the
// window has been closed.
void TCF_Preview7::Execute(engine::Report &report)
{
    // Noted before exec(), since the preview becomes the active window after that. The guarded
    // pointer turns null if the opener is destroyed while the preview is open.
    QPointer<QWidget> opener = QApplication::activeWindow();
    if (!opener && parentWidget())
        opener = parentWidget()->window();
    // Set before the window shows, because entering the page field then generates from it.
    ppViewer1->setReport(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // The viewer outlives this call, so it must not keep a pointer to the caller's report.
    ppViewer1->setReport(nullptr);
    // Without a window manager nobody hands the keyboard back to the window the preview
    // was opened from (its menu keys would reach nothing): it is handed back here.
    if (opener && opener->isVisible())
        opener->activateWindow();
}

void TCF_Preview7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They must not clear Executed, or the next entry into the page field would generate
    // the report again.
    if (!event->spontaneous())
        handle(&TCF_Preview7::FormShow);
}

void TCF_Preview7::FormShow()
{
    // The window can be shown again for another report. Hiding it also resets the page field's
    // entered state, so OnEnter comes again and finds this cleared.
    Executed = false;
    // The viewer already starts at page width: select the item without applying it.
    const QSignalBlocker blocker(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

// Runs on every entry into the page field, also on the way back from the zoom list; Executed
// limits the generation to one for each showing.
void TCF_Preview7::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->generate();
    // Set only after generate() returns, so a generation that throws is tried again on the next
    // entry.
    Executed = true;
}

void TCF_Preview7::NumEdit1Exit()
{
    // The viewer keeps within its pages and tells of a page change only, so the field
    // is set back to the page in view whatever was typed, a number that does not
    // convert included.
    try {
        ppViewer1->gotoPage(pageFromValue(NumEdit1->Value()));
    } catch (...) {
        showPageInView();
        // The field is corrected before the exception travels on to runHandler(), so it already
        // shows the right page behind the warning box.
        throw;
    }
    showPageInView();
}

void TCF_Preview7::showPageInView()
{
    // While no page is in view the field keeps its text.
    if (ppViewer1->absolutePageNo() > 0)
        ppViewer1PageChange();
}

// Called before the field handles the key itself. scrollKeyAction() decides from a snapshot of the
// scroll state; the page change is carried out first and the scrolling second, so that the
// scrolling applies to the new page.
void TCF_Preview7::NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift)
{
    const ScrollBox box{ppViewer1->verticalPosition(), ppViewer1->verticalRange(),
                        ppViewer1->clientHeight(), ppViewer1->horizontalPosition(),
                        ppViewer1->lineStep()};
    const ScrollAction action = scrollKeyAction(key, shift, box);
    const int pageBefore = ppViewer1->absolutePageNo();
    switch (action.page) {
    case ScrollAction::None:
        break;
    case ScrollAction::GotoTyped:
        // Goes to the typed page without leaving the field. If it throws, the scrolling below is
        // skipped.
        NumEdit1Exit();
        break;
    case ScrollAction::First:
        ppViewer1->firstPage();
        break;
    case ScrollAction::Prior:
        ppViewer1->priorPage();
        break;
    case ScrollAction::Next:
        ppViewer1->nextPage();
        break;
    case ScrollAction::Last:
        ppViewer1->lastPage();
        break;
    }
    // For actions marked this way, a key that cannot turn the page, such as one for the next page
    // on the last one, leaves the view where it is.
    if (action.scrollOnlyIfPageChanged && ppViewer1->absolutePageNo() == pageBefore)
        return;
    // Measured again here, because the box above holds the range from before the page change.
    const int bottom =
        ScrollBox{0, ppViewer1->verticalRange(), ppViewer1->clientHeight(), 0, 1}.bottom();
    switch (action.scroll) {
    case ScrollAction::Keep:
        break;
    case ScrollAction::ToTop:
        ppViewer1->setVerticalPosition(0);
        break;
    case ScrollAction::ToBottom:
        ppViewer1->setVerticalPosition(bottom);
        break;
    case ScrollAction::SetVertical:
        ppViewer1->setVerticalPosition(action.position);
        break;
    case ScrollAction::SetHorizontal:
        ppViewer1->setHorizontalPosition(action.position);
        break;
    }
}

void TCF_Preview7::ppViewer1PageChange()
{
    // With the focus in the field, SetValue() also selects the whole number, so the next digit
    // typed replaces it.
    NumEdit1->SetValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->statusText());
}

void TCF_Preview7::AdrockComboBox1Change()
{
    // A text that zoomChoice() does not recognize leaves the zoom as it is; the focus still moves
    // on.
    if (const auto choice = zoomChoice(AdrockComboBox1->currentText())) {
        switch (choice->kind) {
        case ZoomChoice::PageWidth:
            ppViewer1->setZoomSetting(engine::ZoomSetting::PageWidth);
            break;
        case ZoomChoice::WholePage:
            ppViewer1->setZoomSetting(engine::ZoomSetting::WholePage);
            break;
        case ZoomChoice::Percentage:
            ppViewer1->setZoomPercentage(choice->percent);
            break;
        }
    }
    // Paging and scrolling keys are handled by the page field, so it gets the focus back after
    // each choice.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TCF_Preview7::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TCF_Preview7::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TCF_Preview7::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

void TCF_Preview7::B_ImprimeClick()
{
    // An exception from printing ends in the warning box, and the preview stays open.
    ppViewer1->print();
}

void TCF_Preview7::B_SairClick()
{
    // Closing hides the dialog, which ends the exec() loop in Execute().
    close();
}

void TCF_Preview7::Imprime1Click()
{
    // Goes through the button, so a disabled button would also stop the menu item and its
    // shortcut.
    B_Imprime->click();
}

void TCF_Preview7::Sair1Click()
{
    B_Sair->click();
}

void TCF_Preview7::Irparapgina1Click()
{
    // Entering the field selects its whole number, so a page can be typed over it at once.
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TCF_Preview7::Zoom1Click()
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

} // namespace forms
