// The report window's plain rules: memo lines, the tally's comma text, the clock check.
#include "reports/clockcheck.h"
#include "reports/commatext.h"
#include "reports/filterlist.h"
#include "qtprint.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// One line of the table: the text, whether it converts, and the result. The value is ignored where
// ok is false.
struct IntCase
{
    const char *line;
    bool ok;
    int value;
};

class StrToIntTable : public ::testing::TestWithParam<IntCase>
{
};

// Accepted lines are compared by value. Refused ones must throw, and the message must quote the
// line exactly as typed, blanks included.
TEST_P(StrToIntTable, ConvertsOrNamesTheLine)
{
    const IntCase c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    if (c.ok) {
        EXPECT_EQ(strToInt(line), c.value) << c.line;
    } else {
        try {
            strToInt(line);
            FAIL() << "accepted '" << c.line << "'";
        } catch (const common::NotAnInteger &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("'%1' não é um número inteiro válido").arg(line));
        }
    }
}

// Leading blanks pass, but a trailing blank or a leading tab is refused. "$", "0x" and "x"
// introduce hexadecimal: $1F is 1 * 16 + 15 = 31. Hexadecimal may fill all 32 bits, so $80000000
// wraps to the smallest int, while its negation is refused. That value is written as -2147483647 -
// 1 because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(
    MemoLines, StrToIntTable,
    ::testing::Values(IntCase{"15", true, 15}, IntCase{"   7", true, 7}, IntCase{"-3", true, -3},
                      IntCase{"+4", true, 4}, IntCase{"$1F", true, 31}, IntCase{"0x10", true, 16},
                      IntCase{"2147483647", true, 2147483647}, IntCase{"-2147483648", true, -2147483647 - 1},
                      IntCase{"7 ", false, 0}, IntCase{"\t7", false, 0}, IntCase{"2147483648", false, 0},
                      IntCase{"1,2", false, 0}, IntCase{"abc", false, 0}, IntCase{"-", false, 0},
                      IntCase{"1.0", false, 0}, IntCase{"$", false, 0}, IntCase{"１２", false, 0}, IntCase{"x9", true, 9},
                      IntCase{"$80000000", true, -2147483647 - 1}, IntCase{"-$7FFFFFFF", true, -2147483647},
                      IntCase{"-$80000000", false, 0}));

// Blank lines are dropped, and a list with nothing left switches the filter off and reads
// "<Todas>". Duplicates stay. The header text joins the lines as typed: "  12" gives the value 12
// but keeps its blanks in the text.
TEST(FilterListTest, BuildsValuesSwitchAndHeaderText)
{
    struct Case
    {
        QStringList lines;
        FilterList::Kind kind;
        QVector<QVariant> values;
        qint16 filtrar;
        QString texto;
    };
    const Case cases[] = {
        {{}, FilterList::Kind::Integer, {}, 0, "<Todas>"},
        {{"", "   ", "\t"}, FilterList::Kind::Integer, {}, 0, "<Todas>"},
        {{"  12", "", "3"}, FilterList::Kind::Integer, {12, 3}, 1, "  12, 3"},
        {{"5", "5"}, FilterList::Kind::Integer, {5, 5}, 1, "5, 5"},
        // Text lines go in as typed: a trailing blank or a comma stays part of the value.
        {{"SIF ", "UE,CHN"}, FilterList::Kind::Text, {QString("SIF "), QString("UE,CHN")}, 1, "SIF , UE,CHN"},
    };
    for (const Case &c : cases) {
        const FilterList list = FilterList::fromLines(c.lines, c.kind);
        EXPECT_EQ(list.values, c.values) << c.lines.join('|').toStdString();
        EXPECT_EQ(list.filtrar, c.filtrar) << c.lines.join('|').toStdString();
        EXPECT_EQ(list.texto, c.texto) << c.lines.join('|').toStdString();
    }
}

// One bad line refuses the whole list instead of being skipped. With two bad lines the exception
// names the first: "9a", not "y".
TEST(FilterListTest, BadLineStopsTheWholeList)
{
    EXPECT_THROW(FilterList::fromLines({"1", "2 ", "3"}, FilterList::Kind::Integer),
                 common::NotAnInteger);
    try {
        FilterList::fromLines({"1", "9a", "y"}, FilterList::Kind::Integer);
    } catch (const common::NotAnInteger &e) {
        EXPECT_EQ(e.value(), "9a");
    }
}

TEST(CommaTextTest, SplitsAsTheTallyReadsIt)
{
    struct Case
    {
        QString text;
        QStringList items;
    };
    // Blanks, tabs and line ends separate items just as commas do, yet only commas make empty
    // items: "12,," holds one between the two commas. Inside quotes a blank belongs to the item
    // and a doubled quote stands for one quote. A missing closing quote is tolerated, text right
    // after a closing quote starts a new item, and a NUL character ends the list.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"12", {"12"}},
        {"12,34", {"12", "34"}},
        {"12, 34 ,56", {"12", "34", "56"}},
        {"12 34", {"12", "34"}},
        {"12\t34\n5", {"12", "34", "5"}},
        {"12,,34", {"12", "", "34"}},
        {"12,", {"12", ""}},
        {",12", {"", "12"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"open", {"open"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {QString("12") + QChar(0) + "34", {"12"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitCommaText(c.text), c.items) << c.text.toStdString();
}

// The limit itself still agrees in both directions: 3 * 3600 = 10800 seconds passes and 10801 does
// not.
TEST(ClockCheckTest, ThreeHoursEitherWayStillAgree)
{
    const QDateTime local(QDate(2026, 3, 10), QTime(12, 0, 0));
    struct Case
    {
        qint64 offsetSecs;
        bool agree;
    };
    const Case cases[] = {{0, true},           {3 * 3600, true},  {-3 * 3600, true}, {3 * 3600 + 1, false},
                          {-3 * 3600 - 1, false}, {10 * 3600, false}, {-86400, false}};
    for (const Case &c : cases)
        EXPECT_EQ(clocksAgree(local.addSecs(c.offsetSecs), local), c.agree) << c.offsetSecs;
    // A millisecond beyond three hours no longer agrees.
    EXPECT_FALSE(clocksAgree(local.addMSecs(3 * 3600 * 1000 + 1), local));
}

} // namespace
