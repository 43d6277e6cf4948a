#pragma once

#include "engine/band.h"
#include "engine/pagesetup.h"

#include <QLocale>
#include <functional>
#include <map>
#include <memory>

namespace engine {

class Pipeline;

/// A banded report: page set-up, bands and the pipeline whose rows drive the detail band.
/// The same class describes the child report of a sub-report (which uses only the title,
/// detail and summary bands and prints on its parent's pages).
///
/// Without a pipeline the detail band prints once; with one it prints once per row and
/// the report ends when the pipeline is exhausted.
class Report
{
public:
    explicit Report(const QString &name = QStringLiteral("Report"));
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name() const { return m_name; }

    PageSetup &pageSetup() { return m_pageSetup; }
    const PageSetup &pageSetup() const { return m_pageSetup; }

    /// Creates (or replaces) the band of that kind.
    Band &addBand(BandKind kind, double heightMm);
    Band *band(BandKind kind) const; ///< null when the report has none
    void removeBand(BandKind kind);

    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }

    /// Numbers and dates print with this locale's separators.
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    /// Print-to-file defaults offered by the print path: format ("PDF") and full path.
    QString fileFormat() const { return m_fileFormat; }
    void setFileFormat(const QString &format) { m_fileFormat = format; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }
    /// "Report.pdf" in the user's documents folder.
    static QString defaultFileName();

    /// Element by name in any band, region or sub-report; null when absent.
    Element *findElement(const QString &name) const;

    /// Runs once at the start of every generation, before the first band.
    std::function<void()> beforePrint;
    /// Runs before the report goes to a printer or into a file, before any page is made
    /// for it: throws to refuse the output (a report whose data could not all be read).
    std::function<void()> beforeOutput;
    /// Told, between steps of long work (before each page is made; the application's
    /// reading before output), what is being done; throws Cancelled to stop it. Empty
    /// unless someone shows progress.
    std::function<void(const QString &what)> progress;

private:
    QString m_name;
    PageSetup m_pageSetup;
    std::map<BandKind, std::unique_ptr<Band>> m_bands;
    Pipeline *m_pipeline = nullptr;
    QLocale m_locale;
    QString m_fileFormat = QStringLiteral("PDF");
    QString m_fileName;
};

} // namespace engine
