#pragma once

#include "archive/archiveindex.h"

#include <QByteArray>
#include <optional>

namespace archive {

/// The lines a coordinator and its worker processes exchange: the coordinator writes
/// one line-day per line to a worker's standard input, the worker answers each with one
/// result line on its standard output. Anything else a worker prints is not a result.
namespace protocol {

QByteArray dayLine(const LineDay &day);
std::optional<LineDay> parseDayLine(const QByteArray &line);

/// What a worker reports of one line-day; files are named by archiveFileName().
struct DayResult
{
    LineDay day;
    DayStatus status = DayStatus::Failed;
    int pages = 0;
    int halfCarcasses = 0;
    QString message;
};

QByteArray resultLine(const DayResult &result);
std::optional<DayResult> parseResultLine(const QByteArray &line);

} // namespace protocol
} // namespace archive
