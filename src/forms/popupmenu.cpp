/*
 * Attaches a menu to a widget, for its shortcuts and its context menu requests.
 */
#include "forms/popupmenu.h"

#include <QMenu>
#include <QWidget>

namespace forms {

void assignPopupMenu(QWidget *owner, QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        action->setShortcutContext(Qt::WindowShortcut);
        owner->addAction(action);
    }
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the menu as context object, the connection ends when the menu is destroyed.
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu,
                     [owner, menu](const QPoint &pos) { menu->popup(owner->mapToGlobal(pos)); });
}

} // namespace forms
