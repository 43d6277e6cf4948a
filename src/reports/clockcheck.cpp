#include "reports/clockcheck.h"

namespace reports {

bool clocksAgree(const QDateTime &server, const QDateTime &local)
{
    // Compared in whole milliseconds: a difference of exactly three hours must pass,
    // which day fractions in floating point do not guarantee.
    constexpr qint64 tolerance = 3LL * 60 * 60 * 1000;
    const qint64 diff = server.toMSecsSinceEpoch() - local.toMSecsSinceEpoch();
    return diff <= tolerance && diff >= -tolerance;
}

} // namespace reports
