#pragma once

#include "forms/globalform7.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPrintDialog;
class QPrinter;

namespace engine {
class Report;
}

namespace forms {

/// Base of the module's report forms: "&Visualiza", "&Imprime" and "&Sair" on the
/// toolbar, a print dialog and a popup menu (not assigned: a derived form that wants
/// its shortcuts assigns it with assignPopupMenu()).
///
/// A derived form overrides B_VisualizaClick / B_ImprimeClick. Each press first takes
/// the focus away from the focused control (so its exit handling runs), then calls
/// the handler kept in EventoVisualizaFilho / EventoImprimeFilho, at most one at a
/// time: a press while one runs is dropped silently, and the guard is released when
/// the handler returns or fails (the failure is then shown by runHandler()).
class TCF_Print_Form7 : public TCF_Global_Form7
{
    Q_OBJECT
public:
    explicit TCF_Print_Form7(QWidget *parent = nullptr);
    ~TCF_Print_Form7() override;

    QToolButton *B_Visualiza = nullptr;
    QToolButton *B_Imprime = nullptr;
    QAction *Template_Separator2 = nullptr;
    QToolButton *B_Sair = nullptr;

    QPrinter &printer() const { return *m_printer; }
    QPrintDialog *PrintDialog1 = nullptr;

    QMenu *Print_PopupMenu = nullptr;
    QAction *Visualiza1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N2 = nullptr;
    QAction *Sair1 = nullptr;

    /// A preview or print action is running.
    bool BotaoClicado = false;
    /// The handlers the buttons run inside the guard; by default the (virtual)
    /// B_VisualizaClick and B_ImprimeClick. A form may point both at one handler
    /// and tell the buttons apart by the sender.
    std::function<void(QObject *sender)> EventoVisualizaFilho;
    std::function<void(QObject *sender)> EventoImprimeFilho;

    virtual void B_VisualizaClick(QObject *sender);
    virtual void B_ImprimeClick(QObject *sender);
    void B_SairClick(QObject *sender);
    /// Runs PrintDialog1; true when the user confirmed it.
    bool B_ConfiguraClick(QObject *sender);

    /// Shows `report` in a preview window of its own (no parent), modally; the
    /// window is released when the user closes it, also when showing fails.
    void Preview(QObject *sender, engine::Report &report);

    void Visualiza1Click(QObject *sender);
    void Imprime1Click(QObject *sender);
    void Sair1Click(QObject *sender);

protected:
    void FormCreate();

private:
    void GuardVisualizaClick(QObject *sender);
    void GuardImprimeClick(QObject *sender);
    void guarded(std::function<void(QObject *)> handler, QObject *sender);

    std::unique_ptr<QPrinter> m_printer;
};

} // namespace forms
