#pragma once

#include "common/failure.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace reports {

/// Converts a memo line to a 32-bit integer as the platform does: leading spaces and a
/// sign are accepted, as are the hexadecimal prefixes "$" and "0x"; anything else that
/// is not part of the number, a trailing space included, fails with common::NotAnInteger.
int strToInt(const QString &line);

/// Removes leading and trailing blanks (every character up to code 32).
QString trimBlanks(const QString &text);

/// The values of one filter list, as the report start writes them: the memo's lines
/// that are not blank, converted, with the 0/1 switch and the text the header prints.
struct FilterList
{
    enum class Kind { Text, Integer };

    QVector<QVariant> values; ///< QString for text lists, int for integer lists
    qint16 filtrar = 0;       ///< 1 when the list has at least one entry
    QString texto;            ///< entries as typed, joined with ", "; "<Todas>" when none

    /// Reads every line first, so a bad line stops the whole list before anything of
    /// it is used. Throws common::NotAnInteger naming the first bad line.
    static FilterList fromLines(const QStringList &lines, Kind kind);
    /// The non-blank lines of a memo, converted as fromLines() does.
    static QVector<QVariant> lineValues(const QStringList &lines, Kind kind);
};

} // namespace reports
