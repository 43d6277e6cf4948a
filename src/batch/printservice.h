#pragma once

#include <QString>

namespace batch {

/// A printer of the system's print service (CUPS), asked directly where Qt's print
/// support does not tell: whether it is stopped or refusing jobs, and whether a job
/// sent to it was accepted. Its failures are engine::OutputError: the report is right,
/// the output cannot be made.
class PrintQueue
{
public:
    /// The named printer, or the default one for an empty name. Throws
    /// std::runtime_error when there is no such printer or the service does not answer.
    static PrintQueue find(const QString &name);

    QString name() const { return m_name; }

    /// Throws when the printer is stopped or does not accept jobs.
    void checkAccepting() const;
    /// The highest job id the service has for the printer (0 without jobs).
    int lastJobId() const;
    /// Throws unless the service holds a job for the printer newer than `before`.
    void checkJobAccepted(int before, const QString &title) const;

private:
    explicit PrintQueue(const QString &name) : m_name(name) {}
    QString m_name;
};

} // namespace batch
