#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace reports {

/// A report R10 to be written as PDF without a window (scheduled daily runs). Unset
/// choices take the window's defaults: the first line offered, today, "Todas", no lists.
struct R10PdfRequest
{
    QString fileName;
    std::optional<double> linha;
    std::optional<QString> data; ///< "dd/mm/yyyy"; an empty text is an empty date
    std::optional<int> situacao;
    QStringList habilitacoes;
    QStringList lotes;
    QStringList camaras;
    QStringList idades;

    /// One "name=value" per line (pdf, line, date, situation, habilitation, lot,
    /// chamber, age; the last four may repeat). Throws std::invalid_argument.
    static R10PdfRequest fromText(const QString &text);
    QString toText() const;
};

/// The environment variable through which a host hands a PDF request to the report
/// entry point; the entry point takes it out of the environment before running it.
inline constexpr const char *kPdfRequestVariable = "R10_PDF_REQUEST";

/// Runs the window's logic on a hidden window: line, date, situation and lists as the
/// request says, the same checks and list writing as "&Visualiza", then the PDF.
/// Returns the pages written; failures throw with the message the window would show.
int runPdfRequest(const R10PdfRequest &request);

} // namespace reports
