#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Connection;

/// The rows of one statement read straight from an embedded database, one at a time and
/// without the per-field typing and copying of Query: for a statement that hands over
/// millions of rows to be counted by the caller. The text is Oracle SQL, translated as
/// Query translates it; the values are bound by name (whole numbers, reals, texts, null).
/// The session rules are Query's: a lost session is replaced before the statement unless
/// a SessionPin holds the connection, and then the statement fails. Errors (also an
/// interrupt, see StatementInterrupter) throw DatabaseError.
class SqliteRows
{
public:
    SqliteRows(Connection &connection, const QString &oracleText,
               const QList<QPair<QString, QVariant>> &values);
    ~SqliteRows();
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;

    /// The next row; false after the last.
    bool next();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    /// The column's text as stored (UTF-8), valid until next().
    QByteArrayView bytes(int column) const;

private:
    [[noreturn]] void fail() const;

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_text;
};

} // namespace db
