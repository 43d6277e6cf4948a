/*
 * Runs SQL with named parameters on an embedded SQLite database or a server and gives access to
 * the result through a cursor. Setting the text rebuilds the parameter list; open() and execute()
 * then pass text and parameters to runStatement(), which prepares, binds and executes. open()
 * copies the whole result into memory and releases the statement, so moving the cursor never
 * touches the database. A Field holds no data: it reads the query's current row when asked and
 * converts by its mapped type. Parameters must all be bound before a run, if only to null.
 */
#include "db/query.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/oracleadapter.h"
#include "db/oraclefunctions.h"
#include "db/placeholderscanner.h"
#include "db/postgres.h"
#include "db/statementcache.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <cmath>

namespace db {

// Gives the text a DatabaseError carries; execution and fetch errors both pass through it, so they
// read alike.
QString databaseMessage(const QSqlError &error);

// ------------------------------------------------------------------ Param

void Param::setInteger(qint64 value)
{
    m_value = QVariant::fromValue(value);
    m_type = DataType::Int64;
    m_bound = true;
}

void Param::setFloat(double value)
{
    m_value = value;
    m_type = DataType::Double;
    m_bound = true;
}

void Param::setString(const QString &value)
{
    // Oracle knows no empty string: '' is NULL.
    m_value = value.isEmpty() ? QVariant() : QVariant(value);
    // The type stays String even when the value became null, unlike after setNull(), which leaves
    // it Unknown.
    m_type = DataType::String;
    m_bound = true;
}

void Param::setDate(const QDate &value)
{
    // An invalid date is bound as null and raises no error.
    m_value = value.isValid() ? QVariant(value) : QVariant();
    m_type = DataType::Date;
    m_bound = true;
}

void Param::setDateTime(const QDateTime &value)
{
    m_value = value.isValid() ? QVariant(value) : QVariant();
    m_type = DataType::DateTime;
    m_bound = true;
}

void Param::setNull()
{
    m_value = QVariant();
    m_type = DataType::Unknown;
    // Null counts as bound, so runStatement() accepts it; only a parameter never set is refused.
    m_bound = true;
}

// Picks the setter from the variant's runtime type, so the setters' own rules hold here too: an
// empty QString or an invalid QDate ends up as null. A type not listed, bool among them, throws
// and leaves the parameter as it was.
void Param::setValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return setNull();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return setInteger(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Binding is signed 64-bit: 9223372036854775807 passes, while one more would turn negative
        // in the cast below.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            throw DatabaseError(
                QStringLiteral("Parameter %1: value %2 is too large to bind").arg(m_name).arg(v));
        return setInteger(qint64(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return setFloat(value.toDouble());
    case QMetaType::QString:
        return setString(value.toString());
    case QMetaType::QDate:
        return setDate(value.toDate());
    case QMetaType::QDateTime:
        return setDateTime(value.toDateTime());
    case QMetaType::QByteArray:
        m_value = value;
        m_type = DataType::Blob;
        m_bound = true;
        return;
    default:
        throw DatabaseError(QStringLiteral("Parameter %1: a value of type %2 cannot be bound")
                                .arg(m_name, QString::fromLatin1(value.typeName())));
    }
}

// ------------------------------------------------------------------ Query

struct Query::Private
{
    // Not owned; it must outlive the query.
    Connection *connection = nullptr;
    QStringList lines;
    // Held by pointer so that a Param handed out keeps its address when the list is rebuilt and
    // its name is still in the text.
    std::vector<std::unique_ptr<Param>> params;
    bool open = false;
    std::vector<Field> fields;
    // The complete result, indexed by row and then column; each row has as many values as there
    // are fields.
    std::vector<std::vector<QVariant>> rows;
    // Zero-based. It stays on a real row when eof is set, and is 0 for an empty result.
    int row = 0;
    bool eof = true;
    bool bof = true;
    int rowsAffected = 0;
    bool plannedOnce = false;
};

Query::Query(Connection &connection) : d(std::make_unique<Private>())
{
    d->connection = &connection;
}

Query::~Query() = default;

Connection &Query::connection() const
{
    return *d->connection;
}
QStringList Query::sqlLines() const
{
    return d->lines;
}

// Closes any result, then rebuilds the parameters from the placeholders in the new text. A
// parameter whose name is still present is moved over with its value, so editing the text does not
// lose bindings; those no longer named are destroyed, and pointers to them become invalid.
void Query::setSqlLines(const QStringList &lines)
{
    close();
    d->lines = lines;
    QStringList names;
    // A role password may itself contain a colon, so such a text is not scanned and ends up with
    // no parameters.
    if (!isSetRoleWithPassword(sqlText()))
        names = sql::PlaceholderScanner(sqlText()).names();
    std::vector<std::unique_ptr<Param>> params;
    for (const QString &name : std::as_const(names)) {
        // :id used twice, or as :id and :ID, shares one Param.
        const bool seen = std::any_of(params.begin(), params.end(), [&](const auto &p) {
            return p->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (seen)
            continue;
        // Entries already moved to the new list are null here, hence the test of p before its name
        // is read.
        auto kept = std::find_if(d->params.begin(), d->params.end(), [&](const auto &p) {
            return p && p->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        params.push_back(kept != d->params.end() ? std::move(*kept)
                                                 : std::make_unique<Param>(name));
    }
    d->params = std::move(params);
}

void Query::setSql(const QString &text)
{
    // sqlText() joins with the same character, so the text comes back exactly as given.
    setSqlLines(text.split(QLatin1Char('\n')));
}

QString Query::sqlText() const
{
    return d->lines.join(QLatin1Char('\n'));
}

// Searches from the end with regard to case; -1 means no line has the text.
int Query::lastLineContaining(const QString &text) const
{
    for (int i = int(d->lines.size()) - 1; i >= 0; --i)
        if (d->lines.at(i).contains(text))
            return i;
    return -1;
}

void Query::insertLine(int index, const QString &line)
{
    QStringList lines = d->lines;
    // Out-of-range positions are clamped: with 3 lines, -5 inserts at 0 and 99 appends at 3. Going
    // through setSqlLines() closes the result and rescans the placeholders.
    lines.insert(std::clamp(index, 0, int(lines.size())), line);
    setSqlLines(lines);
}

void Query::appendLine(const QString &line)
{
    insertLine(int(d->lines.size()), line);
}

void Query::removeLines(int first, int count)
{
    QStringList lines = d->lines;
    first = std::max(first, 0);
    const int end = std::min(first + count, int(lines.size()));
    if (first < end)
        lines.erase(lines.begin() + first, lines.begin() + end);
    setSqlLines(lines);
}

// The query keeps ownership; setSqlLines() destroys the parameters whose names leave the text.
std::vector<Param *> Query::params()
{
    std::vector<Param *> out;
    for (auto &p : d->params)
        out.push_back(p.get());
    return out;
}

Param *Query::findParam(const QString &name)
{
    for (auto &p : d->params)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param &Query::param(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name), sqlText());
}

namespace {

// What a bound value looks like to SQLite: dates as their storage text.
QVariant embeddedValue(const Param &p)
{
    const QVariant v = p.value();
    if (v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (p.dataType()) {
    case DataType::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case DataType::DateTime:
        // storageText() drops a midnight time, so a DateTime at midnight is bound as the same text
        // as a Date of that day.
        return oracle::storageText(v.toDateTime());
    default:
        return v;
    }
}

// Finds a type for a column without a usable declaration from the values read. SQLite types each
// value separately, so the widest kind wins: 1 and 2.5 give Double, 1 and 'a' give String. Nulls
// do not count, and a column with nothing else, or no rows, is String.
DataType deducedType(const std::vector<std::vector<QVariant>> &rows, int column)
{
    bool integer = false, real = false, text = false, blob = false;
    for (const auto &row : rows) {
        const QVariant &v = row[column];
        if (v.isNull())
            continue;
        switch (v.metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            integer = true;
            break;
        case QMetaType::Double:
            real = true;
            break;
        case QMetaType::QByteArray:
            blob = true;
            break;
        default:
            text = true;
            break;
        }
    }
    if (text)
        return DataType::String;
    if (blob)
        return DataType::Blob;
    if (real)
        return DataType::Double;
    if (integer)
        return DataType::Int64;
    return DataType::String;
}

} // namespace

namespace {

struct Run
{
    // Points into the statement cache or at ownQuery. The pointer survives a move of the Run,
    // because ownQuery's object stays where it is on the heap.
    QSqlQuery *query = nullptr;
    std::unique_ptr<QSqlQuery> ownQuery; // for backends that take the text unchanged, and secrets
    QString statement;                   // what error messages show
};

} // namespace

// Reports a failed statement as the layer does: the database's message, and a server
// connection found gone is marked lost.
[[noreturn]] static void throwFailure(Connection &connection, QSqlQuery &query,
                                      const QString &statement)
{
    // The error is copied before finish(), which can reset the query's last error.
    const QSqlError error = query.lastError();
    const QString message = databaseMessage(error);
    query.finish();
    // Marking the connection lost lets the reconnectIfLost() call of the next statement act on it;
    // this statement is not repeated.
    if (connection.isPostgres() && postgres::connectionFailure(message, error.nativeErrorCode()))
        connection.markLost();
    throw DatabaseError(message, statement);
}

// Runs a statement of the layer's own, reporting a failure as the layer does.
static void execChecked(Connection &connection, QSqlQuery &query, const QString &statement)
{
    if (!query.exec())
        throwFailure(connection, query, statement);
}

// Prepares, binds and executes one statement and returns the executed query, whose rows or row
// count the caller reads before calling finish(). The checks on connection and parameters come
// first, so a missing value is reported before the statement is prepared. Then either the
// translated text goes through the statement cache or the text goes to the server nearly as
// written.
static Run runStatement(Connection &connection, const QString &text,
                        std::vector<std::unique_ptr<Param>> &params, bool plannedOnce)
{
    Run run;
    // A role's password never travels with an error.
    const bool sensitive = isSetRoleWithPassword(text);
    run.statement = sensitive ? QStringLiteral("SET ROLE ***") : text;
    // Must precede the connected() test, so that a lost connection gets its chance to come back.
    connection.reconnectIfLost();
    if (!connection.connected())
        throw DatabaseError(QStringLiteral("A conexão com o banco de dados não está aberta."),
                            run.statement);
    // An empty text means the session is already in the wanted plan mode.
    const QString planMode = connection.planModeChange(plannedOnce);
    if (!planMode.isEmpty()) {
        QSqlQuery change(connection.database());
        if (!change.exec(planMode))
            throwFailure(connection, change, run.statement);
        // Recorded only after the change succeeded; a failed one has already thrown.
        connection.planModeChanged(plannedOnce);
    }
    for (const auto &p : params)
        if (!p->isBound())
            throw DatabaseError(QStringLiteral("Parameter '%1' has no value").arg(p->name()),
                                run.statement);
    // Matches names without regard to case, as setSqlLines() does when it merges repeated
    // placeholders.
    auto find = [&](const QString &name) -> Param & {
        for (const auto &p : params)
            if (p->name().compare(name, Qt::CaseInsensitive) == 0)
                return *p;
        throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name), run.statement);
    };

    if (connection.translates()) {
        const Translation translation = connection.translate(text);
        if (translation.roleChallenge) {
            // The exchange is the plant server's own (its functions, its protocol).
            run.statement = QStringLiteral("SET ROLE ***");
            const auto catalog = serverCatalog();
            if (!catalog)
                throw DatabaseError(
                    QStringLiteral("Não há catálogo do servidor para habilitar o papel"),
                    run.statement);
            catalog->enableRole(connection, translation.leadingValues.value(0).toString(),
                                translation.leadingValues.value(1).toString());
            // The role is already enabled, so this query is never executed. It gives callers
            // something to read: no columns in open(), and a row count that execute() raises to 0.
            run.ownQuery = std::make_unique<QSqlQuery>(connection.database());
            run.query = run.ownQuery.get();
            return run;
        }
        if (translation.sensitive) {
            run.statement = QStringLiteral("SET ROLE ***");
            // A statement with a secret gets a query of its own, released with the Run, and its
            // error text is masked.
            run.ownQuery = connection.statementCache().preparedOnce(translation.sql, run.statement);
            run.query = run.ownQuery.get();
        } else {
            run.query = &connection.statementCache().prepared(translation.sql, run.statement);
        }
        // The translation's own values take the first slots and the parameters follow: with 2
        // leading values, the first parameter goes to slot 2.
        const int leading = int(translation.leadingValues.size());
        for (int i = 0; i < leading; ++i)
            run.query->bindValue(i, translation.leadingValues.at(i));
        for (int i = 0; i < int(translation.parameters.size()); ++i) {
            const Param &p = find(translation.parameters.at(i));
            // Only SQLite needs dates turned into storage text; other backends get the value with
            // its own type.
            run.query->bindValue(leading + i,
                                 connection.isEmbedded() ? embeddedValue(p) : p.value());
        }
    } else {
        // A server takes the text as written: only the placeholders change, into the
        // driver's own markers (Oracle's driver reads :name itself).
        const sql::PlaceholderScanner scanner(sensitive ? QString() : text);
        // An empty text for a sensitive statement yields no placeholders, so its password is
        // neither rewritten nor bound to.
        const bool named =
            connection.database().driver()->hasFeature(QSqlDriver::NamedPlaceholders);
        // For a driver without named markers, ":a + :b" is sent as "? + ?".
        const QString sent =
            named || sensitive ? text : scanner.replaced([](int) { return QStringLiteral("?"); });
        run.ownQuery = connection.statementCache().preparedOnce(sent, run.statement);
        run.query = run.ownQuery.get();
        // Qt scans the text for ':name' and '?' itself, blind to comments and to
        // Oracle's q'[...]' quoting. Where it would change the text, or count a slot
        // the server does not see, values would go to the wrong placeholders: refuse.
        const std::vector<sql::Placeholder> &found = scanner.placeholders();
        // Counted before binding. A driver with named markers may show at most as many slots as
        // the scanner found; for the others the names are already replaced, so a single slot means
        // Qt took other text for a placeholder.
        const qsizetype qtSlots = run.query->boundValues().size();
        if (run.query->executedQuery() != sent || qtSlots > (named ? qsizetype(found.size()) : 0))
            throw DatabaseError(
                QStringLiteral(
                    "The driver %1 would read this statement otherwise than the server "
                    "(a ':' followed by a name, or a '?', inside a comment or a quoted text)")
                    .arg(connection.backendDriver()),
                run.statement);
        // One bind per occurrence: in "a = :x or b = :x" the value of x goes to slots 0 and 1.
        for (int i = 0; i < int(found.size()); ++i)
            run.query->bindValue(i, find(found[size_t(i)].name).value());
    }
    execChecked(connection, *run.query, run.statement);
    return run;
}

// The rows of an embedded statement read from SQLite itself, as Qt's driver hands them
// out (integers as qlonglong, reals as double, text as QString, blobs as QByteArray, null
// as a null QString) but without its row cache in between: a report reads every row once.
// Executing the statement, the driver has already stepped to the first row.
static QSqlError readEmbeddedRows(sqlite3_stmt *stmt, int columns,
                                  std::vector<std::vector<QVariant>> &rows)
{
    // No columns means no result set, and a data count of 0 means the first step found no row;
    // both are a normal empty result.
    if (columns == 0 || sqlite3_data_count(stmt) == 0)
        return {};
    // Starts as if a step had just returned a row, since the driver made the first one. Stepping
    // before reading would lose that row.
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row[size_t(c)] = QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row[size_t(c)] = QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                row[size_t(c)] = QVariant(QMetaType::fromType<QString>());
                break;
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                // The size is asked for after the pointer, as SQLite requires, and the bytes are
                // copied because the pointer is invalid after the next step.
                row[size_t(c)] = QVariant(QByteArray(bytes, sqlite3_column_bytes(stmt, c)));
                break;
            }
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                row[size_t(c)] = QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)));
            }
            }
        }
        rows.push_back(std::move(row));
        rc = sqlite3_step(stmt);
    }
    // The statement is left for open() to finish. After an error, rows already read stay in the
    // vector and open() discards them.
    if (rc == SQLITE_DONE)
        return {};
    // As the driver says it: the statement's own error, read after the reset.
    const int code = sqlite3_reset(stmt);
    return QSqlError(QStringLiteral("Unable to fetch row"),
                     QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))),
                     QSqlError::ConnectionError, QString::number(code));
}

void Query::setPlannedOnce(bool once)
{
    d->plannedOnce = once;
}

// Runs the statement, loads all rows, then builds the fields and moves to the first row. The order
// matters: the record and declared types are read while the statement is active, and undeclared
// types can be deduced only once the rows are in memory. If anything throws, the query stays
// closed.
void Query::open()
{
    close();
    Run run = runStatement(*d->connection, sqlText(), d->params, d->plannedOnce);
    QSqlQuery &q = *run.query;
    const QSqlRecord record = q.record();
    const int columns = int(record.count());

    std::vector<SourceType> sources(columns);
    std::vector<bool> declared(columns, false);
    // Stays null for a server or an unexpected handle; the rows are then read through Qt below.
    sqlite3_stmt *stmt = nullptr;
    if (d->connection->isEmbedded()) {
        const QVariant handle = q.result() ? q.result()->handle() : QVariant();
        // The handle comes as an untyped variant, so its type name is checked before the cast.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
        for (int c = 0; c < columns && stmt; ++c) {
            const char *decl = sqlite3_column_decltype(stmt, c);
            // SQLite gives no declared type for an expression such as count(*); that column keeps
            // declared false and is typed from its values.
            if (decl) {
                sources[c] = SourceType::fromDeclared(QString::fromUtf8(decl));
                declared[c] = sources[c].type != DataType::Unknown;
            }
        }
    } else {
        for (int c = 0; c < columns; ++c) {
            sources[c] =
                SourceType::fromServerField(record.field(c), d->connection->backendDriver());
            declared[c] = true;
        }
    }

    d->rows.clear();
    QSqlError fetchError;
    if (stmt) {
        fetchError = readEmbeddedRows(stmt, columns, d->rows);
    } else {
        while (q.next()) {
            std::vector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = q.value(c);
            d->rows.push_back(std::move(row));
        }
        // next() returns false both at the end and on a failure; only the last error tells them
        // apart.
        fetchError = q.lastError();
    }
    // Called before the error check so that the statement is released on both paths.
    q.finish();
    if (fetchError.isValid() && fetchError.type() != QSqlError::NoError) {
        // A partly read result is never shown: either all rows arrive or none.
        d->rows.clear();
        throw DatabaseError(databaseMessage(fetchError), run.statement);
    }

    d->fields.clear();
    for (int c = 0; c < columns; ++c) {
        if (!declared[c])
            sources[c].type = deducedType(d->rows, c);
        Field f;
        f.m_name = d->connection->isPostgres() ? postgres::columnName(record.fieldName(c))
                                               : record.fieldName(c);
        f.m_source = sources[c];
        // Maps the source type to the type callers see, which steers the conversions in Field.
        f.m_type = d->connection->mappingRules().map(sources[c]);
        f.m_index = c;
        // Ties the field to this query, whose current row it reads on each access.
        f.m_query = this;
        d->fields.push_back(f);
    }
    d->open = true;
    d->rowsAffected = 0;
    first();
}

void Query::execute()
{
    close();
    Run run = runStatement(*d->connection, sqlText(), d->params, d->plannedOnce);
    // A driver reports -1 when it has no count; that becomes 0.
    d->rowsAffected = std::max(0, run.query->numRowsAffected());
    run.query->finish();
}

// Drops the result but keeps the text, the parameters and the last rowsAffected(). With both eof
// and bof set, a loop over a closed query ends at once.
void Query::close()
{
    d->open = false;
    d->fields.clear();
    d->rows.clear();
    d->row = 0;
    d->eof = d->bof = true;
}

bool Query::isOpen() const
{
    return d->open;
}
int Query::rowsAffected() const
{
    return d->rowsAffected;
}

// On an empty result both eof and bof are set and the row stays 0.
void Query::first()
{
    d->row = 0;
    d->bof = true;
    d->eof = d->rows.empty();
}

// With 3 rows the third call leaves the row at 2 and only sets eof, so fields still read the last
// row after a loop has ended.
void Query::next()
{
    if (d->row + 1 < int(d->rows.size())) {
        ++d->row;
        d->bof = false;
    } else {
        d->eof = true;
    }
}

// Reaching row 0 does not set bof; a further call that cannot move does.
void Query::prior()
{
    if (d->row > 0) {
        --d->row;
        d->eof = false;
    } else {
        d->bof = true;
    }
}

void Query::last()
{
    // The max keeps the row at 0 for an empty result, where both flags end up set.
    d->row = std::max(0, int(d->rows.size()) - 1);
    d->eof = true;
    d->bof = d->rows.empty();
    if (!d->rows.empty())
        d->eof = false;
}

bool Query::eof() const
{
    return d->eof;
}
bool Query::bof() const
{
    return d->bof;
}
int Query::recordCount() const
{
    return int(d->rows.size());
}
int Query::recNo() const
{
    return d->row;
}

void Query::moveTo(int row)
{
    if (d->rows.empty())
        return;
    // A row out of range goes to the nearest end: with 3 rows, 10 gives 2 and -1 gives 0.
    d->row = std::clamp(row, 0, int(d->rows.size()) - 1);
    d->eof = false;
    d->bof = d->row == 0;
}

int Query::fieldCount() const
{
    return int(d->fields.size());
}

// The reference is valid until the result is closed or reopened, as both clear the fields.
Field &Query::field(int index)
{
    if (index < 0 || index >= int(d->fields.size()))
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(index), sqlText());
    return d->fields[index];
}

// When a result repeats a column name, the leftmost column is returned; the others can be reached
// by index.
Field *Query::findField(const QString &name)
{
    for (Field &f : d->fields)
        if (f.fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name), sqlText());
}

std::vector<Field> &Query::fields()
{
    return d->fields;
}

// Reads any row without moving the cursor; an index out of range gives an invalid QVariant, which
// counts as null.
QVariant Query::cell(int row, int column) const
{
    if (row < 0 || row >= int(d->rows.size()) || column < 0 || column >= int(d->fields.size()))
        return {};
    return d->rows[row][column];
}

// ------------------------------------------------------------------ Field

namespace {

QVariant rawOf(const Field &f, const Query *q)
{
    // Without a row every field reads as null, so callers need no separate check for an empty
    // result.
    if (!q || q->recordCount() == 0)
        return {};
    return q->cell(q->recNo(), f.index());
}

// Brings the forms a date can arrive in to one: a date gets midnight, anything else is read as
// storage text. Null and unreadable text both give nullopt.
std::optional<QDateTime> dateTimeOf(const QVariant &raw)
{
    if (raw.isNull())
        return std::nullopt;
    switch (raw.metaType().id()) {
    case QMetaType::QDateTime:
        return raw.toDateTime();
    case QMetaType::QDate:
        return QDateTime(raw.toDate(), QTime(0, 0));
    default:
        return oracle::fromStorageText(raw.toString());
    }
}

} // namespace

bool Field::isNull() const
{
    return rawOf(*this, m_query).isNull();
}

QVariant Field::value() const
{
    const QVariant raw = rawOf(*this, m_query);
    if (raw.isNull())
        return {};
    switch (m_type) {
    case DataType::Boolean:
        return raw.toBool();
    case DataType::SByte:
    case DataType::Int16:
    case DataType::Int32:
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives
        // -3.
        return int(std::llround(raw.toDouble()));
    case DataType::Int64:
    case DataType::Bcd:
        // A 64-bit integer is returned untouched, because a double is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992.
        if (raw.metaType().id() == QMetaType::LongLong)
            return raw;
        return QVariant::fromValue(qint64(std::llround(raw.toDouble())));
    case DataType::Double:
    case DataType::FmtBcd:
        return raw.toDouble();
    case DataType::String:
    case DataType::Memo:
        return asString();
    case DataType::Blob:
        return raw.toByteArray();
    case DataType::Date: {
        const auto dt = dateTimeOf(raw);
        // Text that is not a date is returned raw, so the caller still sees what is stored.
        return dt ? QVariant(dt->date()) : raw;
    }
    case DataType::DateTime:
    case DataType::DateTimeStamp: {
        const auto dt = dateTimeOf(raw);
        return dt ? QVariant(*dt) : raw;
    }
    case DataType::Unknown:
        break;
    }
    return raw;
}

QString Field::asString() const
{
    const QVariant raw = rawOf(*this, m_query);
    if (raw.isNull())
        return {};
    switch (m_type) {
    case DataType::Date:
    case DataType::DateTime:
    case DataType::DateTimeStamp: {
        const auto dt = dateTimeOf(raw);
        if (!dt)
            return raw.toString();
        // A time of midnight is left out: 5 March 2024 00:00 gives 05/03/2024, while 14:30 gives
        // 05/03/2024 14:30:00.
        if (m_type == DataType::Date || dt->time() == QTime(0, 0))
            return dt->toString(QStringLiteral("dd/MM/yyyy"));
        return dt->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default:
        break;
    }
    switch (raw.metaType().id()) {
    case QMetaType::Double:
        // Fifteen digits hide the rounding noise of a double: 0.1 + 0.2 shows as 0.3.
        return QString::number(raw.toDouble(), 'g', 15);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(raw.toLongLong());
    default:
        return raw.toString();
    }
}

// Null gives 0, so isNull() is needed to tell it from a stored zero. Numeric text is accepted and
// rounded, "12.6" giving 13; other text throws.
qint64 Field::asInteger() const
{
    const QVariant raw = rawOf(*this, m_query);
    if (raw.isNull())
        return 0;
    if (raw.metaType().id() == QMetaType::LongLong)
        return raw.toLongLong();
    bool ok = false;
    const double d = raw.toDouble(&ok);
    if (!ok)
        throw DatabaseError(common::notAnIntegerText(raw.toString()));
    return std::llround(d);
}

// Null gives 0 here as well, and text that is not a number throws.
double Field::asFloat() const
{
    const QVariant raw = rawOf(*this, m_query);
    if (raw.isNull())
        return 0;
    bool ok = false;
    const double d = raw.toDouble(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' não é um número válido").arg(raw.toString()));
    return d;
}

// Null and unreadable text give an invalid QDate and do not throw, unlike the numeric accessors.
QDate Field::asDate() const
{
    const auto dt = dateTimeOf(rawOf(*this, m_query));
    return dt ? dt->date() : QDate();
}

QDateTime Field::asDateTime() const
{
    const auto dt = dateTimeOf(rawOf(*this, m_query));
    return dt ? *dt : QDateTime();
}

QByteArray Field::asBytes() const
{
    // Null gives an empty array; the mapped type plays no part.
    return rawOf(*this, m_query).toByteArray();
}

} // namespace db
