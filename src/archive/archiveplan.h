#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace archive {

/// One report of the archive: a production line on a slaughter date.
struct LineDay
{
    QDate date;
    double line = 0;

    bool operator==(const LineDay &other) const = default;
};

/// The longest period one run archives: a typing error in a year must not start
/// thousands of reports.
inline constexpr int kMaxArchiveDays = 366;

/// Every line on every date from `from` to `to`, inclusive, by date and then by line
/// in the order given. Throws a bad-request failure for an empty or reversed period,
/// a period longer than kMaxArchiveDays, or no line.
QList<LineDay> planLineDays(const QDate &from, const QDate &to, const QList<double> &lines);

/// The file of a line-day, named so that a folder listing sorts by date and then by
/// line: "R10_2024-05-10_L01" plus the suffix (".pdf", ".xlsx").
QString archiveFileName(const LineDay &day, const QString &suffix);

} // namespace archive
