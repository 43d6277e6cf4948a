/*
 * Exercises the text side of a lookup search: an operator, a typed text and a case choice become a
 * predicate plus a bound value, and the resulting clause is placed in a generated SELECT. The
 * first tests call predicado, the case folding, quoteIdentifier and buildSearchCondition directly;
 * the later ones drive QueryText, which wraps a caller's query and takes a WHERE line and an ORDER
 * BY line at marker comments. The split expected throughout is that typed text travels in the
 * value, while column names enter the statement as quoted identifiers.
 */
#include "lookup/querytext.h"
#include "lookup/searchcondition.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace lookup;

namespace {

// operador and valor go in; sql and value are the two halves of the Comparison expected back.
struct PredicateCase
{
    const char *operador;
    const char *valor;
    const char *sql;
    const char *value;
};

TEST(Predicado, EveryOperatorBindsTheTrimmedTextAsAParameter)
{
    // The three text operators share one sql text and differ only in where the value gets its
    // percent signs: boi becomes %boi%, boi% or %boi.
    const PredicateCase cases[] = {
        {"Contendo", "boi", "LIKE :VALOR_PESQUISA", "%boi%"},
        {"Iniciado", "boi", "LIKE :VALOR_PESQUISA", "boi%"},
        {"Finalizado", "boi", "LIKE :VALOR_PESQUISA", "%boi"},
        {"=", "12", "= :VALOR_PESQUISA", "12"},
        {"<", "12", "< :VALOR_PESQUISA", "12"},
        {"<=", "12", "<= :VALOR_PESQUISA", "12"},
        {">", "12", "> :VALOR_PESQUISA", "12"},
        {">=", "12", ">= :VALOR_PESQUISA", "12"},
        {"<>", "12", "<> :VALOR_PESQUISA", "12"},
        // Blanks and control characters go at both ends, never inside.
        {"=", " \t a b\r\n", "= :VALOR_PESQUISA", "a b"},
        {"Contendo", "", "LIKE :VALOR_PESQUISA", "%%"},
        // Wildcards typed by the user keep their LIKE meaning.
        {"Iniciado", "S_F%", "LIKE :VALOR_PESQUISA", "S_F%%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.operador) + " / " + c.valor);
        const Comparison comparison =
            predicado(QString::fromUtf8(c.operador), QString::fromUtf8(c.valor));
        EXPECT_EQ(comparison.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(comparison.value, QString::fromUtf8(c.value));
    }
}

TEST(Predicado, TextsThatLookLikeSqlNeverReachTheStatement)
{
    // None of these texts starts or ends with a blank. predicado trims its input, so outer blanks
    // would make the contains check on the value fail.
    const char *texts[] = {
        "x' OR '1'='1", "'; DELETE FROM T; --", "a /* b */ c", "\" OR 1=1 --", ":OUTRO", "%' --"};
    for (const char *text : texts) {
        // Looping over searchOperators() covers an operator added there later. The value is
        // checked with contains, not equality, because some operators put percent signs around the
        // text.
        for (const QString &op : searchOperators()) {
            const Comparison comparison = predicado(op, QString::fromUtf8(text));
            EXPECT_FALSE(comparison.sql.contains(QString::fromUtf8(text))) << text;
            EXPECT_TRUE(comparison.value.contains(QString::fromUtf8(text))) << text;
        }
    }
}

TEST(Predicado, RefusesAnOperatorOutsideTheList)
{
    // Operator names match exactly: contendo is refused although Contendo is accepted, and the SQL
    // keyword LIKE is not a name either.
    for (const char *op : {"", "LIKE", "= 1 OR 1 =", "contendo", "IS NULL --"}) {
        EXPECT_THROW(predicado(QString::fromUtf8(op), QStringLiteral("x")), std::invalid_argument)
            << op;
    }
}

TEST(CaseFolding, OnlyPlainLettersChangeCase)
{
    // Letters outside ASCII keep their case, so in ção only the o changes and the result is çãO.
    EXPECT_EQ(upperAscii(QStringLiteral("ção Abc-z")), QStringLiteral("çãO ABC-Z"));
    EXPECT_EQ(lowerAscii(QStringLiteral("ÇÃO Abc-Z")), QStringLiteral("ÇÃo abc-z"));
}

TEST(QuoteIdentifier, DoublesEmbeddedQuotes)
{
    EXPECT_EQ(quoteIdentifier(QStringLiteral("Destino")), QStringLiteral("\"Destino\""));
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    // Both inner quotes are doubled, so the closing parenthesis and the OR stay inside a single
    // identifier.
    EXPECT_EQ(quoteIdentifier(QStringLiteral("x\") OR (\"y")),
              QStringLiteral("\"x\"\") OR (\"\"y\""));
    EXPECT_EQ(quoteIdentifier(QString()), QStringLiteral("\"\""));
}

TEST(SearchCondition, CaseChoiceShapesColumnAndText)
{
    // Upper and Lower act on both sides of the comparison: the column is wrapped in the SQL
    // function and the bound text is folded with the ASCII rule, so Inspeção becomes INSPEçãO. The
    // column name itself keeps its case inside the quotes.
    struct Case
    {
        CaseMode mode;
        const char *whereLine;
        const char *value;
    } cases[] = {
        {CaseMode::Upper, "WHERE Upper(\"Descrição\") LIKE :VALOR_PESQUISA", "%INSPEçãO%"},
        {CaseMode::Lower, "WHERE Lower(\"Descrição\") LIKE :VALOR_PESQUISA", "%inspeção%"},
        {CaseMode::Exact, "WHERE \"Descrição\" LIKE :VALOR_PESQUISA", "%Inspeção%"},
    };
    for (const auto &c : cases) {
        const SearchCondition condition =
            buildSearchCondition(QStringLiteral("Descrição"), c.mode, QStringLiteral("Contendo"),
                                 QStringLiteral("Inspeção"));
        EXPECT_EQ(condition.whereLine, QString::fromUtf8(c.whereLine));
        EXPECT_EQ(condition.value, QString::fromUtf8(c.value));
    }
}

// ---------------------------------------------------------------------------------

TEST(QueryText, BaseTexts)
{
    // Both wrappers end with the WHERE marker ahead of the ORDER BY marker, the order SQL requires
    // of the clauses that will follow them.
    EXPECT_EQ(QueryText::multiSelection(QStringLiteral("select 0 SEL from t")).lines(),
              QStringList({"SELECT T.*  FROM (", "select 0 SEL from t", ") T ",
                           "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
    EXPECT_EQ(QueryText::singleSelection(QStringLiteral("select a from t")).lines(),
              QStringList({"SELECT * FROM (", "select a from t", ")", "/* Clausula WHERE */",
                           "/* Clausula ORDER BY */"}));
    EXPECT_EQ(
        QueryText::singleSelection(QStringLiteral("q"), QStringLiteral("  NOME ")).lines().last(),
        QStringLiteral("ORDER BY \"NOME\""));
}

TEST(QueryText, SearchAndSortEachKeepTheOther)
{
    QueryText text = QueryText::singleSelection(QStringLiteral("select a, b from t"));
    // Sorting before searching shows that inserting the WHERE line leaves an ORDER BY line already
    // present further down in place.
    text.setOrderBy(QStringLiteral("B"));
    text.setWhere(QStringLiteral("WHERE \"A\" = :V"), QStringLiteral("1"));
    text.setWhere(QStringLiteral("WHERE \"A\" = :V"), QStringLiteral("2")); // replaces, never adds
    const QStringList afterSearch = {
        "SELECT * FROM (",      "select a, b from t", ")",
        "/* Clausula WHERE */", "WHERE \"A\" = :V",   "/* Clausula ORDER BY */",
        "ORDER BY \"B\""};
    EXPECT_EQ(text.lines(), afterSearch);
    EXPECT_EQ(text.searchValue(), QStringLiteral("2"));

    text.setOrderBy(QStringLiteral("A"));
    // The second sort replaces the first, so the list keeps its seven lines and only the last one
    // differs.
    text.setOrderBy(QStringLiteral("A\"x"));
    QStringList afterSort = afterSearch;
    afterSort.last() = QStringLiteral("ORDER BY \"A\"\"x\"");
    EXPECT_EQ(text.lines(), afterSort);
    EXPECT_EQ(text.searchValue(), QStringLiteral("2"));
}

TEST(QueryText, AnchorsInsideTheCallersQueryDoNotCount)
{
    const QString sql =
        QStringLiteral("select a from t\n/* Clausula WHERE */\n/* Clausula ORDER BY */");
    QueryText text = QueryText::singleSelection(sql);
    text.setWhere(QStringLiteral("WHERE 1"), {});
    // The caller's query stays one list entry, line breaks included. Index 1 is therefore the
    // whole query, index 3 the wrapper's own WHERE marker, and index 4 the line inserted below it.
    EXPECT_EQ(text.lines().at(1), sql);
    EXPECT_EQ(text.lines().at(4), QStringLiteral("WHERE 1"));
}

TEST(QueryText, MissingAnchorsAreAProgrammingError)
{
    // Built from raw lines, this text has no markers; each setter must throw instead of appending
    // its clause somewhere.
    QueryText text({QStringLiteral("select 1")});
    EXPECT_THROW(text.setWhere(QStringLiteral("WHERE 1"), {}), std::logic_error);
    EXPECT_THROW(text.setOrderBy(QStringLiteral("A")), std::logic_error);
}

} // namespace
