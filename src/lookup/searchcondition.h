#pragma once

#include <QString>
#include <QStringList>

namespace lookup {

/// How the search text and the searched column are compared: both upper-cased, both
/// lower-cased, or as they stand.
enum class CaseMode { Upper, Lower, Exact };

/// Name of the one bound parameter that carries the user's search text.
inline constexpr char searchParameter[] = "VALOR_PESQUISA";

/// The operators offered in the search bar, in the order the list shows them.
QStringList searchOperators();

/// Upper-cases only the letters a to z; accented letters stay as typed, which is how
/// the search text has always been prepared (the database's own Upper converts all
/// letters, so "ção" never matches a stored "ÇÃO" under upper-case search).
QString upperAscii(const QString &text);
/// Lower-cases only the letters A to Z.
QString lowerAscii(const QString &text);
/// Removes leading and trailing blanks and control characters (code 32 and below).
QString trimBlanks(const QString &text);
/// A column name as a double-quoted SQL identifier, embedded quotes doubled.
QString quoteIdentifier(const QString &name);
/// A column name a caller wrote, quoted so that Oracle finds what the plain name would
/// find: Oracle folds a plain identifier (a letter, then letters, digits, "_", "$" or
/// "#") to upper case and compares quoted ones as written, so "ativo" goes in as
/// "ATIVO"; any other name is quoted as written.
QString quoteCallerIdentifier(const QString &name);

/// The comparison part of a search condition: the SQL text after the column
/// expression (always a bound parameter, never the text itself) and the value to
/// bind to it.
struct Comparison
{
    QString sql;
    QString value;
    bool operator==(const Comparison &) const = default;
};

/// Builds the comparison for one of searchOperators() and the user's text (trimmed).
/// "Iniciado", "Finalizado" and "Contendo" become LIKE with the wildcards around the
/// text; the other six compare with the operator itself. "%" and "_" in the text keep
/// their LIKE meaning. Any other operator throws std::invalid_argument, since it would
/// otherwise become part of the statement.
Comparison predicado(const QString &operador, const QString &valor);

/// A complete WHERE line and the value of its parameter.
struct SearchCondition
{
    QString whereLine;
    QString value;
};

/// The WHERE line for searching `column` with the operator and text, the text and the
/// column expression prepared after `mode` (Upper/Lower around the quoted column).
SearchCondition buildSearchCondition(const QString &column, CaseMode mode, const QString &operador,
                                     const QString &text);

} // namespace lookup
