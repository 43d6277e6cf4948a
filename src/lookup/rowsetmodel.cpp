/*
 * Shows an in-memory row set in Qt views. Each view request is turned from a column into a field
 * by fieldOfColumn and then read from the row set, so no cell is held here. The one thing written
 * back is a toggled mark, which setData stores in the row set. Since the row set sends no signals,
 * whoever changes it must call reload after a change of shape and valuesChanged after edits in
 * place.
 */
#include "lookup/rowsetmodel.h"

#include "lookup/marking.h"
#include "lookup/rowset.h"

namespace lookup {

// The row set is neither copied nor deleted here and is used without a null check, so it must
// exist for as long as the model does.
RowSetModel::RowSetModel(RowSet *rowSet, QObject *parent)
    : QAbstractTableModel(parent), m_rowSet(rowSet)
{
}

void RowSetModel::bindAllFields()
{
    beginResetModel();
    m_allFields = true;
    m_fieldOfColumn.clear();
    m_headers.clear();
    endResetModel();
}

// `headers` may be shorter than `fieldOfColumn`: headerData gives an empty heading for the columns
// left over.
void RowSetModel::bindColumns(const std::vector<int> &fieldOfColumn, const QStringList &headers)
{
    beginResetModel();
    m_allFields = false;
    m_fieldOfColumn = fieldOfColumn;
    m_headers = headers;
    endResetModel();
}

// Takes a position in the model, not a field: with columns bound to fields {2, 0}, check column 1
// marks field 0. Rebinding the columns leaves it as it is.
void RowSetModel::setCheckColumn(int column)
{
    beginResetModel();
    m_checkColumn = column;
    endResetModel();
}

int RowSetModel::fieldOfColumn(int column) const
{
    if (m_allFields)
        return column >= 0 && column < m_rowSet->fieldCount() ? column : -1;
    if (column < 0 || column >= int(m_fieldOfColumn.size()))
        return -1;
    const int field = m_fieldOfColumn[std::size_t(column)];
    // A binding can outlive the fields it was made for. With columns {3, -1, 0} over a two-field
    // set the result is -1, -1, 0; a bound -1 passes through unchanged.
    return field < m_rowSet->fieldCount() ? field : -1;
}

// An empty reset is enough because nothing is cached; views drop their indexes and selection and
// ask for everything again.
void RowSetModel::reload()
{
    beginResetModel();
    endResetModel();
}

void RowSetModel::valuesChanged()
{
    // An empty table has no first or last cell to name in the signal. No roles are listed, so
    // views refresh both text and check state.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowSet->rowCount();
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_allFields ? m_rowSet->fieldCount() : int(m_fieldOfColumn.size());
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    // RowSet::value throws for a row out of range, so an index kept from before a shorter reload
    // has to end here.
    if (!index.isValid() || index.row() >= m_rowSet->rowCount())
        return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    if (index.column() == m_checkColumn) {
        if (role == Qt::CheckStateRole)
            return isMarked(*m_rowSet, index.row(), field) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return m_rowSet->value(index.row(), field);
        // No display text for the marking column, otherwise the 1 or 0 would be drawn beside the
        // box.
        return {};
    }
    if (role == Qt::DisplayRole)
        return m_rowSet->text(index.row(), field);
    if (role == Qt::EditRole)
        return m_rowSet->value(index.row(), field);
    return {};
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != m_checkColumn || role != Qt::CheckStateRole)
        return false;
    const int field = fieldOfColumn(index.column());
    if (field < 0 || index.row() >= m_rowSet->rowCount())
        return false;
    // Qt::Checked is 2 but the mark is stored as 1, hence the translation; a partially checked
    // state counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    m_rowSet->setValue(index.row(), field, checked ? 1 : 0);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class numbers the rows.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole && !m_allFields)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (m_allFields)
        return section < m_rowSet->fieldCount() ? m_rowSet->fieldName(section) : QString();
    return section < int(m_headers.size()) ? m_headers.at(section) : QString();
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Qt::ItemIsEditable is left out even for the marking column: a check box toggles through
    // ItemIsUserCheckable and setData, without an editor.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_checkColumn && fieldOfColumn(index.column()) >= 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

} // namespace lookup
