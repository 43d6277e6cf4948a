#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace archive {

/// How the folder of one month of the archive stands.
enum class MonthState {
    Absent,     ///< no folder, or no index in it
    Incomplete, ///< an index with days missing, failed, or not covered, or unreadable
    Complete,   ///< every day of the month is in the index, each line-day complete or
                ///< without openings
};

/// The most months a scheduled run goes back: a folder emptied by mistake must not start
/// years of reports.
inline constexpr int kMaxCatchUpMonths = 12;

/// The months a scheduled archive makes so that a missed or failed month is made at the
/// next run: every month after the newest complete one among the `bound` months up to
/// `last`, and `last` itself always (an earlier run's days are kept, changed files are
/// found). Oldest first; each month as its first day. `stateOf` is asked about months
/// before `last` only, each at most once.
QList<QDate> monthsToCatchUp(const QDate &last, int bound,
                             const std::function<MonthState(const QDate &)> &stateOf);

/// The state of one month's folder by its index (archive::ArchiveIndex).
MonthState monthFolderState(const QString &folder, const QDate &month);

/// A month's folder name in the archive, "yyyy-mm".
QString monthFolderName(const QDate &month);

} // namespace archive
