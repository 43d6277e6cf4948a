/*
 * Works on selection marks kept as a field of the in-memory rows: applyMarks() writes them, and
 * collectSelection() turns them, by way of isMarked(), or the current row into the returned
 * values.
 */
#include "lookup/marking.h"

#include "lookup/rowset.h"

namespace lookup {

bool isMarked(const RowSet &rowSet, int row, int selField)
{
    const QVariant mark = rowSet.value(row, selField);
    bool ok = false;
    const qlonglong number = mark.toLongLong(&ok);
    if (ok)
        return number == 1;
    // A text such as "1.0" fails as an integer but reads as 1.0 here and counts as marked;
    // unreadable text gives 0.0 and does not.
    return mark.toDouble() == 1.0;
}

void applyMarks(RowSet &rowSet, int selField, const std::vector<int> &rows, MarkAction action)
{
    for (int row : rows) {
        int mark = 0;
        switch (action) {
        case MarkAction::SelectAll:
            mark = 1;
            break;
        case MarkAction::ClearAll:
            mark = 0;
            break;
        case MarkAction::Invert:
            // A mark other than 0 or 1, such as 2, becomes 0.
            mark = rowSet.value(row, selField).toLongLong() == 0 ? 1 : 0;
            break;
        }
        rowSet.setValue(row, selField, mark);
    }
}

void collectSelection(const RowSet &rowSet, bool multipleSelection, int selField, int currentRow,
                      QStringList &into)
{
    if (!multipleSelection) {
        if (currentRow >= 0 && currentRow < rowSet.rowCount())
            into.append(rowSet.text(currentRow, 0));
        return;
    }
    const int resultField = 1;
    if (rowSet.rowCount() == 1) {
        into.append(rowSet.text(0, resultField));
        return;
    }
    for (int row = 0; row < rowSet.rowCount(); ++row) {
        if (isMarked(rowSet, row, selField))
            into.append(rowSet.text(row, resultField));
    }
}

} // namespace lookup
