/*
 * Wraps one prepared SQLite statement so that values pass between Qt types and SQLite's storage
 * classes, and failures become PlantError. A caller prepares in the constructor, binds by 1-based
 * index, then either calls run() or loops on step() and reads 0-based columns while it returns
 * true. The object owns the statement but only borrows the connection, which must stay open as
 * long as the statement lives. execSql() runs a whole script without preparing an object.
 */
#include "hostdb/sqlitestatement.h"

#include "hostdb/plantbuilder.h"

#include <QDate>
#include <QDateTime>
#include <sqlite3.h>

namespace hostdb {

SqliteStatement::SqliteStatement(sqlite3 *handle, const QString &sql) : m_handle(handle), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // The tail pointer is null, so just the first statement of the text is compiled. Text holding
    // no SQL prepares without error and leaves m_stmt null, which isValid() reports.
    const int rc = sqlite3_prepare_v3(handle, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        fail(rc);
    }
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_handle(other.m_handle), m_stmt(other.m_stmt), m_sql(std::move(other.m_sql))
{
    // Ownership rests on m_stmt alone; left set, both destructors would finalize the same
    // statement.
    other.m_stmt = nullptr;
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The statement held so far is released before its pointer is overwritten, or it would
        // leak and keep its connection from closing.
        finalize();
        m_handle = other.m_handle;
        m_stmt = other.m_stmt;
        m_sql = std::move(other.m_sql);
        other.m_stmt = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    finalize();
}

void SqliteStatement::finalize()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    // The null makes a second call, or the destructor after an explicit call, do nothing.
    m_stmt = nullptr;
}

void SqliteStatement::fail(int code) const
{
    // The connection's message is more precise than the text for the code, but it describes the
    // latest call on that connection, so fail() must come before another call replaces it.
    QString message = QString::fromUtf8(m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(code));
    throw PlantError(QStringLiteral("%1 (em: %2)").arg(message, m_sql.simplified().left(200)));
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    // SQL NULL is settled before the type switch, since an invalid variant has no type to convert.
    if (value.isNull() || !value.isValid()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the local bytes die at
        // the end of this case.
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate:
        bindText(index, value.toDate().toString(Qt::ISODate));
        break;
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // A time of exactly midnight is stored as a bare date: 2024-05-10 00:00 becomes
        // "2024-05-10", while 06:30 that day becomes "2024-05-10 06:30:00". An invalid value
        // formats as empty text, which bindText() turns into NULL.
        bindText(index, at.time() == QTime(0, 0) ? at.date().toString(Qt::ISODate)
                                                   : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    }
    default:
        bindText(index, value.toString());
    }
}

void SqliteStatement::bindAll(const QVariantList &values)
{
    // List position 0 goes to parameter 1.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void SqliteStatement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void SqliteStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
}

void SqliteStatement::bindText(int index, const QString &value)
{
    if (value.isEmpty()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    const QByteArray text = value.toUtf8();
    sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset ends the failed execution so the statement can be used again; the connection still
    // holds the error for fail(), which does not return.
    sqlite3_reset(m_stmt);
    fail(rc);
}

void SqliteStatement::run()
{
    while (step()) {
    }
    // The reset also clears the bindings, so parameters must be bound again before the next run;
    // one left out is NULL, not the previous value.
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::intValue(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::doubleValue(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::textValue(int column) const
{
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. The QString copies it, as SQLite's buffer lasts only until the next step, reset
    // or conversion.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray SqliteStatement::blobValue(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QVariant SqliteStatement::value(int column) const
{
    // The type is read before a getter runs, since a conversion would make it unreliable.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return intValue(column);
    case SQLITE_FLOAT:
        return doubleValue(column);
    case SQLITE_TEXT:
        return textValue(column);
    case SQLITE_BLOB:
        return blobValue(column);
    default:
        return {};
    }
}

void execSql(sqlite3 *handle, const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is copied before sqlite3_free() releases it. Statements ahead of the failing
        // one keep their effect unless the script opened a transaction.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw PlantError(QStringLiteral("%1 (em: %2)").arg(message, sql.simplified().left(200)));
    }
}

} // namespace hostdb
