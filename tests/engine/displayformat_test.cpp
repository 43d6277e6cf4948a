/*
 * Checks the text that numbers, dates and variants become under a display format and a locale.
 * Numbers and dates run from tables, where a trace names the failing row and the loop carries on;
 * mixed variants are checked one by one.
 */
#include "engine/displayformat.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct NumberCase
{
    double value;
    const char *format;
    const char *brazil;
    const char *c;
};

// Grouping is applied after rounding: 999.9996 at three decimals becomes 1000.000 and so gains a
// separator. An empty format groups nothing, so 1234567 stays as it is.
const NumberCase kNumbers[] = {
    {1234.5, "#,0.000;-#,0.000", "1.234,500", "1,234.500"},
    {-1234.5, "#,0.000;-#,0.000", "-1.234,500", "-1,234.500"},
    {1234567.891, "#,0.000;-#,0.000", "1.234.567,891", "1,234,567.891"},
    {0, "#,0.000;-#,0.000", "0,000", "0.000"},
    {-0.0001, "#,0.000;-#,0.000", "0,000", "0.000"}, // rounds to zero: no "-0,000"
    {0.5, "#,0.000;-#,0.000", "0,500", "0.500"},
    {999.9996, "#,0.000;-#,0.000", "1.000,000", "1,000.000"},
    {-5, "#,0.00", "-5,00", "-5.00"}, // no negative section: sign in front
    {3.14159, "0.##", "3,14", "3.14"},
    {3.1, "0.##", "3,1", "3.1"},
    {7, "000", "007", "007"},
    {12, "#,0 kg", "12 kg", "12 kg"},
    {0, "#,0;-#,0;\"zero\"", "zero", "zero"},
    {2.5, "", "2,5", "2.5"},
    {1234567, "", "1234567", "1234567"},
};

TEST(DisplayFormat, NumbersFollowTheFormatAndTheLocaleSeparators)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QLocale c(QLocale::C);
    for (const NumberCase &k : kNumbers) {
        SCOPED_TRACE(std::string(k.format) + " " + std::to_string(k.value));
        EXPECT_EQ(formatNumber(k.value, k.format, brazil), QString::fromUtf8(k.brazil));
        EXPECT_EQ(formatNumber(k.value, k.format, c), QString::fromUtf8(k.c));
    }
}

TEST(DisplayFormat, DatesAndTimes)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // Day, month, hour, minute and second are all different single digits, so a missing leading
    // zero or two swapped parts would show.
    const QDateTime moment(QDate(2024, 3, 7), QTime(9, 5, 2));
    const struct
    {
        const char *format;
        const char *expected;
    } cases[] = {
        {"dd/mm/yyyy", "07/03/2024"},
        {"d/m/yy", "7/3/24"},
        {"dd/mm/yyyy hh:nn:ss", "07/03/2024 09:05:02"},
        {"hh:mm", "09:05"}, // "m" after an hour is minutes
        {"dd \"de\" mmmm", "07 de março"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.format);
        EXPECT_EQ(formatDateTime(moment, k.format, brazil), QString::fromUtf8(k.expected));
    }
}

TEST(DisplayFormat, ValuesByType)
{
    const QLocale c(QLocale::C);
    // An invalid variant and a null of type double both give empty text, not "0.000".
    EXPECT_EQ(formatValue(QVariant(), "#,0.000", c), "");
    EXPECT_EQ(formatValue(QVariant(QMetaType(QMetaType::Double)), "#,0.000", c), "");
    EXPECT_EQ(formatValue(QDate(2024, 1, 2), "", c), "02/01/2024");
    // With no format, a date-time at midnight shows its date alone.
    EXPECT_EQ(formatValue(QDateTime(QDate(2024, 1, 2), QTime(0, 0)), "", c), "02/01/2024");
    EXPECT_EQ(formatValue(42, "", c), "42");
    EXPECT_EQ(formatValue(42, "#,0.0", c), "42.0");
    // Text passes through a numeric format unchanged.
    EXPECT_EQ(formatValue(QStringLiteral("A"), "#,0.0", c), "A");
}

} // namespace
