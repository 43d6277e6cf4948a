#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Query;
}

namespace lookup {

/// The comment lines that mark where a search condition and a sort order go.
inline constexpr char whereAnchor[] = "/* Clausula WHERE */";
inline constexpr char orderByAnchor[] = "/* Clausula ORDER BY */";

/// The text of a lookup query as lines, with the caller's query wrapped as a subquery
/// and the two anchor lines after it. A search replaces what lies between the anchors
/// and a sort what follows the ORDER BY anchor, so each keeps the other. The search
/// text travels beside the lines as the value of the search parameter.
class QueryText
{
public:
    /// "SELECT * FROM (", the query, ")", the anchors and, when `orderField` is not
    /// empty, its ORDER BY line.
    static QueryText singleSelection(const QString &sql, const QString &orderField = {});
    /// "SELECT T.*  FROM (", the query, ") T ", the anchors.
    static QueryText multiSelection(const QString &sql);

    explicit QueryText(const QStringList &lines = {});

    QStringList lines() const { return m_lines; }
    /// The value of the search parameter while a search condition is in the text.
    std::optional<QString> searchValue() const { return m_searchValue; }

    /// Replaces everything from the last WHERE anchor up to the last ORDER BY anchor
    /// with the WHERE anchor and `whereLine`. Throws std::logic_error when the anchors
    /// are missing or out of order.
    void setWhere(const QString &whereLine, const QString &searchValue);
    /// Replaces the last ORDER BY anchor and everything after it with the anchor and
    /// "ORDER BY" on the quoted `field`.
    void setOrderBy(const QString &field);
    void appendLine(const QString &line);

    /// Puts the lines into `query` and binds the search parameter when the text has one.
    void applyTo(db::Query &query) const;

private:
    int lastLineHolding(const char *anchor) const;

    QStringList m_lines;
    std::optional<QString> m_searchValue;
};

} // namespace lookup
