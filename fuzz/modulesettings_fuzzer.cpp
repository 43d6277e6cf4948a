// The module settings file (INI) as the module reads it.

#include "data/modulesettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so one folder serves the whole process; Truncate below keeps the tail of a longer
    // earlier input out of a shorter one.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r10report.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    data::ModuleSettings::load(path);
    return 0;
}
