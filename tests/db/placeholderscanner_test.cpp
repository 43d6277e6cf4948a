/*
 * Checks how :name placeholders are found in SQL text and how the text is rebuilt with others in
 * their place. One test lists the names found in many snippets, the other follows positions,
 * lengths and replacement through a single text.
 */
#include "db/placeholderscanner.h"

#include <gtest/gtest.h>

using db::sql::PlaceholderScanner;

// Only what the server reads as a placeholder counts; everything else is text.
TEST(PlaceholderScanner, FindsPlaceholdersOnlyWhereTheServerReadsThem)
{
    // A q'[ literal ends only at ]' together, so the first bracket in q'[a ] b]' is text and :b
    // after it still counts. The colons of := and :: start no name, nor does one followed by a
    // space, and an unterminated literal or comment hides the rest of the text.
    const struct
    {
        const char *sql;
        // One entry per occurrence, repeats included, without the colon and in the spelling used.
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b_1 OR C = :A", {"A", "b_1", "A"}},
        {"WHERE X = :ID_LINHA_PRODUCAO)", {"ID_LINHA_PRODUCAO"}},
        {"WHERE X = :v$1#", {"v$1#"}},
        {"WHERE X = :1 AND Y = :2", {"1", "2"}},
        {"SELECT 'a :x b', 'it''s :y' FROM DUAL WHERE Z = :z", {"z"}},
        {"SELECT \"odd :name\", \"with \"\"q:uote\"\"\" FROM T WHERE Z = :z", {"z"}},
        {"SELECT /*PRG#8431*/ /* at 10:30 :x */ A FROM T -- :y\nWHERE B = :b", {"b"}},
        {"SELECT A FROM T -- :y at the end", {}},
        {"SELECT q'[it's :x]' FROM DUAL WHERE A = :a", {"a"}},
        {"SELECT Q'{ :x }', q'(:y)', q'<:z>', q'!:w!' FROM DUAL WHERE A = :a", {"a"}},
        {"SELECT nq'[:x]', Nq'[:y]' FROM DUAL WHERE A = :a", {"a"}},
        {"SELECT q'[a ] b]' || :b FROM DUAL", {"b"}},
        {"SELECT seq FROM T WHERE A = :a", {"a"}},
        {"SELECT A FROM T@dblink WHERE B = :b", {"b"}},
        {"BEGIN :r := f(:a); x := 1; END;", {"r", "a"}},
        {"SELECT a::text, b::numeric(10,2) FROM t WHERE c = :c", {"c"}},
        {"SELECT ':unterminated FROM T WHERE A = :a", {}},
        {"SELECT A FROM T /* unterminated :a", {}},
        {"SELECT A FROM T WHERE B = : C AND D = :", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(PlaceholderScanner(QString::fromUtf8(c.sql)).names(), c.names);
    }
}

TEST(PlaceholderScanner, ReplacesThePlaceholdersAndNothingElse)
{
    const QString text =
        QStringLiteral("select /*PRG#8431*/ Nome\n  from T@Remoto where a = :A -- :x\n"
                       "   and b = q'[:y]' || :b and c = :A");
    const PlaceholderScanner scanner(text);
    // The callback receives the index of the occurrence, not of the distinct name: the second :A
    // is the third placeholder, so it becomes $3 and not $1.
    EXPECT_EQ(scanner.replaced([](int i) { return QStringLiteral("$%1").arg(i + 1); }),
              QStringLiteral("select /*PRG#8431*/ Nome\n  from T@Remoto where a = $1 -- :x\n"
                             "   and b = q'[:y]' || $2 and c = $3"));
    ASSERT_EQ(scanner.placeholders().size(), 3u);
    // The position is that of the colon, and the length counts it: 2 for :A.
    EXPECT_EQ(scanner.placeholders()[0].position, int(text.indexOf(QStringLiteral(":A"))));
    EXPECT_EQ(scanner.placeholders()[0].length, 2);
    EXPECT_EQ(PlaceholderScanner(QStringLiteral("no parameters")).replaced([](int) {
        return QStringLiteral("?");
    }),
              QStringLiteral("no parameters"));
}
