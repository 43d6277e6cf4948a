#pragma once

class QMenu;
class QWidget;

namespace forms {

/// Makes `menu` the context menu of `owner` and puts its actions' shortcuts in force
/// anywhere in owner's window (a menu that is not assigned has no working shortcuts).
void assignPopupMenu(QWidget *owner, QMenu *menu);

} // namespace forms
