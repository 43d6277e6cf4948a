/*
 * Checks three decisions of the preview from tables of input and expected result, without building
 * a window: the zoom a text asks for, the page number a typed value gives, and what a key press
 * does to the page and the scroll position. Each test walks its own table and attaches the row's
 * text, value or name to a failure, so the broken row can be told from the output.
 */
#include "forms/previewlogic.h"

#include "formstest.h"

#include <gtest/gtest.h>
#include <limits>

using namespace forms;

namespace {

TEST(PreviewLogicTest, ZoomItemsAndWhatTheyAskFor)
{
    using Z = ZoomChoice;
    // The accepted texts must stand in the order of zoomItems(), because the expected list is
    // built from this table. Matching is exact: a different letter case, an unlisted percentage or
    // an empty text gives nullopt.
    const std::vector<std::pair<QString, std::optional<Z>>> cases = {
        {"Largura da Página", Z{Z::PageWidth, 100}},
        {"Página Inteira", Z{Z::WholePage, 100}},
        {"Tamanho Normal", Z{Z::Percentage, 100}},
        {"10%", Z{Z::Percentage, 10}},
        {"25%", Z{Z::Percentage, 25}},
        {"50%", Z{Z::Percentage, 50}},
        {"75%", Z{Z::Percentage, 75}},
        {"100%", Z{Z::Percentage, 100}},
        {"150%", Z{Z::Percentage, 150}},
        {"200%", std::nullopt},
        {"largura da página", std::nullopt},
        {"", std::nullopt},
    };
    QStringList expectedItems;
    for (const auto &[text, choice] : cases) {
        EXPECT_EQ(zoomChoice(text), choice) << text.toStdString();
        if (choice)
            expectedItems << text;
    }
    EXPECT_EQ(zoomItems(), expectedItems);
}

TEST(PreviewLogicTest, PageNumberFromTheFieldsValue)
{
    struct Case
    {
        double value;
        QLocale locale;
        int page;
        const char *error;
    };
    // A row with an error text expects a throw, and its page is not looked at. 2147483647 is the
    // largest 32-bit int, so 3000000000 is refused although it is whole. The message writes the
    // value with the locale's decimal sign but without digit grouping.
    const Case cases[] = {
        {3, formstest::brazil(), 3, nullptr},
        {0, formstest::brazil(), 0, nullptr},
        {-4, formstest::brazil(), -4, nullptr},
        {2147483647, formstest::brazil(), 2147483647, nullptr},
        {1.5, formstest::brazil(), 0, "'1,5' não é um número inteiro válido"},
        {1.5, formstest::plainC(), 0, "'1.5' não é um número inteiro válido"},
        {3000000000.0, formstest::brazil(), 0, "'3000000000' não é um número inteiro válido"},
        {1e20, formstest::brazil(), 0, "'1E20' não é um número inteiro válido"},
        {std::numeric_limits<double>::infinity(), formstest::brazil(), 0,
         "'INF' não é um número inteiro válido"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        if (!c.error) {
            EXPECT_EQ(pageFromValue(c.value, c.locale), c.page);
            continue;
        }
        try {
            pageFromValue(c.value, c.locale);
            ADD_FAILURE() << "converted";
        } catch (const common::NotAnInteger &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(PreviewLogicTest, KeysOfThePageField)
{
    using A = ScrollAction;
    // The lowest position is content height less view height, 1500 - 600 = 900. The last number is
    // the arrow step: Up goes from 300 to 280, Left from 40 to 20.
    const ScrollBox middle{300, 1500, 600, 40, 20}; // bottom is 900
    const ScrollBox top{0, 1500, 600, 0, 20};
    const ScrollBox bottom{900, 1500, 600, 0, 20};
    const ScrollBox shortPage{0, 400, 600, 0, 20}; // whole page in view
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        ScrollBox box;
        A action;
    };
    // Inside the page PgUp and PgDn move by 200, from 300 to 100 or 500. They turn the page only
    // at its edge, landing at the bottom of the prior page or the top of the next. Ctrl alone
    // selects the first or last page, while Ctrl+Shift+Home scrolls like a plain Home. An
    // unhandled key gives the default action.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, none, middle, {A::GotoTyped, A::Keep, 0, false}},
        {"keypad Enter",
         Qt::Key_Enter,
         Qt::KeypadModifier,
         middle,
         {A::GotoTyped, A::Keep, 0, false}},
        {"PgUp inside", Qt::Key_PageUp, none, middle, {A::None, A::SetVertical, 100, false}},
        {"PgUp at top", Qt::Key_PageUp, none, top, {A::Prior, A::ToBottom, 0, true}},
        {"PgDn inside", Qt::Key_PageDown, none, middle, {A::None, A::SetVertical, 500, false}},
        {"PgDn at bottom", Qt::Key_PageDown, none, bottom, {A::Next, A::ToTop, 0, true}},
        {"PgDn on a page that fits",
         Qt::Key_PageDown,
         none,
         shortPage,
         {A::Next, A::ToTop, 0, true}},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, middle, {A::First, A::Keep, 0, false}},
        {"Ctrl+Shift+Home",
         Qt::Key_Home,
         Qt::ControlModifier | Qt::ShiftModifier,
         middle,
         {A::None, A::ToTop, 0, false}},
        {"Home", Qt::Key_Home, none, middle, {A::None, A::ToTop, 0, false}},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, middle, {A::Last, A::Keep, 0, false}},
        {"End", Qt::Key_End, none, middle, {A::None, A::ToBottom, 0, false}},
        {"Up", Qt::Key_Up, none, middle, {A::None, A::SetVertical, 280, false}},
        {"Down", Qt::Key_Down, none, middle, {A::None, A::SetVertical, 320, false}},
        {"Left", Qt::Key_Left, none, middle, {A::None, A::SetHorizontal, 20, false}},
        {"Right", Qt::Key_Right, none, middle, {A::None, A::SetHorizontal, 60, false}},
        {"a digit", Qt::Key_5, none, middle, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scrollKeyAction(c.key, c.mods, c.box), c.action) << c.name;
}

} // namespace
