#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace reports {

/// A memo line that should hold an integer but does not. The message is the
/// platform's conversion message, "'<line>' is not a valid integer value".
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &line);
    QString line() const { return m_line; }

private:
    QString m_line;
};

/// Converts a memo line to a 32-bit integer as the platform does: leading spaces and a
/// sign are accepted, as are the hexadecimal prefixes "$" and "0x"; anything else that
/// is not part of the number, a trailing space included, fails with ConversionError.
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
    /// it is used. Throws ConversionError naming the first bad line.
    static FilterList fromLines(const QStringList &lines, Kind kind);
    /// The non-blank lines of a memo, converted as fromLines() does.
    static QVector<QVariant> lineValues(const QStringList &lines, Kind kind);
};

} // namespace reports
