#pragma once

#include "db/sqltokenizer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace db {

/// The database an Oracle text is translated for. The rewrites are shared; what the
/// two spell differently (null-safe comparison, helper functions, stored program names,
/// derived-table aliases) is emitted per target.
enum class SqlTarget { Sqlite, Postgres };

/// What the server adds to the dialect: its stored programs and the tables it keeps
/// under another name.
struct AdapterContext
{
    QStringList storedPrograms; ///< qualified upper-case names, e.g. "KORVA.PKG_KORVA.GET_EMPRESA"
    /// On a server, stored programs that also exist in table form: a set-returning
    /// function of one row, named as the program with "__LINHAS" after it.
    QStringList tableFormPrograms;
    std::function<QString(const QString &qualifiedUpperName)> redirectTable;
    SqlTarget target = SqlTarget::Sqlite;
};

/// An Oracle text made ready for the target.
struct Translation
{
    QString sql; ///< with positional placeholders
    QStringList
        parameters; ///< parameter name of each placeholder after the leading values, in order
    /// Values bound to the first placeholders, before the named parameters: on a server
    /// the role's name and password travel so, never inside the statement text.
    QVariantList leadingValues;
    bool sensitive = false; ///< carries a secret (a role password): never show the text
    /// On a server: the role is enabled by challenge and proof. leadingValues hold the
    /// role and the password, which the layer turns into a proof; only the proof is
    /// bound, to the last placeholder of sql (after the role and the nonce).
    bool roleChallenge = false;
};

/// The server function that stands for an Oracle stored program: a package's routine
/// "SCHEMA.PACKAGE.ROUTINE" is "SCHEMA.PACKAGE__ROUTINE", a schema-level one keeps its name.
QString serverFunctionName(const QString &qualifiedUpperName);

namespace sql {

// The rewrites, in the order translate() applies them. Each throws DatabaseError
// naming the construct it cannot translate.

/// SET ROLE r IDENTIFIED BY p, BEGIN call; ... END;, DELETE without FROM, a final ';'.
/// On a server the role's name and password go to *leading (bound values), not the text.
Tokens rewriteStatement(const Tokens &tokens, const AdapterContext &context,
                        bool *sensitive = nullptr, QVariantList *leading = nullptr);
/// Stored programs (with or without parentheses), redirected tables, SYSDATE, USER, DUAL.
Tokens rewriteNames(const Tokens &tokens, const AdapterContext &context);
/// (+) marks in the WHERE of comma joins become LEFT JOIN ... ON.
Tokens rewriteOuterJoins(const Tokens &tokens, SqlTarget target = SqlTarget::Sqlite);
/// || becomes ORA_CONCAT(...) with Oracle's precedence (that of + and -) and null as '';
/// division is made decimal, as NUMBER divides.
Tokens rewriteConcat(const Tokens &tokens, SqlTarget target = SqlTarget::Sqlite);
/// DECODE, NVL, NVL2, SUBSTR, TO_CHAR, TO_DATE, TO_NUMBER, TRIM, UPPER, LOWER, MINUS.
Tokens rewriteFunctions(const Tokens &tokens, SqlTarget target = SqlTarget::Sqlite);
/// '' is NULL; a 'dd/mm/yyyy' text compared with a value becomes the stored 'yyyy-mm-dd'.
Tokens rewriteLiterals(const Tokens &tokens);
/// A derived table in FROM without an alias gets one (PostgreSQL 15 requires it).
Tokens rewriteDerivedTableAliases(const Tokens &tokens);
/// Oracle folds unquoted names to upper case, PostgreSQL to lower case: a quoted name
/// in upper case ("ATIVO", the same as ATIVO in Oracle) is the lower-case name there.
Tokens foldQuotedNames(const Tokens &tokens);

} // namespace sql

/// Translates Oracle SQL texts for the context's target and caches the results, except
/// those that carry a secret.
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
