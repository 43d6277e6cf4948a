#pragma once

// R10_SCREENSHOTS=DIR makes the tests that call these keep pictures of their windows and
// copies of their printed pages in DIR, for a look by eye (scripts/screenshots.sh).
// Without it nothing is written.

#include <QDir>
#include <QFile>
#include <QString>
#include <QWidget>

namespace r10test {

inline QString screenshotFolder()
{
    const QString dir = qEnvironmentVariable("R10_SCREENSHOTS");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

/// Saves a picture of `window` as DIR/name.
inline void keepScreenshot(QWidget *window, const QString &name)
{
    if (const QString dir = screenshotFolder(); !dir.isEmpty())
        window->grab().save(QDir(dir).filePath(name));
}

/// Copies `file` to DIR/name.
inline void keepFile(const QString &file, const QString &name)
{
    if (const QString dir = screenshotFolder(); !dir.isEmpty()) {
        const QString target = QDir(dir).filePath(name);
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

} // namespace r10test
