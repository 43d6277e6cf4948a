#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace forms {

/// Control codes the numeric edit lets through besides printable keys.
namespace keycode {
constexpr char16_t CtrlC = 3;
constexpr char16_t Backspace = 8;
constexpr char16_t CtrlV = 22;
constexpr char16_t CtrlX = 24;
} // namespace keycode

/// Text, caret and selection of a single-line edit, as the key filter sees them.
/// The caret sits at selStart; selLength > 0 means text is selected.
struct EditState
{
    QString text;
    int selStart = 0;
    int selLength = 0;

    bool wholeTextSelected() const { return selLength == text.size(); }
    bool operator==(const EditState &) const = default;
};

/// Outcome of filtering one key: the key to hand to the edit (null: insert
/// nothing), the edit state the filter left before that key is applied, and
/// whether the control must beep.
struct KeyOutcome
{
    QChar key;
    EditState state;
    bool beep = false;
};

/// The numeric edit's rules, without a widget: reading text as a number,
/// formatting, the key filter and the range check.
class NumEditLogic
{
public:
    explicit NumEditLogic(int decimals = 2, QChar decimalSeparator = QLocale().decimalPoint().at(0))
        : m_decimals(decimals), m_separator(decimalSeparator)
    {
    }

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals) { m_decimals = decimals; }
    QChar decimalSeparator() const { return m_separator; }
    void setDecimalSeparator(QChar separator) { m_separator = separator; }

    /// Keeps the digits and the first decimal separator, skips everything else;
    /// a leading "-" makes the result negative. Never fails: an empty text is 0.
    double TextToValue(const QString &text) const;

    /// Runs the key filter: ValidateKey, then ToggleSign for "-",
    /// HandleDecimalSeparator for the separator and LimitDecimals for what is left.
    KeyOutcome KeyPress(QChar key, const EditState &state) const;

    /// Both bounds 0 accept everything; otherwise both bounds are inclusive.
    static bool CheckRange(double value, double minValue, double maxValue);

    /// The value with `decimals` places and no thousands separators.
    static QString FormatFixed(double value, int decimals, const QLocale &locale = QLocale());
    /// The value with `decimals` places and the locale's thousands separators.
    static QString FormatNumber(double value, int decimals, const QLocale &locale = QLocale());

private:
    void ValidateKey(KeyOutcome &k) const;
    void ToggleSign(KeyOutcome &k) const;
    void HandleDecimalSeparator(KeyOutcome &k) const;
    void LimitDecimals(KeyOutcome &k) const;

    int m_decimals;
    QChar m_separator;
};

} // namespace forms
