#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace engine {

/// Numbers through a format of up to three ";"-separated sections (positive; negative;
/// zero) of "0" (digit), "#" (optional digit), "." (decimal separator), "," (thousands
/// grouping) and literal text; e.g. "#,0.000;-#,0.000". Separators are @p locale's.
/// An empty format prints up to 15 significant digits.
QString formatNumber(double value, const QString &format, const QLocale &locale);

/// Dates through "d", "dd", "ddd", "dddd", "m", "mm", "mmm", "mmmm", "yy", "yyyy",
/// "h", "hh", "n", "nn", "s", "ss" and quoted literals; e.g. "dd/mm/yyyy".
QString formatDateTime(const QDateTime &value, const QString &format, const QLocale &locale);

/// A field value as printed: null is empty, numbers and dates through the format (an
/// empty format: plain number, "dd/mm/yyyy" date), text as it is.
QString formatValue(const QVariant &value, const QString &format, const QLocale &locale);

} // namespace engine
