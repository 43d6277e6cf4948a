#include "forms/numedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace forms {

namespace {

// Qt's line edit keeps its text this far inside the contents rectangle; the
// formatted text is painted at the same place so it does not jump on focus.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

bool isBetweenControls(Qt::FocusReason reason)
{
    // Window (de)activation and popups do not move the focus away from the
    // control as far as the form is concerned.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool isRefusedControlCode(QChar c)
{
    const char16_t u = c.unicode();
    return u < 32 && u != keycode::CtrlC && u != keycode::Backspace && u != keycode::CtrlV &&
           u != keycode::CtrlX;
}

} // namespace

QChar keyCharacter(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    if (e->key() == Qt::Key_Backspace)
        return ctrl ? QChar() : QChar(keycode::Backspace);
    if (ctrl && !mods.testFlag(Qt::AltModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return QChar(char16_t(e->key() - Qt::Key_A + 1));
    const QString text = e->text();
    if (text.size() == 1 && text.at(0).isPrint())
        return text.at(0);
    return {};
}

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
}

void TNumEdit::SetAlignment(Qt::Alignment alignment)
{
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(int decimals)
{
    m_decimals = qBound(0, decimals, 255);
    setText(NumEditLogic::FormatFixed(Value(), m_decimals));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

NumEditLogic TNumEdit::logic() const
{
    return NumEditLogic(m_decimals, QLocale().decimalPoint().at(0));
}

double TNumEdit::Value() const
{
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return logic().TextToValue(text());
}

void TNumEdit::SetValue(double value)
{
    setText(NumEditLogic::FormatFixed(value, m_decimals));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::DisplayText() const
{
    const double value = Value();
    return m_showSeparator ? NumEditLogic::FormatNumber(value, m_decimals)
                           : NumEditLogic::FormatFixed(value, m_decimals);
}

QPoint TNumEdit::GetTextMargins() const
{
    return {kLineEditHorizontalMargin, kLineEditVerticalMargin};
}

QRect TNumEdit::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    const QPoint m = GetTextMargins();
    return r.adjusted(m.x(), m.y(), -m.x(), -m.y());
}

bool TNumEdit::fitsWidth(const QString &candidate) const
{
    // The text never scrolls: what does not fit the visible width is refused.
    return fontMetrics().horizontalAdvance(candidate) + 1 <= textRect().width();
}

void TNumEdit::Beep()
{
    emit beeped();
    QApplication::beep();
}

bool TNumEdit::CheckRange()
{
    if (NumEditLogic::CheckRange(Value(), m_minValue, m_maxValue))
        return true;
    if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
        emit OnOutOfRange(this);
    else
        Beep();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

bool TNumEdit::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the filter refuses anyway (Ctrl+Z, Ctrl+A, ...) are left to the
        // window's shortcuts instead of the line edit's own editing commands.
        const QChar c = keyCharacter(static_cast<QKeyEvent *>(e));
        if (!c.isNull() && isRefusedControlCode(c)) {
            e->ignore();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent *e)
{
    emit OnKeyDown(e->key(), e->modifiers());
    QChar key = keyCharacter(e);
    if (key.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    emit OnKeyPress(key);
    if (key.isNull())
        return;

    const EditState before{text(), hasSelectedText() ? selectionStart() : cursorPosition(),
                           int(selectedText().size())};
    const KeyOutcome out = logic().KeyPress(key, before);
    if (out.beep)
        Beep();
    if (!(out.state == before)) {
        if (out.state.text != text())
            setText(out.state.text);
        if (out.state.selLength > 0)
            setSelection(out.state.selStart, out.state.selLength);
        else
            setCursorPosition(out.state.selStart);
    }
    switch (out.key.unicode()) {
    case 0:
        return;
    case keycode::Backspace:
        backspace();
        return;
    case keycode::CtrlC:
        copy();
        return;
    case keycode::CtrlV:
        paste();
        return;
    case keycode::CtrlX:
        cut();
        return;
    default:
        break;
    }
    if (isRefusedControlCode(out.key))
        return;
    QString candidate = text();
    if (hasSelectedText())
        candidate.remove(selectionStart(), selectedText().size());
    candidate.insert(hasSelectedText() ? selectionStart() : cursorPosition(), out.key);
    if (!fitsWidth(candidate)) {
        Beep();
        return;
    }
    insert(QString(out.key));
}

void TNumEdit::focusInEvent(QFocusEvent *e)
{
    if (m_entered) {
        // Back after a window switch, a popup or a failed range check: still inside.
        QLineEdit::focusInEvent(e);
        if (isBetweenControls(e->reason()))
            selectAll();
        return;
    }
    m_entered = true;
    setText(NumEditLogic::FormatFixed(Value(), m_decimals));
    QLineEdit::focusInEvent(e);
    emit OnEnter();
    selectAll();
    m_selectOnClick = e->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    m_selectOnClick = false;
    update();
    if (!m_entered || !isBetweenControls(e->reason()))
        return;
    if (!isVisible()) {
        // The window is going away: nothing to check the value against any more.
        m_entered = false;
        return;
    }
    if (CheckRange()) {
        m_entered = false;
        emit OnExit();
    }
}

void TNumEdit::hideEvent(QHideEvent *e)
{
    // Shown again, the control is entered again.
    m_entered = false;
    QLineEdit::hideEvent(e);
}

void TNumEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    if (m_selectOnClick && e->button() == Qt::LeftButton) {
        // The click that brought the focus selects the whole number.
        m_selectOnClick = false;
        m_swallowDrag = true;
        selectAll();
    }
}

void TNumEdit::mouseMoveEvent(QMouseEvent *e)
{
    if (m_swallowDrag)
        return;
    QLineEdit::mouseMoveEvent(e);
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *e)
{
    m_swallowDrag = false;
    QLineEdit::mouseReleaseEvent(e);
}

void TNumEdit::paintEvent(QPaintEvent *e)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect r = textRect();
    painter.setClipRect(r);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // Placed as the line edit places its own text (which reserves room for the
    // caret), so nothing moves when the control gains or loses the focus.
    const QString shown = DisplayText();
    const QFontMetrics fm = fontMetrics();
    const int used = fm.horizontalAdvance(shown) +
                     style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    int x = r.x();
    if (m_alignment & Qt::AlignRight)
        x = r.x() + r.width() - used - 1;
    else if (m_alignment & Qt::AlignHCenter)
        x = r.x() - (used - r.width()) / 2;
    const int y = r.y() + (r.height() - fm.height() + 1) / 2;
    painter.drawText(QPoint(x, y + fm.ascent()), shown);
}

} // namespace forms
