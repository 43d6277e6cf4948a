#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace hostdb {

/// A prepared statement on a raw SQLite handle. Errors throw PlantError carrying
/// SQLite's message and the statement.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3 *handle, const QString &sql);
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

    void bind(int index, const QVariant &value); ///< 1-based
    void bindAll(const QVariantList &values);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value); ///< empty text binds NULL
    void bindNull(int index);

    /// Steps once: true while a row is available.
    bool step();
    /// Steps to completion and resets, for statements without result rows.
    void run();
    void reset();
    void finalize();

    bool isNull(int column) const;
    qint64 intValue(int column) const;
    double doubleValue(int column) const;
    QString textValue(int column) const;
    QByteArray blobValue(int column) const;
    QVariant value(int column) const;

private:
    [[noreturn]] void fail(int code) const;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

/// Runs statements separated by semicolons; throws PlantError on the first failure.
void execSql(sqlite3 *handle, const QString &sql);

} // namespace hostdb
