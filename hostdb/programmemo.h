#pragma once

#include <QByteArray>
#include <QHash>

struct sqlite3;

namespace hostdb {

/// Results of the stored programs that only read one schema's file, kept while that
/// file cannot have changed for this connection. A report calls them for every half
/// carcass, in more than one of its queries, with the same arguments.
///
/// What is kept holds only inside a read transaction on the file, where nobody else's
/// commit becomes visible, and while the file's data version (bumped by every commit,
/// this connection's or another's) is the one it was kept under. Within a write
/// transaction on the file nothing is kept or reused, and everything is forgotten: its
/// changes are not committed yet, and a rollback would leave no trace. The session's
/// users cannot attach another file under the schema's name.
class ProgramMemo
{
public:
    /// @p schema is the attached name of the file the programs read, e.g. "KORVA_PEC".
    explicit ProgramMemo(const char *schema) : m_schema(schema) {}

    /// Whether results may be kept and reused now; forgets what no longer holds.
    bool usable(sqlite3 *handle);
    /// The kept result for @p key, or null. Call only after usable() returned true.
    const QByteArray *find(const QByteArray &key) const;
    void keep(const QByteArray &key, const QByteArray &result);
    /// Data derived from the file besides the results (e.g. a small table read once)
    /// is valid for as long as this count stays the same.
    quint64 generation() const { return m_generation; }

private:
    const char *m_schema;
    bool m_stamped = false;
    unsigned m_dataVersion = 0;
    quint64 m_generation = 0;
    QHash<QByteArray, QByteArray> m_results;
};

} // namespace hostdb
