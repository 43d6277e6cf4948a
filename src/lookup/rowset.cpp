/*
 * Copies a query's result into memory and serves its cells by row and field index, both counted
 * from 0. load reads the whole query and passes the rows to assign, which makes them rectangular
 * and opens the set. Cell access goes through checkCell, which throws on a bad index, and textOf
 * turns a value into display text.
 */
#include "lookup/rowset.h"

#include "db/errors.h"
#include "db/query.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace lookup {

void RowSet::load(db::Query &query)
{
    // Closing first means that a failure while opening or reading leaves the set empty, not
    // holding the previous rows.
    close();
    if (!query.isOpen())
        query.open();
    QStringList names;
    std::vector<db::DataType> types;
    for (int i = 0; i < query.fieldCount(); ++i) {
        names.append(query.field(i).fieldName());
        types.push_back(query.field(i).dataType());
    }
    std::vector<std::vector<QVariant>> rows;
    // A negative record count would become a huge size when cast, so it is raised to 0.
    rows.reserve(std::size_t(std::max(0, query.recordCount())));
    for (query.first(); !query.eof(); query.next()) {
        std::vector<QVariant> row;
        row.reserve(names.size());
        for (int i = 0; i < int(names.size()); ++i)
            row.push_back(query.field(i).value());
        rows.push_back(std::move(row));
    }
    assign(names, std::move(rows));
    // Must follow assign, which resets the types to Unknown.
    m_fieldTypes = std::move(types);
}

void RowSet::assign(const QStringList &fieldNames, std::vector<std::vector<QVariant>> rows)
{
    m_fieldNames = fieldNames;
    m_fieldTypes.assign(fieldNames.size(), db::DataType::Unknown);
    m_rows = std::move(rows);
    // Pads short rows with invalid values and cuts long ones, so value and setValue need to check
    // only the field count.
    for (auto &row : m_rows)
        row.resize(fieldNames.size());
    m_open = true;
}

void RowSet::close()
{
    m_open = false;
    m_fieldNames.clear();
    m_fieldTypes.clear();
    m_rows.clear();
}

QString RowSet::fieldName(int field) const
{
    checkCell(-1, field);
    return m_fieldNames.at(field);
}

db::DataType RowSet::fieldType(int field) const
{
    checkCell(-1, field);
    return m_fieldTypes.at(std::size_t(field));
}

// With duplicate names the first field wins.
int RowSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A row of -1 means that only the field is checked. The messages count from 1, so field 0 is
// reported as "Campo 1".
void RowSet::checkCell(int row, int field) const
{
    if (field < 0 || field >= fieldCount())
        throw db::DatabaseError(QStringLiteral("Campo %1 não existe: a consulta tem %2 campos")
                                    .arg(field + 1)
                                    .arg(fieldCount()));
    if (row != -1 && (row < 0 || row >= rowCount()))
        throw db::DatabaseError(QStringLiteral("Registro %1 não existe").arg(row + 1));
}

QVariant RowSet::value(int row, int field) const
{
    checkCell(row, field);
    return m_rows[std::size_t(row)][std::size_t(field)];
}

void RowSet::setValue(int row, int field, const QVariant &value)
{
    checkCell(row, field);
    m_rows[std::size_t(row)][std::size_t(field)] = value;
}

QString RowSet::text(int row, int field) const
{
    return textOf(value(row, field));
}

QString RowSet::textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        // A time of exactly midnight is taken as a plain date and left out.
        if (stamp.time() == QTime(0, 0))
            return stamp.date().toString(QStringLiteral("dd/MM/yyyy"));
        return stamp.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Whole numbers print without a decimal part or exponent: 1500.0 gives "1500". The finite
        // and size tests also keep the cast to qint64 in range.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        // The caller gets this text back, so it carries no group separators.
        QLocale plain;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // The default locale still sets the decimal sign, so 1234.5 reads "1234,5" in Brazilian
        // Portuguese. Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        return plain.toString(number, 'g', 15);
    }
    default:
        return value.toString();
    }
}

} // namespace lookup
