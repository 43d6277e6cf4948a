/*
 * Prepares queries on the connection's database and keeps them by exact SQL text; the hash owns
 * them, so a reference from prepared() must not be used after clear().
 */
#include "db/statementcache.h"

#include "db/connection.h"
#include "db/errors.h"

#include <QSqlError>
#include <QSqlQuery>

namespace db {

QString databaseMessage(const QSqlError &error);

StatementCache::StatementCache(Connection &connection) : m_connection(connection) {}

StatementCache::~StatementCache() = default;

QSqlQuery &StatementCache::prepared(const QString &sql, const QString &statementForErrors)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    // A text that fails to prepare throws before the insert, so no broken entry stays behind. The
    // query lives on the heap, so its address survives growth of the hash.
    return **m_statements.insert(sql,
                                 std::shared_ptr<QSqlQuery>(preparedOnce(sql, statementForErrors)));
}

std::unique_ptr<QSqlQuery> StatementCache::preparedOnce(const QString &sql,
                                                        const QString &statementForErrors)
{
    auto query = std::make_unique<QSqlQuery>(m_connection.database());
    query->setForwardOnly(true);
    // Integers as integers, reals as doubles (the default hands reals out as text).
    query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query->prepare(sql))
        throw DatabaseError(databaseMessage(query->lastError()), statementForErrors);
    // Counts successful prepares, including those of statements that are not kept.
    ++m_prepareCount;
    return query;
}

void StatementCache::clear()
{
    m_statements.clear();
}

} // namespace db
