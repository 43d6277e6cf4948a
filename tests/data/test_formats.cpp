/*
 * Checks number reading, date writing and the shared format settings against fixed tables of input
 * and expected output. The number and date tests work on their own copies of TFormatSettings and
 * set the separators they depend on, so the machine's regional settings don't decide the outcome.
 * The locale test instead changes the object that FormatSettings() returns, which outlives the
 * test, so it has to put the earlier settings back itself.
 */
#include "data/formatsettings.h"

#include <gtest/gtest.h>

namespace {

// Starts from the system settings and keeps the two separators apart: a comma decimal gets a dot
// for thousands, and any other decimal gets a comma.
TFormatSettings withDecimal(QChar decimal)
{
    TFormatSettings s = TFormatSettings::fromSystem();
    s.DecimalSeparator = decimal;
    s.ThousandSeparator = decimal == u',' ? u'.' : u',';
    return s;
}

TEST(StrToFloatDef, ReadsNumbersWithTheRegionalDecimalSeparator)
{
    // The default handed to StrToFloatDef is 0, so an expected 0 means that the whole text was
    // refused. "12abc" gives 0 rather than 12, and "1.000,5" gives 0 because a thousands separator
    // is not accepted, while blanks around a number are.
    const struct
    {
        const char *text;
        QChar decimal;
        double expected;
    } cases[] = {
        {"12", u'.', 12},  {"12", u',', 12},     {" 7 ", u'.', 7},     {"-3", u'.', -3},
        {"+4", u'.', 4},   {"12.5", u'.', 12.5}, {"12,5", u',', 12.5}, {"12,5", u'.', 0},
        {"12.5", u',', 0}, {"1e2", u'.', 100},   {"", u'.', 0},        {"   ", u'.', 0},
        {"abc", u'.', 0},  {"12abc", u'.', 0},   {"1.000,5", u',', 0}, {"inf", u'.', 0},
        {"nan", u'.', 0},  {"1e999", u'.', 0},   {"0x1A", u'.', 0},    {".5", u'.', 0.5},
        {"5.", u'.', 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + QString(c.decimal).toStdString());
        EXPECT_DOUBLE_EQ(StrToFloatDef(QString::fromLatin1(c.text), 0, withDecimal(c.decimal)),
                         c.expected);
    }
}

TEST(FormatDate, WritesThePatternWithTheRegionalDateSeparator)
{
    TFormatSettings s = TFormatSettings::fromSystem();
    const QDate day(2024, 1, 31);
    s.DateSeparator = u'/';
    EXPECT_EQ(FormatDate(QStringLiteral("dd/mm/yyyy"), day, s), QStringLiteral("31/01/2024"));
    EXPECT_EQ(FormatDate(QStringLiteral("yymmdd"), day, s), QStringLiteral("240131"));
    // A single d or m drops the leading zero while yy keeps it: 5 March 2009 becomes 5/3/09.
    EXPECT_EQ(FormatDate(QStringLiteral("d/m/yy"), QDate(2009, 3, 5), s), QStringLiteral("5/3/09"));
    s.DateSeparator = u'-';
    EXPECT_EQ(FormatDate(QStringLiteral("dd/mm/yyyy"), day, s), QStringLiteral("31-01-2024"));
}

TEST(FormatSettings, ANamedLocaleFixesTheSeparatorsAndKeepsTheShortDateFormat)
{
    const TFormatSettings before = FormatSettings();
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    struct Case
    {
        const char *name;
        bool applied;
        QChar decimal;
        QChar thousands;
    } cases[] = {
        {"pt_BR", true, u',', u'.'},
        {"en_US", true, u'.', u','},
        {"de_DE", true, u',', u'.'},
        {"C", true, u'.', u','},
        // Unknown: the settings of the case before stay.
        {"xx_nada", false, u'.', u','},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetFormatLocale(QString::fromLatin1(c.name)), c.applied);
        EXPECT_EQ(FormatSettings().DecimalSeparator, c.decimal);
        EXPECT_EQ(FormatSettings().ThousandSeparator, c.thousands);
        EXPECT_EQ(FormatSettings().Locale.decimalPoint(), QString(c.decimal));
        EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    }
    // The checks in the loop are EXPECT, not ASSERT, so a failed case still gets here and later
    // tests find the settings as they were.
    FormatSettings() = before;
}

TEST(FormatSettings, TheModuleFixesOnlyTheShortDateFormat)
{
    const TFormatSettings system = TFormatSettings::fromSystem();
    EXPECT_EQ(system.ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_FALSE(system.DecimalSeparator.isNull());
    EXPECT_FALSE(system.DateSeparator.isNull());
}

} // namespace
