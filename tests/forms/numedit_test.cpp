/*
 * Checks a numeric line edit at two levels: first the static and value-type logic that reads,
 * range-checks and formats numbers, then the real control driven by simulated keys, clicks and
 * focus changes. The control tests put a text, caret and selection into a small window, send
 * input, and compare the resulting text, focus and signal counts. Texts use a compact notation in
 * which a bar marks the caret and brackets mark a selection. A locale scope is opened ahead of the
 * control in these tests, because the expected separators depend on it. The last tests compare the
 * unfocused control's pixels with those of an ordinary line edit.
 */
#include "forms/numedit.h"

#include "formstest.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using forms::NumEditLogic;
using forms::TNumEdit;

namespace {

// ---- reading text as a number -------------------------------------------------

struct ValueCase
{
    char separator;
    const char *text;
    double value;
};

// Only digits, the first separator and a leading minus count; other characters are skipped. So
// "1,2,3" reads as 1.23 when the comma is the separator, but as 123 when it is the full stop,
// since the commas are then dropped.
TEST(NumEditLogicTest, TextToValueKeepsDigitsAndFirstSeparator)
{
    const ValueCase cases[] = {
        {',', "", 0},
        {',', "12a3", 123},
        {',', "-1.234,5", -1234.5},
        {'.', "-1,234.5", -1234.5},
        {',', "1-2", 12},
        {',', " -5", 5}, // the minus must be the first character
        {',', "-", 0},
        {',', "-0,00", 0},
        {',', "1,2,3", 1.23},
        {'.', "1,2,3", 123},
        {',', "7,", 7},
        {',', ",5", 0.5},
        {'.', "-.25", -0.25},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' with " << c.separator);
        const NumEditLogic logic(2, QChar(c.separator));
        const double v = logic.TextToValue(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(v, c.value);
        // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked separately.
        // Inputs such as "-" and "-0,00" must give a plain zero.
        EXPECT_FALSE(std::signbit(v) && v == 0) << "negative zero";
    }
}

// Bounds of 0 and 0 together mean no limit, which is why 1e9 passes. A single zero is still a real
// bound: 1 is refused in [-5, 0].
TEST(NumEditLogicTest, RangeBoundsAreInclusiveAndZeroZeroAcceptsAll)
{
    struct Case
    {
        double value, min, max;
        bool ok;
    };
    const Case cases[] = {
        {1e9, 0, 0, true}, {-1e9, 0, 0, true},   {11, 1, 10, false}, {10, 1, 10, true},
        {1, 1, 10, true},  {0.99, 1, 10, false}, {-3, -5, 0, true},  {1, -5, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumEditLogic::CheckRange(c.value, c.min, c.max), c.ok)
            << c.value << " in [" << c.min << ", " << c.max << "]";
}

TEST(NumEditLogicTest, FormatsWithTheLocalesSeparators)
{
    struct Case
    {
        QLocale locale;
        double value;
        int decimals;
        const char *fixed;
        const char *number;
    };
    // The fixed form has no grouping and the number form groups thousands; both round to the given
    // decimals, so 1234567.891 with 2 becomes "1234567,89" and "1.234.567,89". Negative zero must
    // come out without a sign.
    const Case cases[] = {
        {formstest::brazil(), 1234, 0, "1234", "1.234"},
        {formstest::brazil(), 1234567.891, 2, "1234567,89", "1.234.567,89"},
        {formstest::brazil(), -1234.5, 3, "-1234,500", "-1.234,500"},
        {formstest::brazil(), -0.0, 2, "0,00", "0,00"},
        {formstest::plainC(), 1234, 0, "1234", "1,234"},
        {formstest::plainC(), 1234567.891, 2, "1234567.89", "1,234,567.89"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 999, 1, "999.0", "999.0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NumEditLogic::FormatFixed(c.value, c.decimals, c.locale),
                  QString::fromUtf8(c.fixed));
        EXPECT_EQ(NumEditLogic::FormatNumber(c.value, c.decimals, c.locale),
                  QString::fromUtf8(c.number));
    }
}

// ---- typing into a real control ----------------------------------------------

/// A window with the numeric edit and a plain edit after it in tab order.
class NumEditWindow
{
public:
    // The layout hands both edits to the window as children, so the window deletes them and the
    // raw pointers stay valid as long as this object lives. The numeric edit is added first so
    // that Tab goes from it to the plain one.
    NumEditWindow()
    {
        auto *layout = new QHBoxLayout(&window);
        edit = new TNumEdit;
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setMinimumWidth(160);
    }
    /// Focuses the edit, then puts `text` in it with the caret (and selection)
    /// given: "|" marks the caret, "[...]" a selection.
    void prepare(const QString &marked)
    {
        // Focus comes first because entering the edit rewrites its text and selects it, which
        // would undo the text and caret set below.
        edit->setFocus(Qt::OtherFocusReason);
        QString text = marked;
        const int open = int(text.indexOf(u'['));
        if (open >= 0) {
            const int close = int(text.indexOf(u']'));
            // The closing bracket is removed first so that the index of the opening one stays
            // valid. For "[0,00]" the brackets are at 0 and 5, which leaves a selection of 5 - 0 -
            // 1 = 4 characters from position 0.
            text.remove(close, 1);
            text.remove(open, 1);
            edit->setText(text);
            edit->setSelection(open, close - open - 1);
            return;
        }
        const int caret = int(text.indexOf(u'|'));
        text.remove(u'|');
        edit->setText(text);
        // Without a bar in the notation the caret goes to the end of the text.
        edit->setCursorPosition(caret < 0 ? int(text.size()) : caret);
    }
    /// The edit's text with "|" at the caret (no selection expected).
    QString marked() const
    {
        QString text = edit->text();
        // A selection is written with the same brackets prepare() reads. The closing one is
        // inserted first, because inserting the opening one would shift its position.
        if (edit->hasSelectedText())
            return text.insert(edit->selectionStart() + edit->selectedText().size(), u']')
                .insert(edit->selectionStart(), u'[');
        return text.insert(edit->cursorPosition(), u'|');
    }

    QWidget window;
    TNumEdit *edit;
    QLineEdit *other;
};

/// Types `keys`: plain characters, plus "\b" for Backspace, "^X" for Ctrl+X.
void type(QWidget *w, const QString &keys)
{
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == u'\b') {
            QTest::keyClick(w, Qt::Key_Backspace);
        } else if (c == u'^' && i + 1 < keys.size()) {
            // The letter after "^" must be an upper-case A to Z, since the key code is computed as
            // an offset from Key_A: "^V" becomes Ctrl+V. A "^" at the very end of the string is
            // typed as an ordinary character.
            const QChar letter = keys.at(++i);
            QTest::keyClick(w, Qt::Key(Qt::Key_A + (letter.unicode() - u'A')), Qt::ControlModifier);
        } else {
            // The character is narrowed to char, so key strings should stay within ASCII.
            QTest::keyClick(w, char(c.unicode()));
        }
    }
}

struct KeyCase
{
    const char *name;
    int decimals;
    const char *before; ///< "|" caret, "[...]" selection; comma is the separator
    const char *keys;
    const char *after; ///< same notation
    // Total over the whole key string, one for each refused key: "a " typed after "1" gives 2.
    int beeps;
};

// Written with the comma as separator; the C-locale run swaps "," and ".".
const KeyCase kKeyCases[] = {
    {"digits go in", 2, "|", "12", "12|", 0},
    {"letters beep", 2, "1|", "a ", "1|", 2},
    {"comma is the separator", 2, "1|", ",", "1,|", 0},
    {"full stop is the separator", 2, "1|", ".", "1,|", 0},
    {"no separator without decimals", 0, "12|", ",.", "12|", 2},
    {"nothing in front of the minus", 2, "|-5", "7", "|-5", 1},
    {"minus removes the minus", 0, "|-5", "-", "|5", 0},
    {"minus adds a minus, caret on the same digit", 0, "1|23", "-", "-1|23", 0},
    {"minus on zero changes nothing", 2, "0,00|", "-", "0,00|", 0},
    {"minus replaces a whole selection", 2, "[0,00]", "-", "-|", 0},
    {"typing after a selected minus", 0, "[-5]", "7", "7|", 0},
    {"caret at the end with full decimals beeps", 2, "1,25|", "7", "1,25|", 1},
    {"caret after the comma takes the freed place", 2, "1,|25", "7", "1,7|2", 0},
    {"second separator moves the caret after the first", 2, "|12,5", ",", "12,|5", 0},
    {"separator cuts what would exceed the decimals", 2, "12|345", ",", "12,|34", 0},
    {"backspace after the comma keeps the digits", 2, "1,|25", "\b", "1|25", 0},
    {"backspace at the end with full decimals", 2, "1,25|", "\b", "1,2|", 0},
    {"refused control keys beep", 2, "12|", "^A", "12|", 1},
};

// The parameter pairs the locale choice, true for the comma, with an index into kKeyCases.
class NumEditKeyTest : public ::testing::TestWithParam<std::tuple<bool, int>>
{
};

// Turns a row written for the comma into its full-stop form, so "1,|25" becomes "1.|25". Each
// character is visited once, so an exchanged one is not swapped back. Applied to the keys as well,
// it makes the row that types a full stop in the comma locale type a comma in the C locale.
QString swapSeparators(const char *text, bool comma)
{
    QString s = QString::fromUtf8(text);
    if (comma)
        return s;
    for (QChar &c : s) {
        if (c == u',')
            c = u'.';
        else if (c == u'.')
            c = u',';
    }
    return s;
}

TEST_P(NumEditKeyTest, FiltersKeysLikeANumberField)
{
    const auto [comma, index] = GetParam();
    const KeyCase &c = kKeyCases[index];
    SCOPED_TRACE(testing::Message() << c.name << (comma ? " (pt_BR)" : " (C)"));
    // Declared before the window so that it is destroyed after it, keeping the locale in force for
    // the control's whole life.
    formstest::LocaleScope locale(comma ? formstest::brazil() : formstest::plainC());
    NumEditWindow w;
    ASSERT_TRUE(formstest::showActive(w.window));
    w.edit->SetDecimals(c.decimals);
    w.prepare(swapSeparators(c.before, comma));
    // The spy is created after prepare(), so it counts only the beeps caused by the typed keys.
    QSignalSpy beeps(w.edit, &TNumEdit::beeped);
    type(w.edit, swapSeparators(c.keys, comma));
    EXPECT_EQ(w.marked(), swapSeparators(c.after, comma));
    EXPECT_EQ(beeps.count(), c.beeps);
}

// Every row runs once per locale. The upper bound comes from the array's size, so a new row is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(BothSeparators, NumEditKeyTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Range(0, int(std::size(kKeyCases)))));

// The handler receives the key by reference, ahead of the control's own filter. Of "1x5", the x is
// replaced by 9 and accepted although a letter would be refused, and the 5 is dropped because the
// key is set to a null character, which leaves "19".
TEST(NumEditTest, KeyPressHandlerCanChangeOrClearTheKey)
{
    formstest::LocaleScope locale(formstest::brazil());
    NumEditWindow w;
    ASSERT_TRUE(formstest::showActive(w.window));
    QObject::connect(w.edit, &TNumEdit::OnKeyPress, w.edit, [](QChar &key) {
        if (key == u'x')
            key = u'9';
        else if (key == u'5')
            key = QChar();
    });
    w.prepare("|");
    type(w.edit, "1x5");
    EXPECT_EQ(w.edit->text(), "19");
}

TEST(NumEditTest, PasteIsNotFilteredButReadsAsANumber)
{
    formstest::LocaleScope locale(formstest::brazil());
    NumEditWindow w;
    ASSERT_TRUE(formstest::showActive(w.window));
    w.prepare("|");
    // Reading this text keeps 1 and 2, takes the first comma as the separator, then appends 5 and
    // 9, while the second comma is dropped: 12.59.
    QApplication::clipboard()->setText("R$ -12a,5,9");
    type(w.edit, "^V");
    EXPECT_EQ(w.edit->text(), "R$ -12a,5,9");
    EXPECT_DOUBLE_EQ(w.edit->Value(), 12.59); // first character is not "-"
}

// How many digits fit in 34 pixels depends on the font, so the test checks relations rather than a
// fixed count: some digits are accepted but not all nine, each refused one beeps, and what remains
// is the beginning of the typed string.
TEST(NumEditTest, TextThatWouldNotFitIsRefused)
{
    formstest::LocaleScope locale(formstest::plainC());
    QWidget window;
    auto *edit = new TNumEdit(&window);
    edit->SetDecimals(0);
    edit->setFixedWidth(34);
    ASSERT_TRUE(formstest::showActive(window));
    edit->setFocus();
    edit->setText("");
    QSignalSpy beeps(edit, &TNumEdit::beeped);
    type(edit, "123456789");
    EXPECT_GT(edit->text().size(), 0);
    EXPECT_LT(edit->text().size(), 9);
    EXPECT_EQ(beeps.count(), 9 - edit->text().size());
    EXPECT_TRUE(QString("123456789").startsWith(edit->text()));
}

// ---- entering and leaving -----------------------------------------------------

TEST(NumEditTest, EnteringRewritesTheTextPlainAndSelectsIt)
{
    // The text is set while the other edit has the focus, so the rewriting is left to the
    // Shift+Tab that enters the control. "1.234,5x" reads as 1234.5, since the full stop and the x
    // are skipped, and is written back ungrouped with two decimals.
    formstest::LocaleScope locale(formstest::brazil());
    NumEditWindow w;
    ASSERT_TRUE(formstest::showActive(w.window));
    w.other->setFocus();
    w.edit->setText("1.234,5x");
    QSignalSpy entered(w.edit, &TNumEdit::OnEnter);
    QTest::keyClick(w.other, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.marked(), "[1234,50]");
    EXPECT_EQ(entered.count(), 1);
}

struct RangeCase
{
    const char *name;
    double min, max;
    const char *text;
    // Whether the row connects a slot to OnOutOfRange. With one, a refused exit calls it instead
    // of beeping.
    bool handler;
    bool leaves;
    int outOfRange, beeps;
};

// Tab is the attempt to leave. In range, the focus moves on and OnExit fires once; out of range,
// the edit keeps the focus, OnExit stays silent and the whole text is selected for retyping.
// Values equal to a bound may leave.
TEST(NumEditTest, LeavingChecksTheRange)
{
    const RangeCase cases[] = {
        {"no bounds", 0, 0, "99999", false, true, 0, 0},
        {"above, no handler", 1, 10, "11", false, false, 0, 1},
        {"above, handler", 1, 10, "11", true, false, 1, 0},
        {"below", 1, 10, "0,5", true, false, 1, 0},
        {"upper bound", 1, 10, "10", true, true, 0, 0},
        {"lower bound", 1, 10, "1", true, true, 0, 0},
    };
    formstest::LocaleScope locale(formstest::brazil());
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        NumEditWindow w;
        ASSERT_TRUE(formstest::showActive(w.window));
        w.edit->SetMinValue(c.min);
        w.edit->SetMaxValue(c.max);
        w.prepare(QString::fromUtf8(c.text));
        // The spies start after prepare(), whose setFocus() would otherwise count as an entry.
        QSignalSpy exits(w.edit, &TNumEdit::OnExit);
        QSignalSpy beeps(w.edit, &TNumEdit::beeped);
        int calls = 0;
        if (c.handler)
            QObject::connect(w.edit, &TNumEdit::OnOutOfRange, w.edit, [&](TNumEdit *sender) {
                EXPECT_EQ(sender, w.edit);
                ++calls;
            });
        QSignalSpy enters(w.edit, &TNumEdit::OnEnter);
        QTest::keyClick(w.edit, Qt::Key_Tab);
        EXPECT_EQ(w.other->hasFocus(), c.leaves);
        EXPECT_EQ(w.edit->hasFocus(), !c.leaves);
        EXPECT_EQ(exits.count(), c.leaves ? 1 : 0);
        EXPECT_EQ(calls, c.outOfRange);
        EXPECT_EQ(beeps.count(), c.beeps);
        EXPECT_EQ(enters.count(), 0) << "staying is not entering again";
        if (!c.leaves) {
            EXPECT_EQ(w.edit->selectedText(), w.edit->text());
        }
    }
}

TEST(NumEditTest, WindowSwitchIsNotLeaving)
{
    formstest::LocaleScope locale(formstest::brazil());
    NumEditWindow w;
    ASSERT_TRUE(formstest::showActive(w.window));
    // The text 50 lies outside 1 to 10, so if deactivating the window were treated as leaving, the
    // range check would show up as a beep.
    w.edit->SetMinValue(1);
    w.edit->SetMaxValue(10);
    w.prepare("50");
    QSignalSpy exits(w.edit, &TNumEdit::OnExit);
    QSignalSpy enters(w.edit, &TNumEdit::OnEnter);
    QSignalSpy beeps(w.edit, &TNumEdit::beeped);
    QWidget otherWindow;
    ASSERT_TRUE(formstest::showActive(otherWindow));
    ASSERT_TRUE(formstest::showActive(w.window));
    EXPECT_TRUE(w.edit->hasFocus());
    // Counts cannot be negative, so a sum of zero means that none of the three signals fired.
    EXPECT_EQ(exits.count() + enters.count() + beeps.count(), 0);
    EXPECT_EQ(w.edit->text(), "50");
}

TEST(NumEditTest, ClickThatFocusesSelectsAllAndTheNextClickPlacesTheCaret)
{
    formstest::LocaleScope locale(formstest::brazil());
    NumEditWindow w;
    ASSERT_TRUE(formstest::showActive(w.window));
    w.edit->SetValue(1234.5);
    // SetValue() leaves the focus alone, but the other edit must have it so that the first click
    // below is the one that brings the focus in and selects everything.
    w.other->setFocus();
    const QPoint middle = w.edit->rect().center();
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), "1234,50");
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(w.edit->hasSelectedText());
}

// ---- properties ---------------------------------------------------------------

TEST(NumEditTest, PropertiesRewriteTheText)
{
    formstest::LocaleScope locale(formstest::brazil());
    TNumEdit edit;
    EXPECT_EQ(edit.Alignment(), Qt::AlignRight);
    EXPECT_EQ(edit.Decimals(), 2);
    EXPECT_TRUE(edit.ShowSeparator());
    EXPECT_EQ(edit.MinValue(), 0);
    EXPECT_EQ(edit.MaxValue(), 0);
    EXPECT_EQ(edit.Value(), 0);

    // The text is rounded at each change and digits once lost do not return: -1234.567 is written
    // as -1234,57, becomes -1235 with no decimals, and going to three decimals gives -1235,000
    // rather than the original fraction.
    edit.SetValue(-1234.567);
    EXPECT_EQ(edit.text(), "-1234,57");
    edit.SetDecimals(0);
    EXPECT_EQ(edit.text(), "-1235");
    edit.SetDecimals(3);
    EXPECT_EQ(edit.text(), "-1235,000");
    // By the ordinary reading rule "NumEdit1" would give 1, from its only digit. A text equal to
    // the object name is treated as zero instead.
    edit.setObjectName("NumEdit1");
    edit.setText("NumEdit1");
    EXPECT_EQ(edit.Value(), 0) << "the control's own name reads as zero";
    edit.SetAlignment(Qt::AlignHCenter);
    // The mask drops vertical flags that the underlying line edit may carry.
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// ---- painting -----------------------------------------------------------------

struct PaintCase
{
    bool separator;
    int decimals;
    double value;
    const char *shown;
};

// Without the focus, the control shows its value grouped when the separator option is on and
// ungrouped when it is off. DisplayText() gives that string without any window being shown.
TEST(NumEditTest, DisplayTextWhileNotFocused)
{
    const PaintCase cases[] = {
        {true, 0, 1234, "1.234"},
        {false, 0, 1234, "1234"},
        {true, 2, -1234567.5, "-1.234.567,50"},
        {true, 2, 999, "999,00"},
    };
    formstest::LocaleScope locale(formstest::brazil());
    for (const PaintCase &c : cases) {
        TNumEdit edit;
        edit.SetShowSeparator(c.separator);
        edit.SetDecimals(c.decimals);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.DisplayText(), QString::fromUtf8(c.shown));
    }
}

// Where the dark text pixels are (frame and background are light).
std::string inkBox(const QImage &image)
{
    // Starts as a null rectangle and grows by uniting each pixel darker than grey level 200. The
    // outer 3 pixels are skipped to leave out the frame. An image without such pixels yields "0,0
    // 0x0". The result is used only in the failure message.
    QRect box;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return QString("%1,%2 %3x%4")
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height())
        .toStdString();
}

// Converting to one format lets two grabbed images be compared by their pixels alone.
QImage render(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Unfocused, the control looks exactly like a line edit holding the formatted
// text: same frame, same place, same colour (grey when disabled).
TEST(NumEditTest, PaintsTheFormattedNumberWhereALineEditWouldShowIt)
{
    formstest::LocaleScope locale(formstest::brazil());
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    for (Qt::Alignment alignment : alignments) {
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "alignment " << int(alignment) << " enabled " << enabled);
            QWidget window;
            auto *layout = new QHBoxLayout(&window);
            auto *edit = new TNumEdit;
            auto *reference = new QLineEdit;
            // The cast is needed because the elements of a braced list in a range-for must share
            // one type. Both edits get the same size and state, so a pixel difference can come
            // only from the text and how it is painted.
            for (QLineEdit *e : {static_cast<QLineEdit *>(edit), reference}) {
                e->setFixedSize(120, 26);
                e->setEnabled(enabled);
                layout->addWidget(e);
            }
            edit->SetDecimals(0);
            edit->SetValue(1234567);
            edit->SetAlignment(alignment);
            // Setting the alignment on a plain line edit replaces all its flags, so vertical
            // centring is passed along explicitly.
            reference->setAlignment(alignment | Qt::AlignVCenter);
            reference->setText("1.234.567");
            window.show();
            const QImage painted = render(edit);
            EXPECT_EQ(painted, render(reference))
                << "ink at " << inkBox(painted) << ", line edit's at " << inkBox(render(reference));
            // Guards against a comparison that would pass for any text: the same digits without
            // separators must give a different picture.
            reference->setText("1234567");
            EXPECT_NE(painted, render(reference));
        }
    }
}

} // namespace
