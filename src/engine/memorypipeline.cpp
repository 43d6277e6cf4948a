/*
 * Holds a table in memory and steps through it with a row index that runs from 0 up to the row
 * count, where the count itself means the end. A field name becomes a column index through a hash
 * of exact spellings, then through a scan that ignores case. The constructor and setColumns()
 * rebuild that hash, since it must match the columns.
 */
#include "engine/memorypipeline.h"

#include "engine/errors.h"

namespace engine {

MemoryPipeline::MemoryPipeline(const QString &name, const QStringList &columns)
    : Pipeline(name), m_columns(columns)
{
    indexColumns();
}

void MemoryPipeline::indexColumns()
{
    m_byName.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        // With columns "Id" and "ID" both spellings map to column 0, the same answer the scan in
        // column() gives.
        for (int j = 0; j <= i; ++j) {
            if (m_columns.at(j).compare(m_columns.at(i), Qt::CaseInsensitive) == 0) {
                m_byName.insert(m_columns.at(i), j);
                break;
            }
        }
    }
}

void MemoryPipeline::addRow(const QVariantList &values)
{
    if (values.size() != m_columns.size())
        throw ReportError(QStringLiteral("Pipeline \"%1\": a row needs %2 values, got %3")
                              .arg(name())
                              .arg(m_columns.size())
                              .arg(values.size()));
    m_rows.push_back(values);
}

void MemoryPipeline::clearRows()
{
    m_rows.clear();
    m_row = 0;
}

void MemoryPipeline::setColumns(const QStringList &columns)
{
    // Rows are read by column position, so rows of the old width must not outlive their columns.
    clearRows();
    m_columns = columns;
    indexColumns();
}

void MemoryPipeline::first()
{
    m_row = 0;
}

void MemoryPipeline::next()
{
    if (m_row < rowCount())
        ++m_row;
}

bool MemoryPipeline::eof() const
{
    return m_row >= rowCount();
}

int MemoryPipeline::column(const QString &field) const
{
    const auto named = m_byName.constFind(field);
    if (named != m_byName.constEnd())
        return *named;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool MemoryPipeline::hasField(const QString &field) const
{
    return column(field) >= 0;
}

QVariant MemoryPipeline::value(const QString &field) const
{
    const int col = column(field);
    if (col < 0 || m_rows.empty())
        return {};
    // Past the end the last row still answers: with 3 rows and m_row at 3, row 2 is read.
    const int row = m_row < rowCount() ? m_row : rowCount() - 1;
    return m_rows[size_t(row)].at(col);
}

} // namespace engine
