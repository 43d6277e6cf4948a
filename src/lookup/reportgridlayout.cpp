#include "lookup/reportgridlayout.h"

#include "lookup/searchcondition.h"

#include <stdexcept>

namespace lookup {

ReportGridLayout ReportGridLayout::build(const QStringList &fieldNames, bool multipleSelection,
                                         const QString &activeFieldName)
{
    ReportGridLayout layout;
    layout.fieldOfColumn.fill(-1);
    layout.hidden.fill(false);

    const int fieldCount = int(fieldNames.size());
    const int offset = multipleSelection ? 0 : 1;
    // Every column takes a field by position, the hidden flag column too: a query that
    // ends with its flag fills the grid exactly (11 fields with the marks, 10 without).
    if (fieldCount + offset > columnCount) {
        throw std::length_error(QStringLiteral("A consulta tem %1 campos; a grade comporta %2")
                                    .arg(fieldCount)
                                    .arg(columnCount - offset)
                                    .toStdString());
    }

    for (int i = 0; i < fieldCount; ++i) {
        const QString upper = upperAscii(fieldNames.at(i));
        if (!activeFieldName.isEmpty() && upper == activeFieldName)
            layout.activeField = i;
        if (multipleSelection && upper == QLatin1String("SEL"))
            layout.selField = i;
        layout.fieldOfColumn[std::size_t(i + offset)] = i;
        layout.headers[std::size_t(i + offset)] = fieldNames.at(i);
    }
    if (!activeFieldName.isEmpty()) {
        // Bound by name, as a data-aware column is: the first field of that name.
        for (int i = fieldCount - 1; i >= 0; --i) {
            if (fieldNames.at(i).compare(activeFieldName, Qt::CaseInsensitive) == 0)
                layout.fieldOfColumn[activeColumn] = i;
        }
        layout.headers[activeColumn] = activeFieldName;
    }

    // The columns beyond the listed fields (less the flag) are hidden, so the flag has
    // to be the query's last column or it pushes a data column out of sight.
    const int shown = fieldCount - (layout.activeField >= 0 ? 1 : 0);
    for (int column = shown + offset; column < activeColumn; ++column)
        layout.hidden[std::size_t(column)] = true;
    layout.hidden[activeColumn] = true;
    if (!multipleSelection)
        layout.hidden[markColumn] = true;
    else
        layout.headers[markColumn].clear();
    layout.stretch = shown <= 3;

    for (int i = 0; i < fieldCount; ++i) {
        if (i != layout.activeField && i != layout.selField)
            layout.searchColumns.append(fieldNames.at(i));
    }
    return layout;
}

QString detectActiveField(const QString &sql, const QString &nomeCampoAtivo)
{
    if (!nomeCampoAtivo.isEmpty())
        return nomeCampoAtivo;
    if (upperAscii(sql).contains(QLatin1String("ATIVO")))
        return QStringLiteral("ATIVO");
    return {};
}

} // namespace lookup
