#pragma once

#include "forms/numeditlogic.h"

#include <QLineEdit>
#include <QPoint>

namespace forms {

/// Single-line edit for numbers. Focused, it shows the plain number and lets
/// only digits, one decimal separator (the process locale's) and a sign be typed,
/// with at most Decimals places; unfocused, it paints the number formatted, with
/// thousands separators when ShowSeparator is set. Leaving it with a value outside
/// [MinValue, MaxValue] keeps the focus there (unless both bounds are 0).
///
/// Events: OnEnter / OnExit on focus changes between controls (OnExit only when
/// the range check passes), OnKeyDown before every key, OnKeyPress for every
/// character before the filter (a slot may change or clear it; connect directly),
/// OnOutOfRange when a value outside the bounds is left (without a connection
/// the control beeps instead), beeped whenever the control beeps.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE SetShowSeparator)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double Value READ Value WRITE SetValue)

public:
    explicit TNumEdit(QWidget *parent = nullptr);

    /// Qt::AlignLeft, Qt::AlignRight (the default) or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);

    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals); ///< 0..255; rewrites the text with the new count

    bool ShowSeparator() const { return m_showSeparator; }
    void SetShowSeparator(bool show);

    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double value) { m_maxValue = value; }
    double MinValue() const { return m_minValue; }
    void SetMinValue(double value) { m_minValue = value; }

    /// Read from the text each time; writing rewrites the text.
    double Value() const;
    void SetValue(double value);

    /// What the control paints while it is not being edited.
    QString DisplayText() const;
    /// Horizontal and vertical distance of the painted text from the frame.
    QPoint GetTextMargins() const;

    /// The key filter as it applies to this control now (its decimals and the
    /// process's current decimal separator).
    NumEditLogic logic() const;

signals:
    void OnEnter();
    void OnExit();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnKeyPress(QChar &key);
    void OnOutOfRange(forms::TNumEdit *sender);
    void beeped();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void Beep();
    bool CheckRange();
    QRect textRect() const;
    bool fitsWidth(const QString &text) const;

    Qt::Alignment m_alignment = Qt::AlignRight;
    int m_decimals = 2;
    double m_maxValue = 0;
    double m_minValue = 0;
    bool m_showSeparator = true;
    bool m_entered = false; // between OnEnter and OnExit
    bool m_selectOnClick = false;
    bool m_swallowDrag = false;
};

/// The character a key event types as far as the numeric key filter is concerned:
/// a printable character, Backspace (8), or Ctrl+letter as its control code
/// (Ctrl+C = 3, ...). Null for keys that type nothing (arrows, Delete, Enter, ...).
QChar keyCharacter(const QKeyEvent *e);

} // namespace forms
