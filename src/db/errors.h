#pragma once

#include "common/failure.h"

#include <QString>

namespace db {

/// A failure reported by the database (or by the layer on its behalf): carries the
/// database's own message and the statement that failed.
class DatabaseError : public common::Failure
{
public:
    DatabaseError(const QString &message, const QString &statement = {})
        : common::Failure(common::FailureKind::Database, message), m_statement(statement)
    {
    }
    QString statement() const { return m_statement; }

private:
    QString m_statement;
};

} // namespace db
