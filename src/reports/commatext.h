#pragma once

#include <QString>
#include <QStringList>

namespace reports {

/// Splits a comma-separated text the way the host platform's string lists read their
/// comma text: commas and blanks (codes 1 to 32) separate items and are dropped, an
/// item that starts with a double quote runs to its closing quote ("" inside stands
/// for one quote), and two commas with nothing between them, or a trailing comma,
/// give an empty item.
QStringList splitCommaText(const QString &text);

} // namespace reports
