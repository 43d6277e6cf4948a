#pragma once

#include <QByteArray>
#include <QString>
#include <charconv>
#include <cmath>

namespace engine::pdf {

// The appenders write to a QByteArray or, where a page's content is built, to a
// std::string, whose appends are inlined: a page of R10 is about 8,000 of them.

/// Appends an integer.
template <typename Out> void appendInt(Out &out, long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

/// Appends a number as PDF writes it: at most three decimals, no exponent, no trailing zeros.
template <typename Out> void appendNumber(Out &out, double value)
{
    long long thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        out.push_back('-');
        thousandths = -thousandths;
    }
    appendInt(out, thousandths / 1000);
    const int fraction = int(thousandths % 1000);
    if (fraction == 0)
        return;
    const char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                            char('0' + fraction % 10)};
    int length = 4;
    while (digits[length - 1] == '0')
        --length;
    out.append(digits, length);
}

/// Appends a colour's red, green and blue followed by @p op (" rg\n", " RG\n").
template <typename Out>
void appendRgb(Out &out, double red, double green, double blue, const char *op)
{
    appendNumber(out, red);
    out.push_back(' ');
    appendNumber(out, green);
    out.push_back(' ');
    appendNumber(out, blue);
    out.append(op);
}

/// Appends a 16-bit value as four hexadecimal digits (a glyph of an Identity-H font).
template <typename Out> void appendHex4(Out &out, unsigned value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const char digits[4] = {hex[(value >> 12) & 15], hex[(value >> 8) & 15], hex[(value >> 4) & 15],
                            hex[value & 15]};
    out.append(digits, 4);
}

/// A text string: literal when it is plain ASCII, else UTF-16BE with its byte order mark.
QByteArray textString(const QString &text);

} // namespace engine::pdf
