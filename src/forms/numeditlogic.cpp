/*
 * Holds the arithmetic and key rules of the numeric edit, free of any widget. KeyPress() passes
 * one KeyOutcome through the steps in a fixed order; each may rewrite the text, move the caret or
 * clear the key, and a cleared key skips the steps after it. The caller applies the resulting
 * state first and then the key that is left.
 */
#include "forms/numeditlogic.h"

#include <cmath>

namespace forms {

namespace {

bool isControlCode(QChar key)
{
    const char16_t c = key.unicode();
    return c == keycode::CtrlC || c == keycode::Backspace || c == keycode::CtrlV ||
           c == keycode::CtrlX;
}

QString formatted(double value, int decimals, QLocale locale, bool groups)
{
    if (value == 0)
        value = 0; // no "-0"
    locale.setNumberOptions(groups ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

double NumEditLogic::TextToValue(const QString &text) const
{
    // The leading zero lets a text without digits convert. With a comma as separator, "-1.234,5"
    // gives "01234.5" and so -1234.5.
    QString digits = QStringLiteral("0");
    bool hasSeparator = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        } else if (c == m_separator && !hasSeparator) {
            digits += u'.';
            hasSeparator = true;
        }
    }
    // The digit string is always well formed; only its size can overflow, which
    // yields infinity rather than an error so painting can never fail.
    double value = digits.toDouble();
    if (std::isnan(value))
        value = 0;
    if (digits != QStringLiteral("0") && text.startsWith(u'-'))
        value = -value;
    return value + 0.0; // "-0,00" reads as plain zero
}

bool NumEditLogic::CheckRange(double value, double minValue, double maxValue)
{
    if (maxValue == 0 && minValue == 0)
        return true;
    // Written as negated comparisons, so a NaN value passes.
    return !(value > maxValue) && !(value < minValue);
}

QString NumEditLogic::FormatFixed(double value, int decimals, const QLocale &locale)
{
    return formatted(value, decimals, locale, false);
}

QString NumEditLogic::FormatNumber(double value, int decimals, const QLocale &locale)
{
    return formatted(value, decimals, locale, true);
}

KeyOutcome NumEditLogic::KeyPress(QChar key, const EditState &state) const
{
    KeyOutcome k{key, state, false};
    if (!k.key.isNull())
        ValidateKey(k);
    if (k.key == u'-')
        ToggleSign(k);
    if (!k.key.isNull() && k.key == m_separator)
        HandleDecimalSeparator(k);
    if (!k.key.isNull())
        LimitDecimals(k);
    return k;
}

void NumEditLogic::ValidateKey(KeyOutcome &k) const
{
    // Comma and point both stand for the separator, whichever the locale uses.
    if (k.key == u',' || k.key == u'.')
        k.key = m_separator;
    const QChar key = k.key;
    const bool known = isControlCode(key) || key == u',' || key == u'-' || key == u'.' ||
                       (key >= u'0' && key <= u'9') || key == m_separator;
    // Nothing may be typed in front of the minus sign.
    const bool notInFrontOfSign = !(TextToValue(k.state.text) < 0) || k.state.selStart != 0 ||
                                  k.state.selLength > 0 || key == u'-';
    const bool separatorAllowed = key != m_separator || m_decimals != 0;
    if (!(known && notInFrontOfSign && separatorAllowed)) {
        k.beep = true;
        k.key = QChar();
    }
}

void NumEditLogic::ToggleSign(KeyOutcome &k) const
{
    EditState &s = k.state;
    // The key survives here, so "-" replaces a fully selected text. An empty text counts as fully
    // selected, which lets a number start with its sign.
    if (s.wholeTextSelected())
        return;
    const int caret = s.selStart;
    const int oldLength = int(s.text.size());
    const double value = TextToValue(s.text);
    if (value > 0)
        s.text.prepend(u'-');
    else if (value < 0)
        s.text.remove(0, 1);
    // The caret stays beside the same digit: "12,5" with caret 2 becomes "-12,5" with caret 3.
    s.selStart = qBound(0, caret + int(s.text.size()) - oldLength, int(s.text.size()));
    s.selLength = 0;
    k.key = QChar();
}

void NumEditLogic::HandleDecimalSeparator(KeyOutcome &k) const
{
    EditState &s = k.state;
    const int at = int(s.text.indexOf(m_separator));
    if (at >= 0 && !s.wholeTextSelected()) {
        s.selStart = at + 1;
        s.selLength = 0;
        k.key = QChar();
        return;
    }
    // Cuts what would exceed the decimals once the separator is in: with 2 places, "12345" and
    // caret 1 leave "123", which becomes "1,23".
    if (!s.wholeTextSelected() && s.selStart + m_decimals < s.text.size()) {
        s.text.truncate(s.selStart + m_decimals);
        s.selLength = 0;
    }
}

void NumEditLogic::LimitDecimals(KeyOutcome &k) const
{
    // Only keys that insert a character compete for a decimal place: Backspace
    // and the clipboard keys must not drop a digit the user did not touch.
    if (isControlCode(k.key))
        return;
    EditState &s = k.state;
    const int at = int(s.text.indexOf(m_separator));
    if (at < 0 || s.selStart <= at || s.selLength > 0 || s.text.size() - at - 1 < m_decimals)
        return;
    // With 2 places full, typing 9 at caret 2 of "1,23" drops the 3 and gives "1,92"; at the end
    // of the text there is nothing to push out, so the key is refused.
    if (s.selStart < s.text.size()) {
        s.text.chop(1);
    } else {
        k.beep = true;
        k.key = QChar();
    }
}

} // namespace forms
