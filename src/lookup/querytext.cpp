/*
 * Holds the SQL of a lookup as lines and edits it in place. A factory wraps the caller's query and
 * adds both anchors; setWhere and setOrderBy then cut out and refill the stretch behind their own
 * anchor, so they can run repeatedly and in either order. applyTo hands the result to the query.
 */
#include "lookup/querytext.h"

#include "db/query.h"
#include "lookup/searchcondition.h"

#include <stdexcept>

namespace lookup {

QueryText QueryText::singleSelection(const QString &sql, const QString &orderField)
{
    QueryText text({QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"),
                    QLatin1String(whereAnchor), QLatin1String(orderByAnchor)});
    const QString order = orderField.trimmed();
    if (!order.isEmpty())
        text.appendLine(QStringLiteral("ORDER BY ") + quoteCallerIdentifier(order));
    return text;
}

QueryText QueryText::multiSelection(const QString &sql)
{
    return QueryText({QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "),
                      QLatin1String(whereAnchor), QLatin1String(orderByAnchor)});
}

QueryText::QueryText(const QStringList &lines) : m_lines(lines) {}

// Searches from the end, because the caller's query sits above the wrapper's anchors and may
// contain the same text itself.
int QueryText::lastLineHolding(const char *anchor) const
{
    for (int i = int(m_lines.size()) - 1; i >= 0; --i) {
        if (m_lines.at(i).contains(QLatin1String(anchor)))
            return i;
    }
    return -1;
}

void QueryText::setWhere(const QString &whereLine, const QString &searchValue)
{
    const int where = lastLineHolding(whereAnchor);
    const int order = lastLineHolding(orderByAnchor);
    if (where < 0 || order < 0 || where > order)
        throw std::logic_error("query text lacks its WHERE and ORDER BY anchor lines");
    // Counting from 0, a fresh text has its anchors at 3 and 4. After one search they are at 3 and
    // 5, so the next call removes 3 and 4 and conditions do not pile up.
    m_lines.erase(m_lines.begin() + where, m_lines.begin() + order);
    // Both inserts use the same index, so the condition goes in first and ends up below its
    // anchor.
    m_lines.insert(where, whereLine);
    m_lines.insert(where, QLatin1String(whereAnchor));
    m_searchValue = searchValue;
}

void QueryText::setOrderBy(const QString &field)
{
    const int order = lastLineHolding(orderByAnchor);
    if (order < 0)
        throw std::logic_error("query text lacks its ORDER BY anchor line");
    m_lines.erase(m_lines.begin() + order, m_lines.end());
    m_lines.append(QLatin1String(orderByAnchor));
    m_lines.append(QStringLiteral("ORDER BY ") + quoteIdentifier(field));
}

void QueryText::appendLine(const QString &line)
{
    m_lines.append(line);
}

void QueryText::applyTo(db::Query &query) const
{
    query.setSqlLines(m_lines);
    if (m_searchValue) {
        if (db::Param *param = query.findParam(QLatin1String(searchParameter)))
            param->setString(*m_searchValue);
    }
}

} // namespace lookup
