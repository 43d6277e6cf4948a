#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Connection;
}

namespace reports {

struct R10Selection;
class R10Data;

/// A report R10 to be written as PDF without a window (scheduled daily runs). Unset
/// choices take the window's defaults: the first line offered, today, "Todas", no lists.
struct R10PdfRequest
{
    QString fileName;
    std::optional<double> linha;
    std::optional<QString> data; ///< "dd/mm/yyyy"; an empty text is an empty date
    std::optional<int> situacao; ///< 0 "Conforme", 1 "Não Conforme", 2 "Todas"
    QStringList habilitacoes;
    QStringList lotes;
    QStringList camaras;
    QStringList idades;
    bool comPainel = false; ///< the workbook gets the pH panel's sheet; an archive its PDF
};

/// The batch producer of a selection: the line as the window's lookup offers it (the
/// first one when the request names none), its company's emission-date switch, the
/// date, the situation and the lists as given. Throws with a message for the user when
/// the line is not offered, the date is not a date or a value holds a control character
/// (each value is one line of the window's memos).
R10Selection selectionFromRequest(R10Data &data, const R10PdfRequest &request);

/// Writes the report the request asks for into its PDF file, without any window, and
/// returns the pages written. The file is complete or untouched. Failures throw with
/// the message the window would show (db::DatabaseError for the database's own).
int writeR10Pdf(db::Connection &connection, const R10PdfRequest &request);

} // namespace reports
