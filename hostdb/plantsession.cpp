/*
 * Makes an SQLite connection behave like a logged-on Oracle session on the plant database. open
 * attaches the schemas, checks the password, prepares the session's statements, registers the
 * stored programs as SQL functions and installs the authorizer last. From then on user SQL passes
 * through authorize when it is prepared, and program calls pass through callProgram, which checks
 * the session and the role before running the entry. Both rely on the shared Private state, above
 * all roleEnabled, which SET_ROLE turns on, and internalDepth, which lifts the authorizer for the
 * session's own queries. close ends this and must come before the connection is closed.
 */
#include "hostdb/plantsession.h"

#include "hostdb/passwordhash.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/plantfiles.h"
#include "hostdb/programmemo.h"
#include "hostdb/schema.h"
#include "hostdb/sqlitestatement.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <sqlite3.h>

namespace hostdb {

namespace {

// open throws this one for an unknown user and a wrong password alike; the next two are what
// callProgram answers instead of running a program.
const char *const kLogonDenied = "ORA-01017: invalid username/password; logon denied";
const char *const kNoPrivilege = "ORA-01031: insufficient privileges";
const char *const kClosed = "ORA-03114: not connected to ORACLE";

QString valueText(sqlite3_value *value)
{
    // The text must be fetched before its byte count: the fetch may convert the value, and the
    // count then belongs to the converted text. Null text gives a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

bool isNull(sqlite3_value *value)
{
    return sqlite3_value_type(value) == SQLITE_NULL;
}

// The bytes usually belong to a temporary of the caller, so SQLITE_TRANSIENT makes SQLite take its
// own copy before returning.
void resultUtf8(sqlite3_context *context, const QByteArray &text)
{
    if (text.isEmpty()) // Oracle's empty string is null
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context *context, const QString &text)
{
    resultUtf8(context, text.toUtf8());
}

void resultError(sqlite3_context *context, const QString &message)
{
    const QByteArray bytes = message.toUtf8();
    sqlite3_result_error(context, bytes.constData(), int(bytes.size()));
}

/// 'A', 'B' or 'AB'; a null side means the whole carcass.
bool readSide(sqlite3_value *value, QString &side)
{
    // Case and outer blanks are forgiven, so " b " reads as "B". Only an SQL null stands for "AB";
    // an empty string fails the test below, and the caller reports it as an invalid side.
    side = isNull(value) ? QStringLiteral("AB") : valueText(value).trimmed().toUpper();
    return side == QLatin1String("A") || side == QLatin1String("B") || side == QLatin1String("AB");
}

} // namespace

// The state behind one session, shared by the authorizer, the registered programs and the public
// accessors. SQLite holds plain pointers to it, so it must outlive both the authorizer and the
// functions; each Registration's shared pointer takes care of that.
struct PlantSession::Private
{
    sqlite3 *handle = nullptr;
    QString userName;
    // Starts false and is set only by setRole after a matching password; nothing turns it off
    // again during the session.
    bool roleEnabled = false;
    // Set once by close. The programs check it through callProgram before they touch any
    // statement, since close finalizes them all.
    bool closed = false;
    // Invalid until a company is set, and again after it is set to null; otherwise it holds a
    // qint64 or a double, and getCompany picks the result type from that.
    QVariant company;
    // A depth rather than a flag, so that when one Internal lives inside another, the end of the
    // inner one does not bring the authorizer back too early.
    int internalDepth = 0;
    QSet<QString> allowedFunctions; ///< upper case

    SqliteStatement roleHash;
    SqliteStatement nlsUpdate;
    SqliteStatement permission;
    SqliteStatement destinationList;
    SqliteStatement carcassDestinations;
    SqliteStatement anomalies;
    SqliteStatement ownerName;
    SqliteStatement propertyName;

    // The server's own statements may read anything; the authorizer is for the user's SQL.
    // Kept up while they step too, since SQLite re-prepares (and re-authorizes) a
    // statement after a schema change.
    struct Internal
    {
        explicit Internal(Private &p) : m_p(p) { ++m_p.internalDepth; }
        ~Internal() { --m_p.internalDepth; }
        Private &m_p;
    };

    // CONCATENA_DESTINO and CONCATENA_ANOMALIAS_PONTO_CTRL read KORVA_PEC only.
    ProgramMemo memo{"KORVA_PEC"};
    /// The active destinations in the order they are joined, read once per memo
    /// generation (or for every call when the memo is not usable).
    struct Destination
    {
        double id;
        bool noPriority;
        double priority;
        QByteArray code;    ///< UTF-8, compared byte by byte as the database compares text
        bool needsDia;      ///< traceable: only for a carcass with a D.I.A.
    };
    std::vector<Destination> destinations;
    quint64 destinationsGeneration = 0;
    bool destinationsRead = false;

    void prepareStatements();
    int authorize(int action, const char *arg1, const char *arg2, const char *database) const;
};

namespace {

// The attached name is compared in upper case, because user SQL may spell a schema in any case. A
// null database, which SQLite passes when no schema applies, is no plant schema.
bool isPlantSchema(const char *database)
{
    if (!database)
        return false;
    const QString name = QString::fromUtf8(database).toUpper();
    return schemaNames().contains(name);
}

bool equalsNoCase(const char *a, const char *b)
{
    return a && b && sqlite3_stricmp(a, b) == 0;
}

// CLAUSULA_IN is the one temporary table that needs the role; authorize asks this before its
// general rule for temp, which would otherwise let everybody in.
bool isListTable(const char *table, const char *database)
{
    return equalsNoCase(database, "temp") && equalsNoCase(table, "CLAUSULA_IN");
}

bool isSqliteTable(const char *table)
{
    return table && sqlite3_strnicmp(table, "sqlite_", 7) == 0;
}

// Pragmas that change nothing beyond this connection's own settings.
bool settingPragma(const char *name)
{
    static const char *const settings[] = {"busy_timeout", "cache_size", "temp_store",
                                           "foreign_keys", "case_sensitive_like"};
    for (const char *pragma : settings)
        if (equalsNoCase(name, pragma))
            return true;
    return false;
}

// Pragmas that only read or that change nothing beyond this connection's own settings.
bool harmlessPragma(const char *name, const char *argument)
{
    static const char *const reading[] = {"table_info",    "table_xinfo",   "index_list",
                                          "index_info",    "index_xinfo",   "foreign_key_list",
                                          "database_list", "function_list", "collation_list"};
    if (!argument)
        return true;
    for (const char *pragma : reading)
        if (equalsNoCase(name, pragma))
            return true;
    return settingPragma(name);
}

// SQLite's own functions that a session may call: those the Oracle dialect shares with
// SQLite (aggregates, analytic and plain text and number functions) and those the
// adapter emits. Anything else, fts3_tokenizer (which hands out a pointer into
// libsqlite3) among them, is refused.
const char *const kSqlFunctions[] = {
    "count", "sum",        "min",      "max",    "avg",    "group_concat", "row_number",
    "rank",  "dense_rank", "abs",      "round",  "length", "instr",        "replace",
    "ltrim", "rtrim",      "coalesce", "nullif", "ifnull", "like",
};

int authorizerCallback(void *data, int action, const char *arg1, const char *arg2,
                       const char *database, const char *)
{
    return static_cast<const PlantSession::Private *>(data)->authorize(action, arg1, arg2, database);
}

} // namespace

// Decides on one action of a statement being prepared. SQLite asks separately for each table
// column, function and kind of operation, so a statement passes only if none of its parts is
// denied. As the answer is given at preparation, SET_ROLE must run in an earlier statement than
// the first one that reads the plant.
int PlantSession::Private::authorize(int action, const char *arg1, const char *arg2,
                                     const char *database) const
{
    if (internalDepth > 0)
        return SQLITE_OK;
    switch (action) {
    // A SELECT as such reveals nothing, because the tables it reads and the functions it calls are
    // asked about under their own action codes.
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // For a function SQLite passes the name as the second argument. allowedFunctions is kept
        // in upper case, so the name is raised before the lookup: "Count" is found as "COUNT".
        return arg2 && allowedFunctions.contains(QString::fromUtf8(arg2).toUpper()) ? SQLITE_OK
                                                                                    : SQLITE_DENY;
    case SQLITE_READ:
        if (isListTable(arg1, database))
            return roleEnabled ? SQLITE_OK : SQLITE_DENY;
        // The order of these tests matters: CLAUSULA_IN has been dealt with, the other temporary
        // tables pass here, the plant schemas follow, and what remains is the main file, whose
        // tables such as USUARIO and PAPEL hold the password hashes.
        if (equalsNoCase(database, "temp"))
            return SQLITE_OK;
        // Nothing of the plant shows before the role, its definitions and statistics
        // (sqlite_master, sqlite_stat1) included.
        if (isPlantSchema(database))
            return roleEnabled ? SQLITE_OK : SQLITE_DENY;
        // Of the catalogue only the table definitions, as a data dictionary shows them;
        // its rows, and the statistics that count them, never.
        if (equalsNoCase(arg1, "sqlite_master") || equalsNoCase(arg1, "sqlite_schema"))
            return SQLITE_OK;
        return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (isListTable(arg1, database))
            return roleEnabled ? SQLITE_OK : SQLITE_DENY;
        // Writing is possible in temp only. The sqlite_ tables are kept out because they hold
        // SQLite's own records of that schema.
        if (equalsNoCase(database, "temp") && !isSqliteTable(arg1))
            return SQLITE_OK;
        return SQLITE_DENY;
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TEMP_TRIGGER:
        // For an index or a trigger SQLite passes its own name first and the table second, so
        // CLAUSULA_IN is looked for in both places.
        if (equalsNoCase(arg1, "CLAUSULA_IN") || equalsNoCase(arg2, "CLAUSULA_IN")
            || equalsNoCase(arg1, "NLS_SESSION_PARAMETERS"))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        // Before the role a pragma could read the plant's table definitions or sizes.
        if (!roleEnabled && !settingPragma(arg1))
            return SQLITE_DENY;
        return harmlessPragma(arg1, arg2) ? SQLITE_OK : SQLITE_DENY;
    default: // ATTACH, DETACH, DDL on the plant or the catalogue, ANALYZE, REINDEX, ...
        return SQLITE_DENY;
    }
}

// Needs the schemas attached and the session's temporary tables created, because SQLite resolves
// names such as KORVA_PEC.DESTINO_ABATE and temp.NLS_SESSION_PARAMETERS while preparing.
void PlantSession::Private::prepareStatements()
{
    Internal internal(*this);
    // The join makes a role that does not exist and one not granted to the user look the same,
    // namely as no row, and setRole gives one message for both.
    roleHash = SqliteStatement(handle, QStringLiteral(
        "SELECT P.SALT, P.ITERACOES, P.HASH FROM main.PAPEL P JOIN main.PAPEL_USUARIO U "
        "ON U.PAPEL = P.NOME WHERE P.NOME = ?1 AND U.USUARIO = ?2"));
    nlsUpdate = SqliteStatement(handle, QStringLiteral(
        "UPDATE temp.NLS_SESSION_PARAMETERS SET VALUE = ?2 WHERE PARAMETER = ?1"));
    permission = SqliteStatement(handle, QStringLiteral(
        "SELECT 1 FROM KORVA.USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2"));
    // Carries no ORDER BY, since readDestinations sorts the rows itself. A null
    // CLASSIFICACAO_RASTREABILIDADE counts as 'N', so the destination does not ask for a D.I.A.
    destinationList = SqliteStatement(handle, QStringLiteral(
        "SELECT ID_DESTINO_ABATE, SIGLA, PRIORIDADE, "
        "COALESCE(CLASSIFICACAO_RASTREABILIDADE, 'N') = 'S' "
        "FROM KORVA_PEC.DESTINO_ABATE WHERE ATIVO = 1 AND TIPO_DESTINO = 'P'"));
    // One row per destination a reason of the carcass takes away, with the reason's side
    // (one row with a null destination when none does); none when the carcass does not
    // exist.
    carcassDestinations = SqliteStatement(handle, QStringLiteral(
        "SELECT COALESCE(T.GRAXARIA, 0) <> 1, R.ID_DIA IS NOT NULL, HA.BANDA, MD.ID_DESTINO_ABATE "
        "FROM KORVA_PEC.REGISTRO_ABATE R "
        "LEFT JOIN KORVA_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO "
        "LEFT JOIN KORVA_PEC.HISTORICO_ANOMALIA HA ON HA.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
        "LEFT JOIN KORVA_PEC.MOTIVO_DESCLASSIFICACAO_DESTINO MD "
        "  ON MD.ID_MOTIVO_DESCLASSIFICACAO = HA.ID_MOTIVO_DESCLASSIFICACAO "
        "WHERE R.ID_REGISTRO_ABATE = ?1"));
    // A reason of 0 switches the filter off and takes every reason. The id after the time settles
    // ties, so that anomalies recorded at the same moment keep one order in the joined text.
    anomalies = SqliteStatement(handle, QStringLiteral(
        "SELECT MD.CODIGO, HA.BANDA FROM KORVA_PEC.HISTORICO_ANOMALIA HA "
        "JOIN KORVA_PEC.PONTO_CONTROLE PC ON PC.ID_PONTO_CONTROLE = HA.ID_PONTO_CONTROLE "
        "JOIN KORVA_PEC.MOTIVO_DESCLASSIFICACAO MD "
        "  ON MD.ID_MOTIVO_DESCLASSIFICACAO = HA.ID_MOTIVO_DESCLASSIFICACAO "
        "WHERE HA.ID_REGISTRO_ABATE = ?1 AND PC.SIGLA = ?2 "
        "AND (?3 = 0 OR HA.ID_MOTIVO_DESCLASSIFICACAO = ?3) "
        "ORDER BY HA.DATA_HORA, HA.ID_HISTORICO_ANOMALIA"));
    ownerName = SqliteStatement(handle, QStringLiteral(
        "SELECT P.NOME FROM KORVA_PEC.LOTE_ABATE L "
        "JOIN KORVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
        "JOIN KORVA_PEC.PECUARISTA P ON P.ID_PECUARISTA = O.ID_PECUARISTA "
        "WHERE L.ID_LOTE_ABATE = ?1"));
    propertyName = SqliteStatement(handle, QStringLiteral(
        "SELECT P.NOME FROM KORVA_PEC.LOTE_ABATE L "
        "JOIN KORVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
        "JOIN KORVA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL "
        "WHERE L.ID_LOTE_ABATE = ?1"));
}

namespace {

using Program = void (*)(PlantSession::Private &, sqlite3_context *, int, sqlite3_value **);

// One callable form of a stored program. SQLite matches the arity itself, so a program with an
// optional argument needs one entry for each count, as CONCATENA_DESTINO has for one and two.
struct ProgramEntry
{
    const char *name;
    int arity;
    bool needsRole;
    Program run;
};

// Runs one query of a stored program, calling onRow for each row until it returns false;
// the statement is reset however the reading ends.
template <typename OnRow>
void eachRow(PlantSession::Private &session, SqliteStatement &statement, OnRow &&onRow)
{
    // Stays up for the whole reading, as stepping may prepare the statement again and so ask the
    // authorizer about tables the user may not read.
    PlantSession::Private::Internal internal(session);
    try {
        while (statement.step() && onRow()) {
        }
    } catch (...) {
        statement.reset();
        throw;
    }
    // Also needed when onRow stopped early, as firstText does: a statement left in the middle of
    // its rows keeps its read open and refuses new bindings for the next call.
    statement.reset();
}

// A carcass's programs answer for side A, side B or the whole carcass ("AB"); a call
// reads the rows of all three at once, since a report asks for more than one of them.
constexpr const char *kSides[] = {"A", "B", "AB"};
using SideResults = std::array<QByteArray, std::size(kSides)>;

// The position in kSides. Callers pass only what readSide accepted, so whatever is neither "A" nor
// "B" is "AB".
int sideIndex(const QString &side)
{
    return side == QLatin1String("A") ? 0 : side == QLatin1String("B") ? 1 : 2;
}

/// Whether a row with the side in @p column belongs to kSides[side]: a row of the whole
/// carcass (no side) to every side, every row to the whole carcass; compared as the
/// database compares text.
bool onSide(const SqliteStatement &statement, int column, int side)
{
    if (side == 2 || statement.isNull(column))
        return true;
    // An exact match of bytes: a row marked 'a' belongs to neither side A nor side B and shows up
    // for the whole carcass only, as does a row whose side is not text.
    return sqlite3_column_type(statement.get(), column) == SQLITE_TEXT
           && statement.blobValue(column) == kSides[side];
}

// A carcass's anomalies at a control point, in recording order, joined by ",";
// @p distinct keeps each code's first time only.
SideResults joinAnomalies(PlantSession::Private &session, bool distinct)
{
    SqliteStatement &statement = session.anomalies;
    std::array<QStringList, std::size(kSides)> parts;
    // One set for each side, since a code already used for side A may still be the first of its
    // kind on side B.
    std::array<QSet<QString>, std::size(kSides)> seen;
    eachRow(session, statement, [&] {
        const QString part = statement.textValue(0);
        for (int side = 0; side < int(std::size(kSides)); ++side) {
            if (!onSide(statement, 1, side))
                continue;
            if (distinct) {
                if (seen[side].contains(part))
                    continue;
                seen[side].insert(part);
            }
            parts[side] << part;
        }
        return true;
    });
    SideResults joined;
    for (std::size_t side = 0; side < std::size(kSides); ++side)
        joined[side] = parts[side].join(u',').toUtf8();
    return joined;
}

// The active destinations by priority (none first), then by abbreviation.
void readDestinations(PlantSession::Private &session, bool memoUsable)
{
    // The list is reused only if it was read while the memo was usable and the generation has not
    // moved since; otherwise it is read again from the table.
    if (memoUsable && session.destinationsRead
        && session.destinationsGeneration == session.memo.generation())
        return;
    using Destination = PlantSession::Private::Destination;
    std::vector<Destination> &list = session.destinations;
    list.clear();
    SqliteStatement &statement = session.destinationList;
    eachRow(session, statement, [&] {
        // The missing priority is kept as a flag, because 0.0 alone could not be told from a real
        // priority of zero. The 0.0 stored with it lets two such destinations fall through to the
        // comparison by code.
        const bool noPriority = statement.isNull(2);
        list.push_back({statement.doubleValue(0), noPriority,
                        noPriority ? 0.0 : statement.doubleValue(2), statement.blobValue(1),
                        statement.intValue(3) != 0});
        return true;
    });
    // Destinations with priorities 2 for "B", none for "Z" and 1 for "C" come out as Z, C, B. Full
    // ties stay in the order they were read.
    std::stable_sort(list.begin(), list.end(), [](const Destination &a, const Destination &b) {
        if (a.noPriority != b.noPriority)
            return a.noPriority;
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.code < b.code;
    });
    // A list read while the memo was unusable is marked as not read, so that the next call does
    // not rely on it.
    session.destinationsRead = memoUsable;
    session.destinationsGeneration = session.memo.generation();
}

// The destinations a carcass may still go to, joined by "/": every active one no reason
// of its side takes away, a traceable one only with a D.I.A.; none for a rendering
// carcass. The destinations are read once and the carcass in one statement: a statement
// that paired them in every call cost more than the rest of the report's reading.
SideResults joinDestinations(PlantSession::Private &session, bool memoUsable)
{
    readDestinations(session, memoUsable);
    SqliteStatement &statement = session.carcassDestinations;
    bool found = false;
    bool eligible = false;
    bool hasDia = false;
    std::array<std::vector<double>, std::size(kSides)> takenAway;
    eachRow(session, statement, [&] {
        found = true;
        // These two describe the carcass itself and repeat on each of its rows, so overwriting
        // them is harmless. They are read before the null test below, because a carcass with
        // nothing taken away still has one row.
        eligible = statement.intValue(0) != 0;
        hasDia = statement.intValue(1) != 0;
        if (statement.isNull(3))
            return true;
        for (int side = 0; side < int(std::size(kSides)); ++side) {
            if (onSide(statement, 2, side))
                takenAway[side].push_back(statement.doubleValue(3));
        }
        return true;
    });
    SideResults joined;
    // An unknown or rendering carcass leaves all three texts empty, which resultUtf8 turns into
    // null.
    if (!found || !eligible)
        return joined;
    for (std::size_t side = 0; side < std::size(kSides); ++side) {
        const std::vector<double> &taken = takenAway[side];
        QByteArrayList codes;
        for (const PlantSession::Private::Destination &d : session.destinations) {
            // Ids on both sides were read as doubles, so equal ids compare equal. With X (id 1,
            // traceable), Y (id 2) and Z (id 3), a carcass without a D.I.A. that has lost 3 is
            // left with "Y".
            if ((d.needsDia && !hasDia) || std::find(taken.begin(), taken.end(), d.id) != taken.end())
                continue;
            codes << d.code;
        }
        joined[side] = codes.join('/');
    }
    return joined;
}

// The first column of the first row, or a null text when there is no row. Looking up a null lot
// ends the same way, because the equality in the query matches nothing.
QString firstText(PlantSession::Private &session, SqliteStatement &statement)
{
    QString text;
    eachRow(session, statement, [&] {
        text = statement.textValue(0);
        return false;
    });
    return text;
}

// Turns the role on for the session if it is granted to the user and the password fits. A failed
// call changes nothing, so a role enabled earlier stays enabled.
void setRole(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **argv)
{
    const QString role = valueText(argv[0]).trimmed().toUpper();
    // Unlike the role name, the password is taken exactly as given, blanks and case included.
    const QString password = valueText(argv[1]);
    PasswordHash stored;
    {
        PlantSession::Private::Internal internal(s);
        s.roleHash.bindText(1, role);
        s.roleHash.bindText(2, s.userName);
        const bool found = s.roleHash.step();
        if (found) {
            // The values are copied out before the reset, because a column can be read only while
            // the statement stands on its row.
            stored.salt = s.roleHash.blobValue(0);
            stored.iterations = int(s.roleHash.intValue(1));
            stored.hash = s.roleHash.blobValue(2);
        }
        s.roleHash.reset();
        if (!found) {
            resultError(context, QStringLiteral("ORA-01924: role '%1' not granted or does not exist")
                                     .arg(role));
            return;
        }
    }
    if (!stored.matches(password)) {
        resultError(context,
                    QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role));
        return;
    }
    s.roleEnabled = true;
    sqlite3_result_null(context);
}

void currentUser(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **)
{
    resultText(context, s.userName);
}

// Switches the session from the American settings that open stores to Brazilian ones. It updates
// rows and adds none, so it depends on open having inserted all five parameters.
void setNlsParameters(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **)
{
    static const char *const values[][2] = {{"NLS_DATE_FORMAT", "DD/MM/YYYY"},
                                            {"NLS_DATE_LANGUAGE", "BRAZILIAN PORTUGUESE"},
                                            {"NLS_LANGUAGE", "BRAZILIAN PORTUGUESE"},
                                            {"NLS_TERRITORY", "BRAZIL"},
                                            {"NLS_NUMERIC_CHARACTERS", ",."}};
    PlantSession::Private::Internal internal(s);
    for (const auto &entry : values) {
        s.nlsUpdate.bindText(1, QString::fromLatin1(entry[0]));
        s.nlsUpdate.bindText(2, QString::fromLatin1(entry[1]));
        s.nlsUpdate.run();
    }
    sqlite3_result_null(context);
}

void setCompany(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        s.company = QVariant();
    } else {
        // The numeric type also accepts text that looks like a number, so '12' is taken as 12,
        // while 'abc' stays text and gets the error.
        const int type = sqlite3_value_numeric_type(argv[0]);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            resultError(context, QStringLiteral("ORA-06502: PL/SQL: numeric or value error"));
            return;
        }
        const double code = sqlite3_value_double(argv[0]);
        // Whole numbers become integers, so 3.0 is kept as 3 and 2.5 as a double. Below 1e15 a
        // double holds each whole number exactly and the result fits a qint64.
        if (std::trunc(code) == code && std::fabs(code) < 1e15)
            s.company = qint64(code);
        else
            s.company = code;
    }
    sqlite3_result_null(context);
}

void getCompany(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **)
{
    if (!s.company.isValid())
        sqlite3_result_null(context);
    else if (s.company.typeId() == QMetaType::LongLong)
        sqlite3_result_int64(context, s.company.toLongLong());
    else
        sqlite3_result_double(context, s.company.toDouble());
}

// Answers 1 or 0 and never null: a null company gives 0 without asking the table.
void companyPermission(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **argv)
{
    int allowed = 0;
    if (!isNull(argv[0])) {
        PlantSession::Private::Internal internal(s);
        s.permission.bindText(1, s.userName);
        // The argument is bound as it came, so that SQLite compares it with the column under its
        // own type rules instead of ours.
        sqlite3_bind_value(s.permission.get(), 2, argv[0]);
        allowed = s.permission.step() ? 1 : 0;
        s.permission.reset();
    }
    sqlite3_result_int(context, allowed);
}

// Adds an argument of a call to its memo key; false for an argument no key is made of.
bool addToKey(QByteArray &key, sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 number = sqlite3_value_int64(value);
        key += 'i';
        key.append(reinterpret_cast<const char *>(&number), sizeof number);
        return true;
    }
    case SQLITE_FLOAT: {
        const double number = sqlite3_value_double(value);
        key += 'f';
        key.append(reinterpret_cast<const char *>(&number), sizeof number);
        return true;
    }
    case SQLITE_TEXT: {
        const int size = sqlite3_value_bytes(value);
        key += 't';
        key.append(reinterpret_cast<const char *>(&size), sizeof size);
        key.append(reinterpret_cast<const char *>(sqlite3_value_text(value)), size);
        return true;
    }
    default:
        return false;
    }
}

void addToKey(QByteArray &key, const QString &text)
{
    key += text.toUtf8();
    // The closing zero byte separates the text from the bytes of the next argument.
    key += '\0';
}

// Gives the program's result for a side: the memo's when it holds one, else computed
// for every side (told whether the memo is usable), which the memo then keeps.
template <typename Compute>
void resultBySide(PlantSession::Private &s, sqlite3_context *context, const QByteArray &key,
                  bool keyed, int side, Compute &&compute)
{
    const bool usable = s.memo.usable(s.handle) && keyed;
    if (usable) {
        if (const QByteArray *kept = s.memo.find(key + kSides[side])) {
            resultUtf8(context, *kept);
            return;
        }
    }
    const SideResults results = compute(usable);
    if (usable) {
        // Empty results are handed over too, so that a carcass without anomalies or destinations
        // need not be queried again.
        for (std::size_t i = 0; i < std::size(kSides); ++i)
            s.memo.keep(key + kSides[i], results[i]);
    }
    resultUtf8(context, results[std::size_t(side)]);
}

// Serves both arities; with one argument the side stays "AB". The side is checked before the
// carcass, so a wrong side is an error even when the carcass is null.
void concatDestinations(PlantSession::Private &s, sqlite3_context *context, int argc,
                        sqlite3_value **argv)
{
    QString side = QStringLiteral("AB");
    if (argc > 1 && !readSide(argv[1], side)) {
        resultError(context, QStringLiteral("ORA-20001: lado inválido: %1").arg(valueText(argv[1])));
        return;
    }
    if (isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    // The first letter keeps these entries apart from those of concatAnomalies, which starts its
    // keys with "A" in the same memo.
    QByteArray key("D");
    const bool keyed = addToKey(key, argv[0]);
    resultBySide(s, context, key, keyed, sideIndex(side), [&](bool memoUsable) {
        // Bound only when the memo has no answer, so a hit leaves the statement alone.
        sqlite3_bind_value(s.carcassDestinations.get(), 1, argv[0]);
        return joinDestinations(s, memoUsable);
    });
}

// The arguments are the carcass, the control point, the reason, the distinct flag and the side, in
// that order. A null carcass or point gives null.
void concatAnomalies(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **argv)
{
    QString side;
    if (!readSide(argv[4], side)) {
        resultError(context, QStringLiteral("ORA-20001: lado inválido: %1").arg(valueText(argv[4])));
        return;
    }
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(context);
        return;
    }
    const QString point = valueText(argv[1]).trimmed().toUpper();
    // A null reason becomes 0, which the query reads as every reason, so both spellings share one
    // memo entry. Distinct is on for exactly 1; null or another number leaves repeated codes in.
    const qint64 reason = isNull(argv[2]) ? 0 : sqlite3_value_int64(argv[2]);
    const bool distinct = !isNull(argv[3]) && sqlite3_value_int64(argv[3]) == 1;
    QByteArray key("A");
    const bool keyed = addToKey(key, argv[0]);
    addToKey(key, point);
    key.append(reinterpret_cast<const char *>(&reason), sizeof reason);
    key += distinct ? '1' : '0';
    resultBySide(s, context, key, keyed, sideIndex(side), [&](bool) {
        sqlite3_bind_value(s.anomalies.get(), 1, argv[0]);
        s.anomalies.bindText(2, point);
        s.anomalies.bindInt(3, reason);
        return joinAnomalies(s, distinct);
    });
}

void lotOwner(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_bind_value(s.ownerName.get(), 1, argv[0]);
    resultText(context, firstText(s, s.ownerName));
}

void lotProperty(PlantSession::Private &s, sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_bind_value(s.propertyName.get(), 1, argv[0]);
    resultText(context, firstText(s, s.propertyName));
}

// The names must be in upper case, since open adds them to allowedFunctions as they stand and
// authorize looks them up in upper case. SET_ROLE and USER must work without the role, as the
// first is the way to get it.
const ProgramEntry kPrograms[] = {
    {"SET_ROLE", 2, false, setRole},
    {"USER", 0, false, currentUser},
    {"KORVA.SET_NLS_PARAMETERS", 0, true, setNlsParameters},
    {"KORVA.PKG_KORVA.SET_EMPRESA", 1, true, setCompany},
    {"KORVA.PKG_KORVA.GET_EMPRESA", 0, true, getCompany},
    {"KORVA.PERMISSAO_EMPRESA", 1, true, companyPermission},
    {"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO", 1, true, concatDestinations},
    {"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO", 2, true, concatDestinations},
    {"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL", 5, true, concatAnomalies},
    {"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE", 1, true, lotOwner},
    {"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE", 1, true, lotProperty},
};

// The data SQLite keeps for one registered function. The shared pointer holds the session alive as
// long as the function exists, even if the caller has let go of its own; p and entry are borrowed.
struct Registration
{
    std::shared_ptr<PlantSession> session;
    PlantSession::Private *p;
    const ProgramEntry *entry;
};

void callProgram(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const auto *registration = static_cast<const Registration *>(sqlite3_user_data(context));
    PlantSession::Private &s = *registration->p;
    // Tested before all else, because after close the statements a program would use are
    // finalized.
    if (s.closed) {
        sqlite3_result_error(context, kClosed, -1);
        return;
    }
    if (registration->entry->needsRole && !s.roleEnabled) {
        sqlite3_result_error(context, kNoPrivilege, -1);
        return;
    }
    // SQLite calls this from C code, which an exception must not cross, so errors of a program
    // become the error of the SQL call.
    try {
        registration->entry->run(s, context, argc, argv);
    } catch (const PlantError &error) {
        resultError(context, error.message());
    } catch (const std::exception &error) {
        resultError(context, QString::fromLocal8Bit(error.what()));
    }
}

// SQLite calls this when a function is replaced or its connection closes. The last one dropped may
// also destroy the session, if nobody else holds it.
void dropRegistration(void *data)
{
    delete static_cast<Registration *>(data);
}

// A hash no password matches, at the rounds the catalogue's users have.
PasswordHash standInHash(sqlite3 *handle)
{
    PasswordHash standIn;
    SqliteStatement rounds(handle, QStringLiteral("SELECT MAX(ITERACOES) FROM main.USUARIO"));
    // MAX over an empty table still returns a row, but with null in it, so a count that is not
    // positive falls back to the default rounds.
    standIn.iterations = rounds.step() ? int(rounds.intValue(0)) : 0;
    if (standIn.iterations <= 0)
        standIn.iterations = CreateOptions().kdfIterations;
    standIn.salt = QByteArray(16, '\0');
    standIn.hash = QByteArray(32, '\0');
    return standIn;
}

} // namespace

PlantSession::PlantSession() : d(std::make_unique<Private>()) {}

PlantSession::~PlantSession() = default;

// The order of the steps matters: attaching comes first because the statements name those schemas,
// and the authorizer comes last because it would refuse the setup itself. The connection stays the
// caller's to close, also when this throws.
std::shared_ptr<PlantSession> PlantSession::open(sqlite3 *handle, const QString &userName,
                                                 const QString &password,
                                                 const QStringList &dialectFunctions)
{
    const char *file = sqlite3_db_filename(handle, "main");
    const QString mainPath = file ? QString::fromUtf8(file) : QString();
    // SQLite reports no file name for a database in memory or a temporary one, and without a path
    // the schema files beside it could not be found.
    if (mainPath.isEmpty())
        throw PlantError(QStringLiteral("O banco da planta deve ser um arquivo"));
    // Another connection's lock is waited for up to five seconds before a statement fails as busy;
    // set before attaching, so that the checks of the schema files profit from it too.
    sqlite3_busy_timeout(handle, 5000);
    attachPlantSchemas(handle, mainPath);

    // Names are compared in upper case without outer blanks, so " op1 " logs on as "OP1". An empty
    // name skips the lookup and counts as unknown.
    const QString user = userName.trimmed().toUpper();
    PasswordHash stored;
    bool known = false;
    {
        SqliteStatement lookup(handle, QStringLiteral(
            "SELECT SALT, ITERACOES, HASH FROM main.USUARIO WHERE NOME = ?1"));
        lookup.bindText(1, user);
        if (!user.isEmpty() && lookup.step()) {
            known = true;
            stored.salt = lookup.blobValue(0);
            stored.iterations = int(lookup.intValue(1));
            stored.hash = lookup.blobValue(2);
        }
    }
    // An unknown user costs the same derivation as a known one, so that the time of a
    // refusal does not tell which user names exist; and both get the one message the
    // server gives.
    if (!known)
        stored = standInHash(handle);
    // The password is checked first so that the derivation runs for an unknown user too; with the
    // tests swapped, the short circuit would skip it. The second test refuses an unknown user
    // whatever the first one said.
    if (!stored.matches(password) || !known)
        throw PlantError(QString::fromLatin1(kLogonDenied));

    execSql(handle, schema::sessionListTableDdl());
    // The rows are cleared before the insert, because a table that already exists may hold the
    // same parameters and the primary key would reject them.
    execSql(handle, QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS NLS_SESSION_PARAMETERS (PARAMETER VARCHAR2(30) NOT NULL "
        "PRIMARY KEY, VALUE VARCHAR2(64));"
        "DELETE FROM temp.NLS_SESSION_PARAMETERS;"
        "INSERT INTO temp.NLS_SESSION_PARAMETERS VALUES ('NLS_DATE_FORMAT', 'DD-MON-RR'), "
        "('NLS_DATE_LANGUAGE', 'AMERICAN'), ('NLS_LANGUAGE', 'AMERICAN'), "
        "('NLS_TERRITORY', 'AMERICA'), ('NLS_NUMERIC_CHARACTERS', '.,')"));

    std::shared_ptr<PlantSession> session(new PlantSession);
    Private &p = *session->d;
    p.handle = handle;
    p.userName = user;
    // The authorizer's list joins three sources: SQLite's own functions, the stored programs and
    // the functions the caller names for its dialect. One missing from all three is refused in
    // user SQL.
    for (const char *name : kSqlFunctions)
        p.allowedFunctions.insert(QString::fromLatin1(name).toUpper());
    for (const ProgramEntry &entry : kPrograms)
        p.allowedFunctions.insert(QString::fromLatin1(entry.name));
    for (const QString &name : dialectFunctions)
        p.allowedFunctions.insert(name.toUpper());
    p.prepareStatements();
    for (const ProgramEntry &entry : kPrograms) {
        // From here the registration belongs to SQLite, which calls dropRegistration even if
        // registering fails, so it must not be deleted on the error path.
        auto *registration = new Registration{session, &p, &entry};
        const int rc = sqlite3_create_function_v2(handle, entry.name, entry.arity, SQLITE_UTF8,
                                                  registration, callProgram, nullptr, nullptr,
                                                  dropRegistration);
        if (rc != SQLITE_OK) {
            // Functions registered in earlier rounds stay on the connection and keep the session
            // alive; closing it makes them answer that they are not connected.
            session->close();
            throw PlantError(QStringLiteral("Não foi possível registrar %1: %2")
                                 .arg(QLatin1String(entry.name), QString::fromUtf8(sqlite3_errmsg(handle))));
        }
    }
    // The callback gets the bare address of the Private, which stays valid because the
    // registrations hold the session until the connection drops them.
    sqlite3_set_authorizer(handle, authorizerCallback, &p);
    return session;
}

// Must run before the connection is closed, since sqlite3_close refuses a connection with
// unfinalized statements. The registered functions remain and answer with kClosed; the user name,
// role and company can still be read.
void PlantSession::close()
{
    // A second call does nothing, so the statements are finalized just once.
    if (d->closed)
        return;
    d->closed = true;
    if (d->handle)
        sqlite3_set_authorizer(d->handle, nullptr, nullptr);
    for (SqliteStatement *statement : {&d->roleHash, &d->nlsUpdate, &d->permission,
                                       &d->destinationList, &d->carcassDestinations,
                                       &d->anomalies, &d->ownerName, &d->propertyName})
        statement->finalize();
}

QString PlantSession::userName() const
{
    return d->userName;
}

bool PlantSession::roleEnabled() const
{
    return d->roleEnabled;
}

QVariant PlantSession::company() const
{
    return d->company;
}

QStringList PlantSession::storedProgramNames()
{
    QStringList names;
    for (const ProgramEntry &entry : kPrograms) {
        const QString name = QLatin1String(entry.name);
        // The dot leaves out SET_ROLE and USER, which belong to no schema, and the second test
        // lists CONCATENA_DESTINO once despite its two arities: the eleven entries give eight
        // names.
        if (name.contains(QLatin1Char('.')) && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace hostdb
