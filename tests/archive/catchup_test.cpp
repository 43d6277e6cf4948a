// Which months a scheduled archive run makes: the folder's state of each month (a table)
// to the months run, and a month folder's state read from a real index.
#include "archive/archiveindex.h"
#include "archive/catchup.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace archive;

namespace {

// The text holds no day, and QDate::fromString then takes the 1st, so "2024-05" gives 01/05/2024.
// indexOf() relies on this: it walks from the date it gets to the end of that month.
QDate month(const char *yyyyMm)
{
    return QDate::fromString(QString::fromLatin1(yyyyMm), QStringLiteral("yyyy-MM"));
}

// The search goes back from the month asked for and stops at the nearest complete month or at the
// bound; the months to run come back oldest first. With 2024-03 complete and 2024-04 incomplete, a
// run for May makes April and May. Absent and incomplete months are both made again.
TEST(CatchUpTest, MonthsRunForEachFolderState)
{
    constexpr MonthState C = MonthState::Complete;
    constexpr MonthState I = MonthState::Incomplete;
    struct Case
    {
        const char *name;
        QMap<QString, MonthState> folders; ///< what is not named is absent
        // The most months one run may make, the month asked for included: a bound of 3 for May
        // reaches back to March.
        int bound;
        QStringList run;
    };
    const Case cases[] = {
        {"the month before is complete: only the month asked for",
         {{"2024-04", C}},
         12,
         {"2024-05"}},
        {"the month asked for already complete: made again (days kept, changes found)",
         {{"2024-04", C}, {"2024-05", C}},
         12,
         {"2024-05"}},
        {"a month failed: it is made again",
         {{"2024-03", C}, {"2024-04", I}},
         12,
         {"2024-04", "2024-05"}},
        {"a machine off for six weeks: the missed month",
         {{"2024-03", C}},
         12,
         {"2024-04", "2024-05"}},
        {"across a year",
         {{"2023-11", C}, {"2023-12", I}},
         12,
         {"2023-12", "2024-01", "2024-02", "2024-03", "2024-04", "2024-05"}},
        {"an older complete month behind a failed one does not stop at the failed one",
         {{"2024-01", C}, {"2024-02", I}, {"2024-03", C}, {"2024-04", I}},
         12,
         {"2024-04", "2024-05"}},
        {"nothing complete: back to the bound",
         {{"2024-04", I}},
         3,
         {"2024-03", "2024-04", "2024-05"}},
        {"an empty folder: twelve months at most",
         {},
         12,
         {"2023-06", "2023-07", "2023-08", "2023-09", "2023-10", "2023-11", "2023-12", "2024-01",
          "2024-02", "2024-03", "2024-04", "2024-05"}},
        {"the last complete month beyond the bound is not reached",
         {{"2023-01", C}},
         2,
         {"2024-04", "2024-05"}},
        {"a bound of one: the month asked for", {}, 1, {"2024-05"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        // The date is the 17th, not the 1st: a day inside the month stands for the whole month.
        // The callback notes each question before it answers, so the checks below can see which
        // folders were looked at.
        const QList<QDate> months =
            monthsToCatchUp(QDate(2024, 5, 17), c.bound, [&](const QDate &m) {
                asked << monthFolderName(m);
                return c.folders.value(monthFolderName(m), MonthState::Absent);
            });
        QStringList names;
        for (const QDate &m : months)
            names << monthFolderName(m);
        EXPECT_EQ(names, c.run);
        // The month asked for runs even when it is complete, so its state cannot change the result
        // and must not be read.
        EXPECT_FALSE(asked.contains(QStringLiteral("2024-05"))) << "the month asked for is run";
        // A set drops duplicates, so equal sizes mean that no month was asked about twice.
        EXPECT_EQ(asked.size(), QSet<QString>(asked.begin(), asked.end()).size())
            << "each folder read once";
    }
}

// An index as a run leaves it: each day of the month on lines 1 and 2.
ArchiveIndex indexOf(const QDate &m, DayStatus status)
{
    ArchiveIndex index;
    for (QDate day = m; day.month() == m.month(); day = day.addDays(1)) {
        for (double line : {1.0, 2.0}) {
            IndexEntry e;
            e.day = {day, line};
            e.status = status;
            index.put(e);
        }
    }
    return index;
}

// A complete month needs a row for every line-day and, in each row, a status of Complete or
// NoOpenings. An unreadable index gives Incomplete and no exception, so the month is made again
// like a failed one.
TEST(CatchUpTest, AMonthFolderIsCompleteWhenItsIndexCoversTheMonth)
{
    const QDate may = month("2024-05");
    struct Case
    {
        const char *name;
        std::function<void(const QString &folder)> make;
        MonthState state;
    };
    const auto write = [](const QString &folder, const ArchiveIndex &index) {
        QDir().mkpath(folder);
        index.write(folder);
    };
    const Case cases[] = {
        {"no folder", [](const QString &) {}, MonthState::Absent},
        {"a folder without an index", [](const QString &f) { QDir().mkpath(f); },
         MonthState::Absent},
        {"every line-day complete",
         [&](const QString &f) { write(f, indexOf(may, DayStatus::Complete)); },
         MonthState::Complete},
        {"a month without slaughter",
         [&](const QString &f) { write(f, indexOf(may, DayStatus::NoOpenings)); },
         MonthState::Complete},
        {"one line-day failed",
         [&](const QString &f) {
             ArchiveIndex index = indexOf(may, DayStatus::Complete);
             index.entries[7].status = DayStatus::Failed;
             write(f, index);
         },
         MonthState::Incomplete},
        {"a run interrupted: days still missing",
         [&](const QString &f) {
             ArchiveIndex index = indexOf(may, DayStatus::Complete);
             index.entries.last().status = DayStatus::Missing;
             write(f, index);
         },
         MonthState::Incomplete},
        {"a run of part of the month",
         [&](const QString &f) {
             ArchiveIndex index = indexOf(may, DayStatus::Complete);
             // The 60 rows left are all Complete, so the statuses alone would pass; the gap shows
             // only when the rows are compared with the calendar.
             index.entries.removeLast();
             index.entries.removeLast(); // 31/05 on both lines
             write(f, index);
         },
         MonthState::Incomplete},
        {"an index that cannot be read",
         [](const QString &f) {
             QDir().mkpath(f);
             QFile file(QDir(f).filePath(ArchiveIndex::fileName()));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("isto não é um índice\n;;;\n");
         },
         MonthState::Incomplete},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The month's folder is only named here, not created, so the "no folder" case really has
        // none.
        const QString folder = dir.filePath(monthFolderName(may));
        c.make(folder);
        EXPECT_EQ(monthFolderState(folder, may), c.state);
    }
}

} // namespace
