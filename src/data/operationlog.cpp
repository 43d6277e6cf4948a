/*
 * Works out where the operation log lives and appends one message per call to the file of its day.
 * appendLog() takes folder, time and format settings from its caller and builds the file name
 * through logFileName() and logPrefix(). It opens and closes the file within the call, so nothing
 * is kept between messages.
 */
#include "data/operationlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace data {

QString logFolder()
{
    QString exeDir;
    // On Linux this link names the running program even when no QCoreApplication exists, which is
    // why it is tried first.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        exeDir = QFileInfo(self.symLinkTarget()).absolutePath();
    else if (QCoreApplication::instance())
        exeDir = QCoreApplication::applicationDirPath();
    else
        exeDir = QDir::currentPath();
    return exeDir + QStringLiteral("/LogPDV/");
}

QString logPrefix(const QString &Nome)
{
    if (Nome.isEmpty())
        return QStringLiteral("Notificacoes_");
    QString prefix = Nome;
    for (QChar &c : prefix) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return prefix;
}

QString logFileName(const QString &Nome, const QDate &day)
{
    // An empty Nome on 5 March 2024 gives "Notificacoes_240305.txt".
    return logPrefix(Nome) + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt");
}

void appendLog(const QString &folder, const QString &msg, const QString &Nome, const QDateTime &now,
               const TFormatSettings &settings)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return;
    if (!QFileInfo(folder).isDir())
        return;

    QFile file(dir.filePath(logFileName(Nome, now.date())));
    // Does not return: it throws with the file's own error text, so the code after a failed step
    // is not reached.
    auto fail = [&file](const char *what) {
        throw LogWriteError(QStringLiteral("I/O error %1 %2: %3")
                                .arg(QLatin1String(what), file.fileName(), file.errorString())
                                .toStdString());
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        fail("opening");

    auto writeLine = [&](const QString &line) {
        const QByteArray bytes = line.toLocal8Bit() + "\r\n";
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail("writing");
    };

    // The order matters, as a message holding both words is treated as a start. The match is
    // case-sensitive and finds the word anywhere in the text.
    if (msg.contains(QLatin1String("INICIO"))) {
        writeLine(msg);
    } else if (msg.contains(QLatin1String("FIM"))) {
        writeLine(msg);
        writeLine(QString());
    } else {
        const QTime t = now.time();
        // The time is put together piece by piece so that its separator comes from the settings
        // given, not from a fixed colon.
        const QString stamp = FormatDate(QStringLiteral("dd/mm/yyyy"), now.date(), settings) +
                              u' ' + t.toString(QStringLiteral("hh")) + settings.TimeSeparator +
                              t.toString(QStringLiteral("mm")) + settings.TimeSeparator +
                              t.toString(QStringLiteral("ss"));
        writeLine(stamp + QStringLiteral(" - ") + msg);
    }
    // Closing can still report an error, so the file's state is checked once more afterwards.
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail("closing");
}

} // namespace data
