/*
 * Gives the grid its row colours and its one-click marks. To paint, it reads the row's flag from
 * the model, asks the callback whether the flag matters now, and passes both to cellColors. Mouse
 * events in checkable cells are handled here instead of in the base class, and the new mark is
 * written through the model.
 */
#include "lookup/reportgriddelegate.h"

#include "lookup/rowcolors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

namespace lookup {

// The view is also the QObject parent, so the delegate dies with it. The callback must not be
// empty, because painting a cell calls it.
ReportGridDelegate::ReportGridDelegate(QTableView *view, int activeColumn,
                                       std::function<bool()> activeFilterShown)
    : QStyledItemDelegate(view), m_view(view), m_activeColumn(activeColumn),
      m_activeFilterShown(std::move(activeFilterShown))
{
}

void ReportGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Compares rows, not indexes, so the whole current row is highlighted.
    const bool current =
        m_view->currentIndex().isValid() && m_view->currentIndex().row() == index.row();
    // If the model lacks the flag column, the text is empty and the row counts as inactive.
    const QString flag = index.sibling(index.row(), m_activeColumn).data().toString();
    const CellColors colors = cellColors(current, m_activeFilterShown(), flag);

    QStyleOptionViewItem cell = option;
    // The colours replace the style's selection and focus look.
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QColor background =
        colors.background.isValid() ? colors.background : option.palette.color(QPalette::Base);
    // Filled before the base class draws, so the text and check box land on top.
    painter->fillRect(option.rect, background);
    cell.palette.setColor(QPalette::Text, colors.text);
    cell.palette.setColor(QPalette::WindowText, colors.text);
    cell.palette.setColor(QPalette::Base, background);
    QStyledItemDelegate::paint(painter, cell, index);
}

bool ReportGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The mark flips on the press: a double click (press, release, press, double
    // click, release) then leaves it as the double click sets it.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return false; // the grid still makes the row current
    }
    // The base class toggles on a release over the check box, which would undo the press. Other
    // events, such as the space key, still reach it.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
        return false;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace lookup
