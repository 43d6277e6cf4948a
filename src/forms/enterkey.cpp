/*
 * Maps a key press and the focused widget to an action; enterAction looks at the widget only once
 * isEnterCharacter accepts the key.
 */
#include "forms/enterkey.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace forms {

bool isEnterCharacter(const QKeyEvent *e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // Keypad and Shift are masked out, so any modifier left disqualifies the key.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier;
}

EnterAction enterAction(const QKeyEvent *e, const QWidget *focus)
{
    if (!isEnterCharacter(e))
        return EnterAction::PassOn;
    if (qobject_cast<const QAbstractItemView *>(focus))
        return EnterAction::NextColumn;
    return EnterAction::NextControl;
}

int nextGridColumn(int column, int columnCount)
{
    return column < columnCount - 1 ? column + 1 : 0;
}

} // namespace forms
