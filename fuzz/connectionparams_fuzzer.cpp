// The connection parameter text the host hands to DBSyncXE.

#include "db/parameterlist.h"
#include "module/connectionparams.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The host's text ends at its first NUL.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const module::ConnectionParameterText text = module::ConnectionParameterText::fromHost(bytes.constData());
    db::ParameterList params;
    text.applyTo(params);
    for (const QString &line : text.lines())
        text.value(line.section(QLatin1Char('='), 0, 0));
    return 0;
}
