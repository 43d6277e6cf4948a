#pragma once

#include <QString>
#include <stdexcept>

namespace db {

/// A failure reported by the database (or by the layer on its behalf): carries the
/// database's own message and the statement that failed.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const QString &message, const QString &statement = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
    {
    }
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

} // namespace db
