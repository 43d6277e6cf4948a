#pragma once

#include "db/fieldtype.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class Connection;

/// A named parameter of a query. One name may occur several times in the SQL text;
/// every occurrence takes this one value. Binding an empty string binds NULL, as in Oracle.
class Param
{
public:
    explicit Param(const QString &name = {}) : m_name(name) {}
    QString name() const { return m_name; }

    void setInteger(qint64 value);
    void setFloat(double value);
    void setString(const QString &value);
    void setDate(const QDate &value);
    void setDateTime(const QDateTime &value);
    void setNull();
    /// Binds by the value's own type (int/uint/long long -> integer, double/float ->
    /// float, QString -> string, QDate -> date, QDateTime -> date-time, null -> null).
    /// Throws DatabaseError for a type that cannot be bound.
    void setValue(const QVariant &value);

    bool isBound() const { return m_bound; }
    DataType dataType() const { return m_type; }
    QVariant value() const { return m_value; }

private:
    QString m_name;
    QVariant m_value;
    DataType m_type = DataType::Unknown;
    bool m_bound = false;
};

/// Provider flags of a field (which fields go into UPDATE and WHERE, which form the key).
enum ProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };

/// One column of an open query, typed after the connection's mapping rules.
class Field
{
public:
    QString fieldName() const { return m_name; }
    DataType dataType() const { return m_type; }
    SourceType sourceType() const { return m_source; }
    int index() const { return m_index; }
    int size() const { return m_source.size; }

    bool isNull() const;
    QVariant value() const; ///< typed per dataType()
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    int providerFlags = pfInUpdate | pfInWhere;
    bool required = false;

private:
    friend class Query;
    QString m_name;
    DataType m_type = DataType::Unknown;
    SourceType m_source;
    int m_index = 0;
    const class Query *m_query = nullptr;
};

/// A statement bound to a connection. The SQL is held as lines; open() runs a SELECT
/// and fetches its rows, execute() runs any other statement or an anonymous block.
/// Every statement commits on its own. Errors throw DatabaseError with the database's
/// message.
class Query
{
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Connection &connection() const;

    /// The SQL lines; editing them closes the query and resets the parameter list
    /// (values of parameters whose name is still present are kept).
    QStringList sqlLines() const;
    void setSqlLines(const QStringList &lines);
    void setSql(const QString &text); ///< split on line breaks
    QString sqlText() const;          ///< lines joined with "\n"
    /// Index of the last line containing text (case-sensitive), or -1.
    int lastLineContaining(const QString &text) const;
    void insertLine(int index, const QString &line);
    void appendLine(const QString &line);
    void removeLines(int first, int count); ///< clamps to the lines there are

    /// Parameters in order of first occurrence.
    std::vector<Param *> params();
    Param &param(const QString &name); ///< by name, case-insensitive; throws if absent
    Param *findParam(const QString &name);

    /// A statement run many times in a session with other values (a detail per master
    /// row): on a server it is planned once, for any values, instead of at every run.
    void setPlannedOnce(bool once);

    void open();
    void execute(); ///< returns rows affected via rowsAffected()
    void close();
    bool isOpen() const;
    int rowsAffected() const;

    // Navigation over the fetched rows.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const; ///< 0-based current row
    void moveTo(int row);

    int fieldCount() const;
    Field &field(int index);
    Field &fieldByName(const QString &name); ///< throws DatabaseError when absent
    Field *findField(const QString &name);
    std::vector<Field> &fields();

    /// Raw access to a fetched cell (used by Field and by row-set copies).
    QVariant cell(int row, int column) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
