#pragma once

// Answers modal windows from the event loop, for tests that open a modal dialog
// or message box and must close it to get control back. Header-only so every
// test suite can include it.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace r10test {

/// What was seen of an answered message box.
struct SeenMessage
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

/// Waits, from a polling timer, for a modal widget other than the one active when
/// it was armed, and hands it to `answer`. When `answer` returns true the watch
/// ends; false lets it look for the next one. If nothing shows within `limitMs`
/// the watch fails the test and closes whatever modal widget is up so the test
/// cannot hang. Returns an object whose destruction stops the watch.
class ModalWatch
{
public:
    ModalWatch(std::function<bool(QWidget *)> answer, int limitMs = 30000)
        : m_state(std::make_shared<State>())
    {
        m_state->answer = std::move(answer);
        m_state->ignored = QApplication::activeModalWidget();
        m_state->clock.start();
        m_state->timer = new QTimer;
        m_state->timer->setInterval(5);
        std::weak_ptr<State> weak = m_state;
        QObject::connect(m_state->timer, &QTimer::timeout, [weak, limitMs] {
            auto s = weak.lock();
            if (!s || s->done)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != s->ignored && modal->isVisible() && !s->handled.contains(modal)) {
                s->handled.append(modal);
                ++s->answered;
                // Answered from a posted call, not from the timer itself: a timer does
                // not fire again while its own slot runs, and the answer may open (and
                // need answered) further modal windows.
                QPointer<QWidget> target = modal;
                QMetaObject::invokeMethod(
                    qApp,
                    [weak, target] {
                        auto state = weak.lock();
                        if (!state || state->done || !target)
                            return;
                        if (state->answer(target)) {
                            state->done = true;
                            state->timer->stop();
                        }
                    },
                    Qt::QueuedConnection);
                return;
            }
            if (!modal)
                s->clock.restart(); // only time spent waiting in front of nothing counts
            if (s->clock.elapsed() > limitMs) {
                s->done = true;
                s->timer->stop();
                ADD_FAILURE() << "no modal window to answer appeared";
                if (modal && modal != s->ignored) {
                    if (auto *dialog = qobject_cast<QDialog *>(modal))
                        dialog->reject();
                    else
                        modal->close();
                }
            }
        });
        m_state->timer->start();
    }
    ~ModalWatch()
    {
        m_state->timer->stop();
        delete m_state->timer;
    }
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

    /// How many modal widgets were handed to the answer so far.
    int answered() const { return m_state->answered; }
    bool done() const { return m_state->done; }

private:
    struct State
    {
        std::function<bool(QWidget *)> answer;
        QPointer<QWidget> ignored;
        QList<QPointer<QWidget>> handled;
        QElapsedTimer clock;
        QTimer *timer = nullptr;
        int answered = 0;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

/// Fills `seen` from a message box.
inline void readMessageBox(QMessageBox *box, SeenMessage &seen)
{
    seen.seen = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttonCount = int(box->buttons().size());
}

/// Answers the next message box with its default (or escape, or first) button and
/// records what it said. A modal widget that is not a message box fails the test.
inline std::unique_ptr<ModalWatch> answerMessageBox(SeenMessage &seen, int limitMs = 30000)
{
    return std::make_unique<ModalWatch>(
        [&seen](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                ADD_FAILURE() << "expected a message box, got " << modal->metaObject()->className();
                modal->close();
                return true;
            }
            readMessageBox(box, seen);
            QAbstractButton *button = box->defaultButton();
            if (!button)
                button = box->escapeButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                button->click();
            else
                box->close();
            return true;
        },
        limitMs);
}

/// Closes the next modal widget after running `inspect` on it (which may also
/// drive it with QTest events).
inline std::unique_ptr<ModalWatch> answerModal(std::function<void(QWidget *)> inspect,
                                               int limitMs = 30000)
{
    return std::make_unique<ModalWatch>(
        [inspect = std::move(inspect)](QWidget *modal) {
            QPointer<QWidget> guard = modal;
            if (inspect)
                inspect(modal);
            if (guard && guard->isVisible()) {
                if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                    dialog->reject();
                else
                    guard->close();
            }
            return true;
        },
        limitMs);
}

} // namespace r10test
