/*
 * Shows one page of a report as a picture rendered at the current zoom, which paintEvent then only
 * copies to the viewport. Navigation ends in showPage, which asks the page cache for the page,
 * renders it and announces a change. A zero-interval timer makes the remaining pages between user
 * events. Operations that walk the report themselves (generate, lastPage, print) stop that timer
 * first and restart it only while pages are missing. Call setReport before generate; without a
 * cache, navigation does nothing.
 */
#include "engine/viewer.h"

#include "engine/errors.h"
#include "engine/pagecache.h"
#include "engine/pagepainter.h"
#include "engine/printerdevice.h"
#include "engine/progresswindow.h"
#include "engine/report.h"

#include <QPainter>
#include <QScrollBar>
#include <exception>

namespace engine {

namespace {
constexpr int kLineStep = 20;
}

Viewer::Viewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    // A zero interval fires once the event loop has handled its pending events, so user input gets
    // its turn between two generation steps.
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &Viewer::backgroundStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    horizontalScrollBar()->setSingleStep(kLineStep);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Button);
}

// Defined here, where PageCache is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
Viewer::~Viewer() = default;

void Viewer::setReport(Report *report)
{
    m_idle.stop();
    m_cache.reset();
    m_report = report;
    m_page = 0;
    m_image = QImage();
    if (report) {
        m_cache = std::make_unique<PageCache>(*report);
        connect(m_cache.get(), &PageCache::statusChanged, this, &Viewer::setStatus);
    }
    updateScrollBars();
    viewport()->update();
}

int Viewer::pageCount() const
{
    return m_cache ? m_cache->pageCount() : 0;
}

bool Viewer::isComplete() const
{
    return m_cache && m_cache->isComplete();
}

void Viewer::setDeadSpace(int pixels)
{
    m_deadSpace = std::max(0, pixels);
    render();
}

void Viewer::generate()
{
    if (!m_cache)
        return;
    m_idle.stop();
    m_cache->reset();
    // Forgetting the page makes showPage(1) see a change, so pageChanged is emitted even if page 1
    // was already shown.
    m_page = 0;
    showPage(1);
    if (m_background && !m_cache->isComplete())
        m_idle.start();
}

void Viewer::firstPage()
{
    showPage(1);
}

void Viewer::priorPage()
{
    showPage(std::max(1, m_page - 1));
}

void Viewer::nextPage()
{
    showPage(m_page + 1);
}

void Viewer::lastPage()
{
    if (!m_cache || !m_report)
        return;
    // The pages up to the last are made under a progress window; a cancel keeps those
    // made and the page shown.
    m_idle.stop();
    bool cancelled = false;
    try {
        // The progress window lives only inside the try block, so it is gone before the status is
        // set or the last page is shown.
        ProgressWindow progress(*m_report, this, tr("Indo para a última página"));
        m_cache->generateAll();
    } catch (const Cancelled &) {
        cancelled = true;
    }
    if (cancelled) {
        setStatus(tr("Cancelado: %n página(s) geradas até aqui", nullptr, m_cache->pageCount()));
        if (m_background && !m_cache->isComplete())
            m_idle.start();
        return;
    }
    showPage(m_cache->pageCount());
}

void Viewer::gotoPage(int page)
{
    showPage(page);
}

void Viewer::showPage(int page)
{
    if (!m_cache)
        return;
    page = std::max(1, page);
    // A page the cache cannot supply becomes the last one made: asking for page 9 of a 5-page
    // report shows 5. A report without pages gives 0, and the view stays as it was.
    if (!m_cache->page(page))
        page = m_cache->pageCount();
    if (page < 1)
        return;
    const bool changed = page != m_page;
    m_page = page;
    render();
    if (m_cache->isComplete())
        setStatus(tr("Página %1 de %2").arg(m_page).arg(m_cache->pageCount()));
    if (changed)
        emit pageChanged(m_page);
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    render();
}

void Viewer::setZoomPercentage(int percent)
{
    m_zoomPercentage = std::clamp(percent, 1, 1000);
    m_zoomSetting = ZoomSetting::Percentage;
    render();
}

// Pixels per millimetre for the zoom in effect. In a viewport 700 pixels wide with a dead space of
// 30, a 210 mm page at PageWidth gets (700 - 60) / 210 = 3.05. Percentage ignores the viewport and
// scales the screen's own density, 3.78 at 96 dpi.
double Viewer::pixelsPerMm() const
{
    if (!m_report)
        return 1;
    const QSizeF page = m_report->pageSetup().pageSize();
    const double natural = logicalDpiX() / 25.4;
    const double width = (viewport()->width() - 2.0 * m_deadSpace) / page.width();
    const double height = (viewport()->height() - 2.0 * m_deadSpace) / page.height();
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        // The floor keeps the scale positive when the viewport is smaller than the margins around
        // the page.
        return std::max(0.1, width);
    case ZoomSetting::WholePage:
        return std::max(0.1, std::min(width, height));
    case ZoomSetting::Percentage:
        break;
    }
    return natural * m_zoomPercentage / 100.0;
}

double Viewer::effectiveZoom() const
{
    return pixelsPerMm() / (logicalDpiX() / 25.4) * 100.0;
}

void Viewer::render()
{
    m_image = QImage();
    const Page *page = (m_cache && m_page > 0) ? m_cache->page(m_page) : nullptr;
    if (page) {
        const double ppm = pixelsPerMm();
        const QSize size(qRound(page->size.width() * ppm), qRound(page->size.height() * ppm));
        m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        // The picture's resolution makes point sizes come out at the zoom chosen.
        m_image.setDotsPerMeterX(qRound(ppm * 1000));
        m_image.setDotsPerMeterY(qRound(ppm * 1000));
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintPage(painter, *page, ppm);
    }
    updateScrollBars();
    viewport()->update();
}

void Viewer::updateScrollBars()
{
    const QSize content =
        m_image.isNull() ? QSize() : m_image.size() + QSize(2 * m_deadSpace, 2 * m_deadSpace);
    const QSize client = viewport()->size();
    verticalScrollBar()->setPageStep(client.height());
    // The maximum is the part that does not fit: content 1000 pixels high in a client of 600
    // scrolls from 0 to 400.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - client.height()));
    horizontalScrollBar()->setPageStep(client.width());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - client.width()));
}

int Viewer::verticalPosition() const
{
    return verticalScrollBar()->value();
}

void Viewer::setVerticalPosition(int position)
{
    verticalScrollBar()->setValue(position);
}

int Viewer::verticalRange() const
{
    return m_image.isNull() ? 0 : m_image.height() + 2 * m_deadSpace;
}

int Viewer::horizontalPosition() const
{
    return horizontalScrollBar()->value();
}

void Viewer::setHorizontalPosition(int position)
{
    horizontalScrollBar()->setValue(position);
}

int Viewer::horizontalRange() const
{
    return m_image.isNull() ? 0 : m_image.width() + 2 * m_deadSpace;
}

int Viewer::lineStep() const
{
    return kLineStep;
}

int Viewer::clientHeight() const
{
    return viewport()->height();
}

int Viewer::clientWidth() const
{
    return viewport()->width();
}

void Viewer::print()
{
    if (!m_report)
        return;
    m_idle.stop();
    // Background work resumes only if it is enabled, pages are missing and a page was shown
    // before; printing does not start it for a report that was never generated.
    const auto resumeBackground = [this] {
        if (m_background && m_cache && !m_cache->isComplete() && m_page > 0)
            m_idle.start();
    };
    try {
        // A report that cannot be output is refused before the user fills the dialog.
        if (m_report->beforeOutput) {
            ProgressWindow progress(*m_report, this, tr("Preparando a impressão"));
            m_report->beforeOutput();
        }
    } catch (const Cancelled &) {
        setStatus(tr("Impressão cancelada."));
        resumeBackground();
        return;
    }
    PrinterDevice device(*m_report);
    if (!device.execDialog(this)) {
        resumeBackground();
        return;
    }
    // A failure other than a cancel is held here until the view is rebuilt, then rethrown to the
    // caller at the end.
    std::exception_ptr failure;
    try {
        ProgressWindow progress(*m_report, this, tr("Imprimindo"));
        device.print();
    } catch (const Cancelled &) {
        // Printing stops between pages, before anything is sent: the printer gets no job
        // and a file is not written.
        setStatus(tr("Impressão cancelada."));
    } catch (...) {
        failure = std::current_exception();
    }
    // Printing walked the same data; the screen pages are made again, also after a
    // failed or cancelled print, so that the window goes on showing the report.
    if (m_cache)
        m_cache->reset();
    if (m_page > 0) {
        const int page = m_page;
        // With m_page at 0 showPage reports a change again, and it lands on the last page if the
        // new generation made fewer.
        m_page = 0;
        showPage(page);
    }
    resumeBackground();
    if (failure)
        std::rethrow_exception(failure);
}

void Viewer::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}

void Viewer::backgroundStep()
{
    if (!m_cache) {
        m_idle.stop();
        return;
    }
    try {
        // A false result ends the idle work. When a step completes the report, the second branch
        // stops the timer at once, without waiting for another tick.
        if (!m_cache->generateNext()) {
            m_idle.stop();
            if (m_page > 0)
                setStatus(tr("Página %1 de %2").arg(m_page).arg(m_cache->pageCount()));
        } else if (m_cache->isComplete()) {
            m_idle.stop();
            setStatus(tr("Página %1 de %2").arg(m_page).arg(m_cache->pageCount()));
        }
    } catch (const std::exception &error) {
        // Nothing may leave a timer slot; the owner hears of it instead.
        m_idle.stop();
        const QString message = QString::fromStdString(error.what());
        setStatus(message);
        emit generationFailed(message);
    }
}

void Viewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(backgroundRole()));
    if (m_image.isNull())
        return;
    // A page narrower than the viewport is centred: viewport 1000, picture 600 and dead space 30
    // leave 340 spare, so x is 30 + 170 = 200. The horizontal scroll range is 0 then, so no offset
    // is taken off.
    int x = m_deadSpace - horizontalScrollBar()->value();
    const int spare = viewport()->width() - (m_image.width() + 2 * m_deadSpace);
    if (spare > 0)
        x += spare / 2;
    const int y = m_deadSpace - verticalScrollBar()->value();
    painter.fillRect(QRect(QPoint(x + 3, y + 3), m_image.size()), Qt::darkGray);
    painter.drawImage(QPoint(x, y), m_image);
}

void Viewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A percentage scale does not depend on the viewport, so the picture still fits and only the
    // scroll ranges change; the fitted modes must render anew.
    if (m_zoomSetting == ZoomSetting::Percentage)
        updateScrollBars();
    else
        render();
}

} // namespace engine
