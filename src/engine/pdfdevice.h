#pragma once

#include "engine/pdfarchive.h"

#include <QPageLayout>
#include <QString>
#include <algorithm>
#include <optional>

namespace engine {

class Report;

/// File device: writes a report as PDF (fonts embedded as subsets, text selectable).
/// Pages are generated and written one at a time and not kept, so memory does not grow
/// with the length of the report.
///
/// The file is complete or untouched: it is written beside the target and replaces it
/// only after the last page is written and the writer and the disk reported no error.
class PdfDevice
{
public:
    explicit PdfDevice(const QString &fileName);

    QString fileName() const { return m_fileName; }
    /// Pages to write, from 1, inclusive; 0 for either end means open.
    void setPageRange(int from, int to);
    /// Writes PDF/A-1b with this metadata instead of plain PDF.
    void setArchiveInfo(const PdfArchiveInfo &info) { m_archive = info; }
    /// Times the report is written one after another into the file (at least 1).
    void setCopies(int copies) { m_copies = std::max(1, copies); }
    /// Paper, orientation and margins; by default the report's page set-up.
    void setPageLayout(const QPageLayout &layout) { m_layout = layout; }
    void setTitle(const QString &title) { m_title = title; }

    /// Generates the report from the first page and writes it; returns the number of
    /// pages written. Throws OutputError when the file cannot be written, ReportError when no page
    /// falls in the range, and lets generation errors through; in every failure an
    /// earlier file at that path stays as it was.
    int write(Report &report);

private:
    QString m_fileName;
    int m_from = 0;
    int m_to = 0;
    int m_copies = 1;
    std::optional<QPageLayout> m_layout;
    std::optional<QString> m_title;
    std::optional<PdfArchiveInfo> m_archive;
};

/// The message for a page range that holds no page of a report of `lastPage` pages.
QString emptyPageRangeMessage(int from, int to, int lastPage);

} // namespace engine
