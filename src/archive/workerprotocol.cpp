/*
 * Turns line-days and results into tab-separated text lines and back. A result line embeds a day
 * line, so both directions share one format for date and line number. The parsers return nothing
 * for a line that does not fit, which lets a reader skip other output.
 */
#include "archive/workerprotocol.h"

#include <QList>

namespace archive::protocol {

namespace {

constexpr char kResultTag[] = "R10DIA";

} // namespace

QByteArray dayLine(const LineDay &day)
{
    return day.date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\t' +
           QByteArray::number(day.line, 'g', 15) + '\n';
}

std::optional<LineDay> parseDayLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.trimmed().split('\t');
    if (fields.size() != 2)
        return std::nullopt;
    LineDay day;
    bool ok = false;
    day.date = QDate::fromString(QString::fromLatin1(fields.at(0)), QStringLiteral("yyyy-MM-dd"));
    day.line = fields.at(1).toDouble(&ok);
    if (!ok || !day.date.isValid())
        return std::nullopt;
    return day;
}

QByteArray resultLine(const DayResult &r)
{
    // One result is one line: breaks and tabs of a database message become spaces.
    QString message = r.message;
    for (QChar &c : message) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    // The day line loses its newline but keeps its inner tab, so it fills two of the seven fields:
    // tag, status, date, line, pages, count, message.
    return QByteArray(kResultTag) + '\t' + statusText(r.status).toUtf8() + '\t' +
           dayLine(r.day).chopped(1) + '\t' + QByteArray::number(r.pages) + '\t' +
           QByteArray::number(r.halfCarcasses) + '\t' + message.toUtf8() + '\n';
}

std::optional<DayResult> parseResultLine(const QByteArray &line)
{
    QByteArray text = line;
    // Only line ends are removed: trimming would also take the tab before an empty message,
    // leaving six fields and rejecting a valid result.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    const QList<QByteArray> f = text.split('\t');
    if (f.size() != 7 || f.at(0) != kResultTag)
        return std::nullopt;
    DayResult r;
    const std::optional<DayStatus> status = statusFromText(QString::fromUtf8(f.at(1)));
    const std::optional<LineDay> day = parseDayLine(f.at(2) + '\t' + f.at(3));
    bool pagesOk = false;
    bool countOk = false;
    r.pages = f.at(4).toInt(&pagesOk);
    r.halfCarcasses = f.at(5).toInt(&countOk);
    if (!status || !day || !pagesOk || !countOk)
        return std::nullopt;
    r.status = *status;
    r.day = *day;
    r.message = QString::fromUtf8(f.at(6));
    return r;
}

} // namespace archive::protocol
