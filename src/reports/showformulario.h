#pragma once

#include <QDateTime>
#include <functional>

class QDialog;

namespace reports {

/// Puts a report window on screen. A modal call first checks that the database
/// server's clock and the workstation's agree (up to three hours either way); when
/// they do not it warns "Data/hora do servidor é muito diferente do computador local."
/// and discards the window unshown. A modal window is released after it closes; a
/// modeless one is shown without any check and left to the user. When the server's
/// clock cannot be read the window is released unshown, modal or not, and the error
/// goes on.
///
/// The clocks are parameters so the rule can be exercised; by default the server's
/// clock comes from the database and the local one from the workstation.
void ShowFormulario(QDialog *Form, bool Modal, const std::function<QDateTime()> &serverClock = {},
                    const std::function<QDateTime()> &localClock = {});

/// The warning shown when the clocks disagree.
QString clockWarningText();

} // namespace reports
