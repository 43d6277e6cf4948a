#pragma once

#include "engine/pdfarchive.h"

#include <QString>
#include <optional>

namespace engine {

class Report;

/// File device: writes a report as PDF (fonts embedded as subsets, text selectable).
/// Pages are generated and written one at a time and not kept, so memory does not grow
/// with the length of the report.
class PdfDevice
{
public:
    explicit PdfDevice(const QString &fileName);

    QString fileName() const { return m_fileName; }
    int resolution() const { return m_resolution; }
    void setResolution(int dpi) { m_resolution = dpi; }
    /// Pages to write, from 1, inclusive; 0 for either end means open.
    void setPageRange(int from, int to);
    /// Writes PDF/A-1b with this metadata instead of plain PDF.
    void setArchiveInfo(const PdfArchiveInfo &info) { m_archive = info; }

    /// Generates the report from the first page and writes it; returns the number of
    /// pages written. Throws ReportError when the file cannot be written, and lets
    /// generation errors through (the partial file is removed).
    int write(Report &report);

private:
    QString m_fileName;
    int m_resolution = 1200;
    int m_from = 0;
    int m_to = 0;
    std::optional<PdfArchiveInfo> m_archive;
};

} // namespace engine
