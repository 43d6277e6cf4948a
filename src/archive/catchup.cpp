#include "archive/catchup.h"

#include "archive/archiveindex.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <exception>

namespace archive {

QList<QDate> monthsToCatchUp(const QDate &last, int bound,
                             const std::function<MonthState(const QDate &)> &stateOf)
{
    const QDate lastMonth(last.year(), last.month(), 1);
    QList<QDate> months{lastMonth};
    // Newest first, back to the newest complete month or the bound.
    for (int back = 1; back < std::max(bound, 1); ++back) {
        const QDate month = lastMonth.addMonths(-back);
        if (stateOf(month) == MonthState::Complete)
            break;
        months.prepend(month);
    }
    return months;
}

MonthState monthFolderState(const QString &folder, const QDate &month)
{
    if (!QFileInfo::exists(QDir(folder).filePath(ArchiveIndex::fileName())))
        return MonthState::Absent;
    ArchiveIndex index;
    try {
        index = ArchiveIndex::read(folder);
    } catch (const std::exception &) {
        // Made again by the run, which then says what it cannot read.
        return MonthState::Incomplete;
    }
    QSet<QDate> days;
    for (const IndexEntry &entry : index.entries) {
        if (entry.status != DayStatus::Complete && entry.status != DayStatus::NoOpenings)
            return MonthState::Incomplete;
        days.insert(entry.day.date);
    }
    // A run of part of the month (--from, --to into the month's folder) leaves it to do.
    const QDate first(month.year(), month.month(), 1);
    for (QDate day = first; day.month() == first.month(); day = day.addDays(1)) {
        if (!days.contains(day))
            return MonthState::Incomplete;
    }
    return MonthState::Complete;
}

QString monthFolderName(const QDate &month)
{
    return month.toString(QStringLiteral("yyyy-MM"));
}

} // namespace archive
