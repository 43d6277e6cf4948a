#pragma once

#include <QStringList>
#include <vector>

namespace lookup {

class RowSet;

enum class MarkAction { SelectAll, ClearAll, Invert };

/// Sets the mark (1 or 0 in field `selField`) of each row in `rows` after `action`:
/// 1, 0, or 1 where it was 0 and 0 otherwise. Rows not listed keep their marks.
void applyMarks(RowSet &rowSet, int selField, const std::vector<int> &rows, MarkAction action);

/// True when the row's mark reads as the integer 1.
bool isMarked(const RowSet &rowSet, int row, int selField);

/// What a confirmed lookup returns. Multi-selection: the result field (the second
/// field, after SEL) of the only row when there is exactly one, else of every marked
/// row in row order, duplicates kept. Single selection: the first field of
/// `currentRow`, or nothing when there is no current row. Values are appended to
/// `into` one by one, so a failure (a missing field) leaves what was collected so far.
void collectSelection(const RowSet &rowSet, bool multipleSelection, int selField, int currentRow,
                      QStringList &into);

} // namespace lookup
