#include "engine/progresswindow.h"

#include "engine/errors.h"
#include "engine/report.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <limits>

namespace engine {

namespace {
constexpr int kEventsEveryMs = 40;
constexpr int kShowAfterMs = 300;
} // namespace

ProgressWindow::ProgressWindow(Report &report, QWidget *parent, const QString &title)
    : m_report(report), m_previous(report.progress),
      m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setObjectName(QStringLiteral("dlgProgresso"));
    m_dialog->setWindowTitle(title);
    m_dialog->setCancelButtonText(QStringLiteral("&Cancelar"));
    m_dialog->setRange(0, 0); // how many steps remain is not known
    // Shown by step() once the work has gone on for a moment: its own timer would need
    // setValue() calls, which on a busy bar start its delay over.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_sinceEvents.start();
    m_sinceStart.start();
    m_report.progress = [this](const QString &what) { step(what); };
}

ProgressWindow::~ProgressWindow()
{
    m_report.progress = m_previous;
    m_dialog->close();
}

void ProgressWindow::step(const QString &what)
{
    if (m_sinceEvents.elapsed() >= kEventsEveryMs) {
        m_dialog->setLabelText(what);
        if (!m_dialog->isVisible() && m_sinceStart.elapsed() >= kShowAfterMs)
            m_dialog->show();
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    if (m_dialog->wasCanceled())
        throw Cancelled{};
}

bool ProgressWindow::wasCancelled() const
{
    return m_dialog->wasCanceled();
}

} // namespace engine
