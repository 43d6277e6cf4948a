#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <memory>

namespace engine {

class PageCache;
class Report;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

/// Screen device: shows one page of a report at a time in a scroll area. Pages are
/// generated lazily; after the first page the rest is generated in idle time, so the
/// status text tells what is happening and the user can page meanwhile. Around the page
/// it paints the palette colour of its background role (the button colour unless the
/// owner chooses another role).
class Viewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    /// The report to show; nothing is generated until generate().
    void setReport(Report *report);
    Report *report() const { return m_report; }
    PageCache *pageCache() const { return m_cache.get(); }

    int absolutePageNo() const { return m_page; } ///< current page, from 1; 0 before generation
    int pageCount() const;                        ///< pages generated so far
    bool isComplete() const;
    QString statusText() const { return m_status; }

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    int zoomPercentage() const { return m_zoomPercentage; }
    /// Scale in effect, in percent of the page's real size on the screen.
    double effectiveZoom() const;

    /// Blank pixels around the page.
    int deadSpace() const { return m_deadSpace; }
    void setDeadSpace(int pixels);

    /// Whether the rest of the report is generated in idle time after the first page.
    bool backgroundGeneration() const { return m_background; }
    void setBackgroundGeneration(bool on) { m_background = on; }

    // The scroll box as a page-turning caller sees it: position, range (content size)
    // and client size, in pixels.
    int verticalPosition() const;
    void setVerticalPosition(int position);
    int verticalRange() const;
    int horizontalPosition() const;
    void setHorizontalPosition(int position);
    int horizontalRange() const;
    int lineStep() const;
    int clientHeight() const;
    int clientWidth() const;

    /// The picture of the current page at the current zoom (empty before generation).
    QImage pageImage() const { return m_image; }

public slots:
    /// Generates the report from the first page (data re-read) and shows page 1.
    /// Errors propagate to the caller.
    void generate();
    void firstPage();
    void priorPage();
    void nextPage();
    /// Makes every page left under a progress window (ProgressWindow) and shows the last;
    /// a cancel keeps the pages made and the page shown.
    void lastPage();
    /// Below 1 shows the first page, beyond the end the last one.
    void gotoPage(int page);
    void setZoomSetting(engine::ZoomSetting setting);
    void setZoomPercentage(int percent); ///< also selects ZoomSetting::Percentage
    /// Prints through the platform's print dialog (page range, copies, print to file
    /// with the report's defaults). Generates the report again for the printer. A report
    /// whose Report::beforeOutput throws is refused before the dialog. A print that fails
    /// or produces no page throws (ReportError, or the generation error) after the view
    /// shows its page again. The reading before the dialog and the printing show a
    /// progress window; a cancel stops at the next step and is no error.
    void print();

signals:
    void pageChanged(int page);
    void statusChanged(const QString &text);
    /// A background generation step failed; the message is also the status text.
    void generationFailed(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage(int page);
    void render();
    void updateScrollBars();
    void setStatus(const QString &text);
    void backgroundStep();
    double pixelsPerMm() const;

    Report *m_report = nullptr;
    std::unique_ptr<PageCache> m_cache;
    int m_page = 0;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercentage = 100;
    int m_deadSpace = 30;
    bool m_background = true;
    QString m_status;
    QImage m_image;
    QTimer m_idle;
};

} // namespace engine
