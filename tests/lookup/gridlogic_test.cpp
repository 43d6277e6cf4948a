/*
 * Tests the logic behind the lookup grid without opening a window: placing query fields in a fixed
 * set of columns, switching the active filter on, turning marks into a list of codes, and giving
 * cells their text and colours. Most tests loop over a table of cases. The Marks tests work on a
 * small RowSet filled anew for each test, and where a test applies several actions, each check
 * builds on the marks left by the previous one. The number test also changes the process-wide
 * default locale and has to put it back.
 */
#include "lookup/marking.h"
#include "lookup/reportgridlayout.h"
#include "lookup/rowcolors.h"
#include "lookup/rowset.h"

#include "db/errors.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace lookup;

namespace {

// Copies the layout's array into a vector to compare with the expected lists. Entry i is the index
// of the field bound to grid column i, or -1 for none.
std::vector<int> bound(const ReportGridLayout &layout)
{
    return {layout.fieldOfColumn.begin(), layout.fieldOfColumn.end()};
}

// Turns the flag per column into an ascending list of column numbers, the form in which the cases
// are written.
std::vector<int> hiddenColumns(const ReportGridLayout &layout)
{
    std::vector<int> hidden;
    for (int i = 0; i < ReportGridLayout::columnCount; ++i) {
        if (layout.hidden[std::size_t(i)])
            hidden.push_back(i);
    }
    return hidden;
}

TEST(ReportGridLayout, PlacesFieldsByPosition)
{
    struct Case
    {
        const char *name;
        QStringList fields;
        bool multiple;
        // Matched without regard to case: "ATIVO" finds the field "ativo" in the case "flag not
        // last".
        QString active;
        // With multiple selection, field i goes to column i; without it, column 0 stays at -1 and
        // field 0 starts at column 1. The flag is bound a second time to column 10: in the first
        // case ATIVO is field 3 and appears in columns 3 and 10.
        std::vector<int> fieldOfColumn;
        // A bound column can be hidden too. When the query returns the flag, the last bound data
        // column is hidden, whichever field it holds: in "flag not last" that is DESCRICAO in
        // column 3, while the flag stays visible in column 2.
        std::vector<int> hidden;
        // Leaves out the mark and the flag but not a column that is merely hidden, so DESCRICAO
        // can still be searched in "flag not last".
        QStringList searchColumns;
        // Three visible columns still stretch, four no longer do.
        bool stretch;
    } cases[] = {
        {"multi with flag",
         {"SEL", "Destino", "Descrição", "ATIVO"},
         true,
         "ATIVO",
         {0, 1, 2, 3, -1, -1, -1, -1, -1, -1, 3},
         {3, 4, 5, 6, 7, 8, 9, 10},
         {"Destino", "Descrição"},
         true},
        {"single, no flag",
         {"CODIGO", "DESCRICAO"},
         false,
         "",
         {-1, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1},
         {0, 3, 4, 5, 6, 7, 8, 9, 10},
         {"CODIGO", "DESCRICAO"},
         true},
        {"multi, four shown columns",
         {"SEL", "A", "B", "C"},
         true,
         "",
         {0, 1, 2, 3, -1, -1, -1, -1, -1, -1, -1},
         {4, 5, 6, 7, 8, 9, 10},
         {"A", "B", "C"},
         false},
        // The flag in the middle pushes the last data column out of sight.
        {"flag not last",
         {"SEL", "CODIGO", "ativo", "DESCRICAO"},
         true,
         "ATIVO",
         {0, 1, 2, 3, -1, -1, -1, -1, -1, -1, 2},
         {3, 4, 5, 6, 7, 8, 9, 10},
         {"CODIGO", "DESCRICAO"},
         true},
        // SEL is only a mark in multi-selection mode; elsewhere it is a column like any.
        {"SEL in single mode",
         {"SEL", "CODIGO"},
         false,
         "",
         {-1, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1},
         {0, 3, 4, 5, 6, 7, 8, 9, 10},
         {"SEL", "CODIGO"},
         true},
        // A flag the query does not return: column 10 stays unbound.
        {"flag missing",
         {"SEL", "CODIGO"},
         true,
         "ATIVO",
         {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"CODIGO"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReportGridLayout layout = ReportGridLayout::build(c.fields, c.multiple, c.active);
        EXPECT_EQ(bound(layout), c.fieldOfColumn);
        EXPECT_EQ(hiddenColumns(layout), c.hidden);
        EXPECT_EQ(layout.searchColumns, c.searchColumns);
        EXPECT_EQ(layout.stretch, c.stretch);
        EXPECT_TRUE(layout.headers[0].isEmpty()); // no caption over the marks
        // Column 1 shows the first data field: field 1 behind the mark, or field 0 when there is
        // no mark.
        EXPECT_EQ(layout.headers[1], c.fields.at(c.multiple ? 1 : 0));
    }
}

// The grid has 11 columns. Multiple selection can fill them all, so 11 fields fit and 12 throw;
// single selection leaves column 0 without a field, so 10 fit and 11 throw. No field here is
// called SEL: the mode alone sets the limit.
TEST(ReportGridLayout, RefusesOnlyMoreFieldsThanColumns)
{
    QStringList fields;
    for (int i = 0; i < 12; ++i)
        fields.append(QStringLiteral("F%1").arg(i));
    EXPECT_THROW(ReportGridLayout::build(fields, true, {}), std::length_error);
    EXPECT_NO_THROW(ReportGridLayout::build(fields.mid(0, 11), true, {}));
    EXPECT_THROW(ReportGridLayout::build(fields.mid(0, 11), false, {}), std::length_error);
    EXPECT_NO_THROW(ReportGridLayout::build(fields.mid(0, 10), false, {}));
}

// The fullest layouts. The flag comes last and lands in column 10 by its position alone, as field
// 10 with the mark or field 9 without it, so the extra binding to column 10 changes nothing and C9
// is in column 9 both ways.
TEST(ReportGridLayout, NineDataColumnsAndTheFlagFillTheGrid)
{
    QStringList data;
    for (int i = 1; i <= 9; ++i)
        data.append(QStringLiteral("C%1").arg(i));
    struct Case
    {
        const char *name;
        QStringList fields;
        bool multiple;
        std::vector<int> fieldOfColumn;
        std::vector<int> hidden;
    } cases[] = {
        {"multi",
         QStringList{"SEL"} + data + QStringList{"ATIVO"},
         true,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {10}},
        {"single", data + QStringList{"ATIVO"}, false, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReportGridLayout layout = ReportGridLayout::build(c.fields, c.multiple, "ATIVO");
        EXPECT_EQ(bound(layout), c.fieldOfColumn);
        EXPECT_EQ(hiddenColumns(layout), c.hidden);
        EXPECT_EQ(layout.searchColumns, data);
        EXPECT_EQ(layout.headers[9], QStringLiteral("C9"));
    }
}

// The SQL is searched as plain text, in either case: d.ativo counts, and so does the 'INATIVO'
// inside a string literal. A name that is passed in comes back as it is, even if the SQL never
// mentions ATIVO.
TEST(DetectActiveField, AnyMentionOfAtivoTurnsTheFilterOn)
{
    struct Case
    {
        const char *sql;
        const char *given;
        const char *expected;
    } cases[] = {
        {"select 0 SEL, d.sigla, d.ativo from korva_pec.destino_abate d", "", "ATIVO"},
        {"select 0 SEL, c.codigo from camara c where c.situacao <> 'INATIVO'", "", "ATIVO"},
        {"select 0 SEL, i.id_idade from korva_pec.idade i", "", ""},
        {"select 0 SEL, x, flag from t", "FLAG", "FLAG"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(detectActiveField(QString::fromUtf8(c.sql), QString::fromUtf8(c.given)),
                  QString::fromUtf8(c.expected))
            << c.sql;
    }
}

// ---------------------------------------------------------------------------------

class Marks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Column 0 holds the mark and column 1 the code that is collected. SIF occurs twice to
        // show that marks belong to rows, not codes, and that duplicates stay in the result.
        rows.assign({"SEL", "CODIGO", "DESCRICAO"}, {{0, "SIF", "Federal"},
                                                     {0, "UE", QVariant()},
                                                     {0, "SIF", "Outra"},
                                                     {0, "CHN", "China"}});
    }
    // Starts from an empty list on each call, so a result shows the present marks and nothing from
    // an earlier call.
    QStringList collect(int current = -1, bool multiple = true)
    {
        QStringList list;
        collectSelection(rows, multiple, 0, current, list);
        return list;
    }
    RowSet rows;
};

// Marks by row: setting row 0 and selecting 1 and 2 gives 1,1,1,0; inverting 0 and 3 gives
// 0,1,1,1; clearing 0 to 2 leaves 0,0,0,1. Rows not listed keep their mark, and codes come out in
// row order.
TEST_F(Marks, ActionsTouchOnlyTheListedRows)
{
    rows.setValue(0, 0, 1);
    applyMarks(rows, 0, {1, 2}, MarkAction::SelectAll);
    EXPECT_EQ(collect(), QStringList({"SIF", "UE", "SIF"}));
    applyMarks(rows, 0, {0, 3}, MarkAction::Invert);
    EXPECT_EQ(collect(), QStringList({"UE", "SIF", "CHN"}));
    applyMarks(rows, 0, {0, 1, 2}, MarkAction::ClearAll);
    EXPECT_EQ(collect(), QStringList({"CHN"}));
}

TEST_F(Marks, ResultRules)
{
    EXPECT_TRUE(collect().isEmpty()); // several rows, none marked: an empty list
    // Single selection takes the first column of the current row, which in these rows is the mark:
    // row 1 gives "0", not "UE". A current row of -1 means none and gives an empty list.
    EXPECT_EQ(collect(1, false), QStringList({"0"}));
    EXPECT_TRUE(collect(-1, false).isEmpty());

    RowSet one;
    one.assign({"SEL", "CODIGO"}, {{0, "UE"}});
    QStringList list;
    collectSelection(one, true, 0, -1, list); // the only row counts, marked or not
    EXPECT_EQ(list, QStringList({"UE"}));
}

// Both rows are marked but there is no code column to read. The list starts with an entry so that
// clearing it before the exception would show.
TEST_F(Marks, AMissingFieldKeepsWhatWasCollected)
{
    RowSet narrow;
    narrow.assign({"SEL"}, {{1}, {1}});
    QStringList list{"antes"};
    EXPECT_THROW(collectSelection(narrow, true, 0, -1, list), db::DatabaseError);
    EXPECT_EQ(list, QStringList({"antes"}));
}

TEST(RowSetText, ValuesAsTheGridShowsThem)
{
    // QString compares null and empty as equal, so this asks for no text, not for a null string.
    EXPECT_EQ(RowSet::textOf(QVariant()), QString());
    EXPECT_EQ(RowSet::textOf(QVariant(5.0)), QStringLiteral("5"));
    EXPECT_EQ(RowSet::textOf(QVariant(qint64(12))), QStringLiteral("12"));
    EXPECT_EQ(RowSet::textOf(QVariant(QDate(2024, 3, 7))), QStringLiteral("07/03/2024"));
    // A time of exactly midnight is left off, so such a value reads like a plain date.
    EXPECT_EQ(RowSet::textOf(QVariant(QDateTime(QDate(2024, 3, 7), QTime(0, 0)))),
              QStringLiteral("07/03/2024"));
    EXPECT_EQ(RowSet::textOf(QVariant(QDateTime(QDate(2024, 3, 7), QTime(8, 5, 1)))),
              QStringLiteral("07/03/2024 08:05:01"));
}

// The decimal sign follows the default locale, but thousands are not grouped: -1234567.25 gives
// "-1234567,25" in Brazil, not "-1.234.567,25". The fractions are exact in binary, so rounding
// plays no part.
TEST(RowSetText, NumbersComeBackWithoutGroupSeparators)
{
    struct Case
    {
        QLocale locale;
        double value;
        const char *text;
    } cases[] = {
        {QLocale(QLocale::Portuguese, QLocale::Brazil), 1234.5, "1234,5"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), -1234567.25, "-1234567,25"},
        {QLocale(QLocale::German, QLocale::Germany), 98765.125, "98765,125"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234.5, "1234.5"},
        {QLocale::c(), 1234.5, "1234.5"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), 1234567.0, "1234567"},
    };
    // A default-constructed QLocale holds the current default. It is restored after the loop,
    // since later tests in the same process would otherwise format with the last case's locale.
    const QLocale before;
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(RowSet::textOf(QVariant(c.value)), QString::fromUtf8(c.text))
            << c.locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

// The current row comes first: white on navy whatever the flag says. Other rows turn red only if
// shown is true and the flag is not exactly the text "1"; an empty flag and "1.0" therefore count
// as inactive. An invalid QColor means no background of its own.
TEST(RowColors, CurrentRowThenInactiveRows)
{
    const QColor navy(10, 36, 106);
    const QColor red(255, 0, 0);
    struct Case
    {
        bool current;
        bool shown;
        const char *flag;
        CellColors expected;
    } cases[] = {
        {true, true, "0", {Qt::white, navy}},       {true, false, "1", {Qt::white, navy}},
        {false, true, "1", {Qt::black, QColor()}},  {false, true, "0", {red, QColor()}},
        {false, true, "", {red, QColor()}},         {false, true, "1.0", {red, QColor()}},
        {false, false, "0", {Qt::black, QColor()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cellColors(c.current, c.shown, QString::fromUtf8(c.flag)), c.expected) << c.flag;
}

} // namespace
