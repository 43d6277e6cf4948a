#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace engine {

class Report;

/// A progress window for long work done on the GUI thread between steps (pages made,
/// data read): it shows after a moment, says what is being done, keeps every window of
/// the application painting and, being application-modal, takes the keys and clicks meant
/// for them; its "Cancelar" (or Esc) stops the work at the next step.
///
/// While alive it is the report's progress hook (Report::progress); the earlier hook comes
/// back when it goes.
class ProgressWindow
{
public:
    ProgressWindow(Report &report, QWidget *parent, const QString &title);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    /// Shows `what`, lets the application paint and handle input (at most every 40 ms,
    /// so that short steps cost nothing) and throws Cancelled once the user has cancelled.
    void step(const QString &what);
    bool wasCancelled() const;

private:
    Report &m_report;
    std::function<void(const QString &)> m_previous;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
    QElapsedTimer m_sinceStart;
};

} // namespace engine
