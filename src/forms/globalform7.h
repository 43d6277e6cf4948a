#pragma once

#include <QDialog>
#include <QStringList>

class QFrame;
class QKeyEvent;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace db {
class Query;
}

namespace forms {

/// Root of the module's working windows: a fixed, centred window with a white
/// toolbar strip across the top (descendants add their command buttons to
/// ToolBar1 and their controls to clientArea()), Enter acting as Tab everywhere
/// but in a data grid, and helpers for the provider flags of a data set's fields.
class TCF_Global_Form7 : public QDialog
{
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget *parent = nullptr);
    ~TCF_Global_Form7() override;

    /// Sets the provider flags of each named field to exactly `flags` and clears its
    /// required switch, in order; a name that is not a field fails with the data
    /// set's own error, after the fields named before it were changed.
    static void SetFlagField(db::Query &dataSet, const QStringList &field, int flags);
    /// The named fields (exact, case-sensitive names) become the key: update, where
    /// and key flags, nothing else; every other field leaves the WHERE part. An empty
    /// list changes nothing.
    static void SetFlagKey(db::Query &dataSet, const QStringList &keys);

    /// Below the toolbar strip: where descendants put their own controls.
    QWidget *clientArea() const { return m_clientArea; }
    /// Adds a flat command button (bold navy caption with an "&" accelerator, its
    /// hint as tool tip) to ToolBar1 and returns it. It never takes the focus.
    QToolButton *addToolButton(const QString &objectName, const QString &caption,
                               const QString &hint, QSize size = QSize(65, 26));

    // The toolbar strip.
    QWidget *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QWidget *Template_Separator1 = nullptr;
    QWidget *Panel_Separator_1 = nullptr;
    QFrame *Bevel_Panel = nullptr;

    /// Window-wide key preview: Enter moves on as Tab does, or steps a grid's column.
    /// Returns true when the key was consumed.
    bool FormKeyPress(QWidget *focus, QKeyEvent *e);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_clientArea = nullptr;
    bool m_centred = false;
};

/// Navy, the colour of the command captions.
QColor captionColor();

} // namespace forms
