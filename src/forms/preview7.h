#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace engine {
class Report;
class Viewer;
} // namespace engine

namespace forms {

class TNumEdit;

/// The module's report preview: a maximised modal window with the report viewer,
/// page navigation (first, prior, next, last and the page field), the zoom list,
/// printing and closing, and keyboard shortcuts (Ctrl+P print, Ctrl+G page field,
/// Ctrl+Z zoom list, Esc close) from anywhere in the window. The report is generated
/// when the page field first gets the focus in a showing, which is right after the
/// window appears.
class TCF_Preview7 : public QDialog
{
    Q_OBJECT
public:
    explicit TCF_Preview7(QWidget *parent = nullptr);
    ~TCF_Preview7() override;

    /// Shows `report` maximised and modal; returns when the window closes, with the
    /// keyboard back in the window that was active before (or the parent's window).
    void Execute(engine::Report &report);

    /// The report was generated into the viewer during this showing.
    bool Executed = false;

    engine::Viewer *ppViewer1 = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *L_Status = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *B_Sair = nullptr;
    QToolButton *B_Imprime = nullptr;
    QAction *ToolButton7 = nullptr;
    QGroupBox *Panel2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    TNumEdit *NumEdit1 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QGroupBox *Panel3 = nullptr;
    QComboBox *AdrockComboBox1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Irparapgina1 = nullptr;
    QAction *Zoom1 = nullptr;
    QAction *N3 = nullptr;
    QAction *Sair1 = nullptr;

    // Handlers (each runs inside runHandler when raised by the window).
    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    void Sair1Click();
    void Irparapgina1Click();
    void Zoom1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *speedButton(const char *name, const QString &hint, const QIcon &icon);
    QToolButton *commandButton(const char *name, const QString &caption, const QString &hint,
                               const QIcon &icon);
    QAction *menuItem(const char *name, const QString &caption, const QKeySequence &key,
                      void (TCF_Preview7::*handler)());
    void handle(void (TCF_Preview7::*handler)());
    void showPageInView();
};

} // namespace forms
