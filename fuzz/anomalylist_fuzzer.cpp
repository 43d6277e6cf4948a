// The comma-separated anomaly codes a stored program returns, split for the tally.

#include "reports/commatext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reports::splitCommaText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
