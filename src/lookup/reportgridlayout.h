#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace lookup {

/// Where the fields of a multi-selection lookup query go in its fixed grid of eleven
/// columns, which of them are shown, and which fields the user may search by.
/// Column 0 is the marking column (the query's SEL in multi-selection mode), columns 1
/// to 9 carry data, column 10 (always hidden) the active flag used for drawing.
struct ReportGridLayout
{
    static constexpr int columnCount = 11;
    static constexpr int markColumn = 0;
    static constexpr int activeColumn = 10;

    /// Field index shown in each grid column, or -1.
    std::array<int, columnCount> fieldOfColumn;
    std::array<bool, columnCount> hidden;
    std::array<QString, columnCount> headers;
    /// Entries of the search-column list, in field order.
    QStringList searchColumns;
    /// Field of the active flag, or -1; field of SEL (multi-selection only), or -1.
    int activeField = -1;
    int selField = -1;
    /// True when so few columns are shown that they should share the grid's width.
    bool stretch = false;

    /// Lays out `fieldNames`. `activeFieldName` is the (upper-case) name of the active
    /// flag column, empty for none. Throws std::length_error when there are more fields
    /// than columns to bind them to (more than 11 with multiple selection, more than 10
    /// without).
    static ReportGridLayout build(const QStringList &fieldNames, bool multipleSelection,
                                  const QString &activeFieldName);
};

/// The active-flag column to use: the one given, or "ATIVO" when none is given and
/// the query mentions ATIVO anywhere (letters a to z upper-cased), or none.
QString detectActiveField(const QString &sql, const QString &nomeCampoAtivo);

} // namespace lookup
