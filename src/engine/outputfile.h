#pragma once

#include <QString>
#include <memory>

class QFileDevice;
class QIODevice;

namespace engine {

/// A file being written that replaces its target only when it is complete.
///
/// A regular (or new) target is written to a temporary file in the target's folder and
/// renamed over it by commit(), after every byte reached the disk without error; a
/// failure at any point leaves an earlier file at that path as it was and removes the
/// temporary file. A target that exists and is not a regular file (a device such as
/// /dev/stdout or /dev/full, a pipe) cannot be replaced: it is written directly, and
/// every write error is still reported.
class OutputFile
{
public:
    /// Opens the file for writing; throws OutputError with the reason when it cannot.
    explicit OutputFile(const QString &fileName);
    /// Discards the temporary file unless commit() succeeded.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    /// Where to write. Every write goes whole into the file or fails with the system's
    /// reason (a disk that fills up), which commit() then reports.
    QIODevice *device() const;
    QString fileName() const { return m_fileName; }

    /// Flushes, checks that nothing failed and puts the file in place; throws OutputError
    /// (the target untouched) otherwise.
    void commit();

    /// The message for a file that could not be written, with the system's reason.
    static QString failureMessage(const QString &fileName, const QString &reason);

private:
    class Writer;

    QString m_fileName;
    std::unique_ptr<QFileDevice> m_file;
    std::unique_ptr<Writer> m_writer; ///< what the writers write to: m_file, checked
    bool m_direct = false;
    bool m_committed = false;
};

} // namespace engine
