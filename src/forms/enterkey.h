#pragma once

class QKeyEvent;
class QWidget;

namespace forms {

/// What the Enter key does in a window whose Enter acts as Tab.
enum class EnterAction {
    PassOn,      ///< not the Enter character: leave the key alone
    NextControl, ///< swallow it and move the focus on, as Tab would
    NextColumn,  ///< in a data grid: step to the next column (wrapping to 0), then pass it on
};

/// Enter (with or without Shift, main or keypad key) is the character 13; Ctrl+Enter
/// types 10 and Alt+Enter nothing, so neither counts.
bool isEnterCharacter(const QKeyEvent *e);

/// The rule for a key typed while `focus` has the focus.
EnterAction enterAction(const QKeyEvent *e, const QWidget *focus);

/// The column Enter moves a grid to: the next one, or 0 after the last.
int nextGridColumn(int column, int columnCount);

} // namespace forms
