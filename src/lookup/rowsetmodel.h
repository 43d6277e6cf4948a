#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace lookup {

class RowSet;

/// A table model over a RowSet. By default it shows one column per field; a lookup
/// grid with a fixed set of columns binds its columns to fields by position instead.
/// One column may be the marking column: it shows the field as a check box (1 checked,
/// 0 not) that the user toggles; every other column is read-only.
class RowSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RowSetModel(RowSet *rowSet, QObject *parent = nullptr);

    /// One column per field of the row set, headed by the field names.
    void bindAllFields();
    /// Fixed columns: column i shows field `fieldOfColumn[i]` (-1: nothing).
    void bindColumns(const std::vector<int> &fieldOfColumn, const QStringList &headers);
    /// The marking column, or -1 for none.
    void setCheckColumn(int column);
    int checkColumn() const { return m_checkColumn; }

    /// The field a column shows, or -1.
    int fieldOfColumn(int column) const;

    /// Tells the views that the row set was reloaded or closed.
    void reload();
    /// Tells the views that values changed in place (marks).
    void valuesChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    RowSet *m_rowSet;
    bool m_allFields = true;
    std::vector<int> m_fieldOfColumn;
    QStringList m_headers;
    int m_checkColumn = -1;
};

} // namespace lookup
