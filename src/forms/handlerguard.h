#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace forms {

/// Runs an event handler and is the one place where its exceptions end: the silent
/// abort (forms::Abort) is swallowed, any other exception is shown in the standard
/// warning box with its message (db::DatabaseError's message(), std::exception's
/// what()), and the window stays open. Returns true when the handler returned
/// normally. Qt must never see an exception, so every slot of every window of the
/// module goes through here.
bool runHandler(QWidget *parent, std::function<void()> handler);

/// The text runHandler() shows for an exception (empty for forms::Abort).
QString errorMessage(const std::exception_ptr &error);

} // namespace forms
