/*
 * Builds a report form's buttons, print dialog and popup menu, and routes preview and print
 * requests through one guard. A menu item clicks its button, the button's slot calls guarded()
 * inside runHandler(), and guarded() runs the handler stored for that button. BotaoClicado is
 * shared by both actions, so a running preview also blocks printing. Closing the form bypasses the
 * guard.
 */
#include "forms/printform7.h"

#include "forms/abort.h"
#include "forms/handlerguard.h"
#include "forms/preview7.h"

#include <QAction>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

namespace forms {

TCF_Print_Form7::TCF_Print_Form7(QWidget *parent)
    : TCF_Global_Form7(parent), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("CF_Print_Form7"));
    setWindowTitle(QStringLiteral("Relatorio"));
    // Naming the title bar hints replaces the default set, so minimise and maximise buttons are
    // not asked for.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    B_Visualiza = addToolButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    Template_Separator2 = ToolBar1->addSeparator();
    Template_Separator2->setObjectName(QStringLiteral("Template_Separator2"));
    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"));
    connect(B_Sair, &QToolButton::clicked, this,
            [this] { runHandler(this, [this] { B_SairClick(B_Sair); }); });

    // The dialog works on the form's own printer, so settings confirmed in it are the ones
    // printer() hands out.
    PrintDialog1 = new QPrintDialog(m_printer.get(), this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);

    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    auto item = [this](const char *name, const QString &caption, const QKeySequence &key,
                       void (TCF_Print_Form7::*handler)(QObject *)) {
        QAction *action = Print_PopupMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this,
                [this, handler, action] { runHandler(this, [&] { (this->*handler)(action); }); });
        return action;
    };
    Visualiza1 = item("Visualiza1", QStringLiteral("&Visualiza"),
                      QKeySequence(Qt::CTRL | Qt::Key_I), &TCF_Print_Form7::Visualiza1Click);
    Imprime1 = item("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                    &TCF_Print_Form7::Imprime1Click);
    N2 = Print_PopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = item("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4),
                 &TCF_Print_Form7::Sair1Click);

    // Must come after the buttons are created, because FormCreate() connects to their signals.
    FormCreate();
}

// Defined here, where QPrinter is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TCF_Print_Form7::~TCF_Print_Form7() = default;

void TCF_Print_Form7::FormCreate()
{
    // Late-bound, so the derived form's overrides are the handlers kept here.
    EventoVisualizaFilho = [this](QObject *sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject *sender) { B_ImprimeClick(sender); };
    // The slot reads the stored handler at press time, so a form can replace EventoVisualizaFilho
    // later without reconnecting the button.
    connect(B_Visualiza, &QToolButton::clicked, this,
            [this] { runHandler(this, [this] { GuardVisualizaClick(B_Visualiza); }); });
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { runHandler(this, [this] { GuardImprimeClick(B_Imprime); }); });
    BotaoClicado = false;
}

void TCF_Print_Form7::B_VisualizaClick(QObject *) {}

void TCF_Print_Form7::B_ImprimeClick(QObject *) {}

void TCF_Print_Form7::B_SairClick(QObject *)
{
    close();
}

bool TCF_Print_Form7::B_ConfiguraClick(QObject *)
{
    return PrintDialog1->exec() == QDialog::Accepted;
}

void TCF_Print_Form7::Preview(QObject *, engine::Report &report)
{
    // Execute() returns only when the window closes, so a local owner lives long enough.
    auto preview = std::make_unique<TCF_Preview7>();
    preview->Execute(report);
}

void TCF_Print_Form7::Visualiza1Click(QObject *)
{
    // Clicking the button instead of calling the handler keeps the menu path under the same guard,
    // and a disabled button ignores it.
    B_Visualiza->click();
}

void TCF_Print_Form7::Imprime1Click(QObject *)
{
    B_Imprime->click();
}

void TCF_Print_Form7::Sair1Click(QObject *)
{
    B_Sair->click();
}

void TCF_Print_Form7::GuardVisualizaClick(QObject *sender)
{
    guarded(EventoVisualizaFilho, sender);
}

void TCF_Print_Form7::GuardImprimeClick(QObject *sender)
{
    guarded(EventoImprimeFilho, sender);
}

// Takes the handler by value, so the running copy stays intact even if the handler assigns a new
// function to the stored member.
void TCF_Print_Form7::guarded(std::function<void(QObject *)> handler, QObject *sender)
{
    // The focused control gives up the focus first, so its exit handling (a range
    // check, a list read back) runs before the action.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    // The test stands before the try block: a second press, such as one arriving while the handler
    // runs an event loop, leaves by Abort without clearing the flag that belongs to the first.
    if (BotaoClicado)
        throw Abort();
    BotaoClicado = true;
    try {
        // Calling an empty std::function would throw, so a cleared handler makes the press do
        // nothing.
        if (handler)
            handler(sender);
    } catch (...) {
        // Without this reset, one failed action would make every later press abort.
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

} // namespace forms
