/*
 * Lists the line-days an archive run has to cover and gives the file name for each. The period and
 * the lines are validated in full before the list is built, so a caller gets a complete plan or a
 * failure.
 */
#include "archive/archiveplan.h"

#include "common/failure.h"

#include <cmath>

namespace archive {

QList<LineDay> planLineDays(const QDate &from, const QDate &to, const QList<double> &lines)
{
    if (!from.isValid() || !to.isValid())
        throw common::Failure(
            common::FailureKind::BadRequest,
            QStringLiteral("Informe o período do arquivo (--from e --to, dd/mm/aaaa)."));
    if (to < from)
        throw common::Failure(common::FailureKind::BadRequest,
                              QStringLiteral("A data final do período é anterior à inicial."));
    // Both end dates count, hence the added 1: 2024-01-01 to 2024-12-31 is 365 + 1 = 366 days and
    // passes, while ending on 2025-01-01 gives 367 and is refused.
    if (from.daysTo(to) + 1 > kMaxArchiveDays)
        throw common::Failure(
            common::FailureKind::BadRequest,
            QStringLiteral("O período do arquivo passa de %1 dias.").arg(kMaxArchiveDays));
    if (lines.isEmpty())
        throw common::Failure(common::FailureKind::NotGranted,
                              QStringLiteral("Nenhuma linha de produção para arquivar."));
    QList<LineDay> days;
    for (QDate date = from; date <= to; date = date.addDays(1)) {
        for (double line : lines)
            days.append(LineDay{date, line});
    }
    return days;
}

QString archiveFileName(const LineDay &day, const QString &suffix)
{
    // Line ids are whole numbers; two digits keep the usual plant's lines in order.
    const qint64 line = std::llround(day.line);
    return QStringLiteral("R10_%1_L%2%3")
        .arg(day.date.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(line, 2, 10, QLatin1Char('0'))
        .arg(suffix);
}

} // namespace archive
