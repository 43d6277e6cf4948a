#pragma once

#include "db/sqltokenizer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

/// What the embedded server adds to the dialect: its stored programs and the tables
/// it keeps under another name.
struct AdapterContext
{
    QStringList storedPrograms; ///< qualified upper-case names, e.g. "KORVA.PKG_KORVA.GET_EMPRESA"
    std::function<QString(const QString &qualifiedUpperName)> redirectTable;
};

/// An Oracle text made ready for SQLite.
struct Translation
{
    QString sql;            ///< with positional placeholders
    QStringList parameters; ///< parameter name of each placeholder, in order
    bool sensitive = false; ///< carries a secret (a role password): never show the text
};

namespace sql {

// The rewrites, in the order translate() applies them. Each throws DatabaseError
// naming the construct it cannot translate.

/// SET ROLE r IDENTIFIED BY p, BEGIN call; ... END;, DELETE without FROM, a final ';'.
Tokens rewriteStatement(const Tokens &tokens, const AdapterContext &context, bool *sensitive = nullptr);
/// Stored programs (with or without parentheses), redirected tables, SYSDATE, USER, DUAL.
Tokens rewriteNames(const Tokens &tokens, const AdapterContext &context);
/// (+) marks in the WHERE of comma joins become LEFT JOIN ... ON.
Tokens rewriteOuterJoins(const Tokens &tokens);
/// || becomes ORA_CONCAT(...) with Oracle's precedence (that of + and -) and null as '';
/// division is made decimal, as NUMBER divides.
Tokens rewriteConcat(const Tokens &tokens);
/// DECODE, NVL, NVL2, SUBSTR, TO_CHAR, TO_DATE, TO_NUMBER, TRIM, UPPER, LOWER, MINUS.
Tokens rewriteFunctions(const Tokens &tokens);
/// '' is NULL; a 'dd/mm/yyyy' text compared with a value becomes the stored 'yyyy-mm-dd'.
Tokens rewriteLiterals(const Tokens &tokens);

} // namespace sql

/// Translates Oracle SQL texts for SQLite and caches the results, except those that
/// carry a secret.
class OracleAdapter
{
public:
    explicit OracleAdapter(AdapterContext context = {});
    /// Throws DatabaseError naming the construct that cannot be translated.
    Translation translate(const QString &oracleText);
    void clear() { m_cache.clear(); }
    int cachedCount() const { return int(m_cache.size()); }

private:
    AdapterContext m_context;
    QHash<QString, Translation> m_cache;
};

/// Whether the text enables a role with a password: such a text has no parameters and
/// is never shown.
bool isSetRoleWithPassword(const QString &oracleText);

/// Translates without caching.
Translation translateOracle(const QString &oracleText, const AdapterContext &context = {});

} // namespace db
