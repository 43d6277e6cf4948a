#pragma once

#include "engine/pipeline.h"

#include <QHash>
#include <QVariantList>
#include <vector>

namespace engine {

/// A table held in memory: columns and rows of values.
class MemoryPipeline : public Pipeline
{
public:
    MemoryPipeline(const QString &name, const QStringList &columns);

    void addRow(const QVariantList &values); ///< one value per column, in column order
    void clearRows();
    /// New columns; the rows go with the old ones.
    void setColumns(const QStringList &columns);
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_row; }

    void first() override;
    void next() override;
    bool eof() const override;
    QStringList fieldNames() const override { return m_columns; }
    bool hasField(const QString &field) const override;
    QVariant value(const QString &field) const override;

private:
    int column(const QString &field) const;
    void indexColumns();

    QStringList m_columns;
    /// Each column's name as written, to the column a search that ignores case finds
    /// first: elements name their fields as the columns are named, and a layout asks for
    /// them for every row.
    QHash<QString, int> m_byName;
    std::vector<QVariantList> m_rows;
    int m_row = 0;
};

} // namespace engine
