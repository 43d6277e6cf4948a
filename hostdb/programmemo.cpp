#include "hostdb/programmemo.h"

#include <sqlite3.h>

namespace hostdb {

namespace {
// A day's report at the plant's largest scale keeps about 100,000 results; beyond this
// the memo starts afresh rather than growing with a long session.
constexpr qsizetype kMaxResults = 200000;
} // namespace

bool ProgramMemo::usable(sqlite3 *handle)
{
    unsigned dataVersion = 0;
    const bool reading = sqlite3_txn_state(handle, m_schema) == SQLITE_TXN_READ &&
                         sqlite3_file_control(handle, m_schema, SQLITE_FCNTL_DATA_VERSION,
                                              &dataVersion) == SQLITE_OK;
    if (!reading || !m_stamped || dataVersion != m_dataVersion) {
        if (m_stamped || !m_results.isEmpty()) {
            m_results.clear();
            ++m_generation;
        }
        m_stamped = reading;
        m_dataVersion = dataVersion;
        if (reading)
            ++m_generation;
    }
    return reading;
}

const QByteArray *ProgramMemo::find(const QByteArray &key) const
{
    const auto it = m_results.constFind(key);
    return it == m_results.constEnd() ? nullptr : &*it;
}

void ProgramMemo::keep(const QByteArray &key, const QByteArray &result)
{
    if (m_results.size() >= kMaxResults)
        m_results.clear();
    m_results.insert(key, result);
}

} // namespace hostdb
