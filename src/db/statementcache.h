#pragma once

#include <QHash>
#include <QString>
#include <memory>

class QSqlQuery;

namespace db {

class Connection;

/// Prepared statements of one connection, kept by their SQL text so that a text run
/// again is bound and executed without being prepared again. Emptied when the
/// connection closes.
class StatementCache
{
public:
    explicit StatementCache(Connection &connection);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    /// The prepared statement for sql; prepares it on first use. Throws DatabaseError
    /// with the database's message when the text does not prepare.
    QSqlQuery &prepared(const QString &sql, const QString &statementForErrors);
    /// A statement prepared for one run and not kept, for a text that carries a secret.
    std::unique_ptr<QSqlQuery> preparedOnce(const QString &sql, const QString &statementForErrors);
    void clear();
    int size() const { return int(m_statements.size()); }
    /// How many texts were prepared since the connection was created.
    int prepareCount() const { return m_prepareCount; }

private:
    Connection &m_connection;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    int m_prepareCount = 0;
};

} // namespace db
