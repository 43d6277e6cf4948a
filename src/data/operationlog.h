#pragma once

#include "data/formatsettings.h"

#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace data {

/// A log file that could not be created, opened, written or closed.
class LogWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// "LogPDV/" in the folder of the running executable (the host program, not this library).
QString logFolder();

/// The file-name prefix for `Nome`: "Notificacoes_" when empty. A prefix is a name, never
/// a path: path separators and control characters become "_", so no prefix can reach
/// outside the log folder.
QString logPrefix(const QString &Nome);

/// prefix + yymmdd + ".txt".
QString logFileName(const QString &Nome, const QDate &day);

/// Appends `msg` to the day's file in `folder` (created when missing; when it cannot be
/// had the call returns without writing). A message holding "INICIO" is written alone;
/// one holding "FIM" (and not "INICIO") alone followed by an empty line; any other after
/// the date and time ("dd/mm/yyyy hh:mm:ss - "). Lines end in CR LF, in the locale's
/// 8-bit encoding, each flushed at once. Throws LogWriteError when the file fails.
void appendLog(const QString &folder, const QString &msg, const QString &Nome, const QDateTime &now,
               const TFormatSettings &settings);

} // namespace data
