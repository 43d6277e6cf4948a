#pragma once

#include "db/fieldtype.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Query;
}

namespace lookup {

/// An in-memory copy of a query's rows: every row is fetched when it is loaded, the
/// values may then be edited locally (the marks of a lookup live here) and nothing is
/// ever written back to the database.
class RowSet
{
public:
    /// Copies the field names, types and all rows of `query`, opening it when needed.
    void load(db::Query &query);
    /// Fills the set directly (field names, then rows of values in field order).
    void assign(const QStringList &fieldNames, std::vector<std::vector<QVariant>> rows);
    void close();
    bool isOpen() const { return m_open; }

    int fieldCount() const { return int(m_fieldNames.size()); }
    QStringList fieldNames() const { return m_fieldNames; }
    QString fieldName(int field) const;
    db::DataType fieldType(int field) const;
    /// First field whose name equals `name` regardless of case, or -1.
    int fieldIndex(const QString &name) const;

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    /// The value of a cell. Throws db::DatabaseError for a row or field out of range.
    QVariant value(int row, int field) const;
    void setValue(int row, int field, const QVariant &value);
    /// The cell as text (see textOf).
    QString text(int row, int field) const;

    /// A value as the grid shows it and a lookup returns it: null as the empty string,
    /// whole numbers without decimals, other numbers with the locale's decimal separator
    /// and never a group separator, dates as dd/mm/yyyy (with the time when it is not
    /// midnight).
    static QString textOf(const QVariant &value);

private:
    void checkCell(int row, int field) const;

    bool m_open = false;
    QStringList m_fieldNames;
    std::vector<db::DataType> m_fieldTypes;
    std::vector<std::vector<QVariant>> m_rows;
};

} // namespace lookup
