#pragma once

#include <QByteArray>
#include <QString>

namespace engine::pdf {

/// Appends a number as PDF writes it: at most three decimals, no exponent, no trailing zeros.
void appendNumber(QByteArray &out, double value);
/// Appends an integer.
void appendInt(QByteArray &out, long long value);
/// Appends a 16-bit value as four hexadecimal digits (a glyph of an Identity-H font).
void appendHex4(QByteArray &out, unsigned value);
/// A text string: literal when it is plain ASCII, else UTF-16BE with its byte order mark.
QByteArray textString(const QString &text);

} // namespace engine::pdf
