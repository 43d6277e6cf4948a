#pragma once

#include <QStyledItemDelegate>
#include <functional>

class QTableView;

namespace lookup {

/// Draws the cells of a multi-selection lookup grid after cellColors() (current row,
/// inactive rows) and lets a click anywhere in the marking cell toggle its mark.
class ReportGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    /// `activeColumn` is the model column holding the active flag; `activeFilterShown`
    /// tells whether inactive rows are to be told apart.
    ReportGridDelegate(QTableView *view, int activeColumn, std::function<bool()> activeFilterShown);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QTableView *m_view;
    int m_activeColumn;
    std::function<bool()> m_activeFilterShown;
};

} // namespace lookup
