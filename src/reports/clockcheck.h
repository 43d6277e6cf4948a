#pragma once

#include <QDateTime>

namespace reports {

/// Whether the database server's clock and the workstation's agree closely enough to
/// open a report: they may differ by up to three hours, either way; exactly three
/// hours still agrees.
bool clocksAgree(const QDateTime &server, const QDateTime &local);

} // namespace reports
