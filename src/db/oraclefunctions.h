#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct sqlite3;

namespace db::oracle {

/// Oracle's text form of a number: no exponent, no trailing zeros, no zero before
/// the decimal point (0.5 -> ".5").
QString numberText(double value);
QString numberText(qint64 value);

/// TO_CHAR(number, format) for the numeric format elements 0 9 . , D G and the FM
/// modifier. The unsigned result keeps a blank where the sign goes (5 with '00' is
/// " 05"); a number too wide for the format gives '#' characters. Throws
/// DatabaseError for a format element it does not know.
QString formatNumber(double value, const QString &format);

/// TO_CHAR(date, format) for DD MM YYYY YY HH24 HH HH12 MI SS, punctuation and
/// "quoted text". Throws DatabaseError for an unknown element.
QString formatDate(const QDateTime &value, const QString &format);

/// TO_DATE(text, format) with the same elements; an invalid text gives nullopt.
std::optional<QDateTime> parseDate(const QString &text, const QString &format);

/// SUBSTR with Oracle's positions: 0 counts as 1, negative counts from the end;
/// a length below 1 gives null (nullopt), as does an empty result.
std::optional<QString> substr(const QString &text, qint64 start, std::optional<qint64> length);

/// The storage text of a date-time value: 'YYYY-MM-DD' at midnight, else
/// 'YYYY-MM-DD HH:MM:SS'.
QString storageText(const QDateTime &value);
/// Reads a storage text back ('YYYY-MM-DD', 'YYYY-MM-DD HH:MM:SS', also with T).
std::optional<QDateTime> fromStorageText(const QString &text);

/// Registers the functions the translated SQL calls (ORA_SUBSTR, ORA_CONCAT,
/// ORA_TO_CHAR, ORA_TO_DATE, ORA_TO_NUMBER, ORA_TRIM, ORA_UPPER, ORA_LOWER,
/// R10_SYSDATE) on an open SQLite handle.
void registerFunctions(sqlite3 *handle);
/// The names registerFunctions() registers.
QStringList functionNames();

} // namespace db::oracle
