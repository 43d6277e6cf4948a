#pragma once

#include <QString>

namespace archive {

/// An exclusive lock on an archive folder for the whole of a run: two runs writing the
/// same files and index would leave hashes that match neither. The lock goes with the
/// process however it ends (and is not inherited by the workers it starts); its file,
/// ".R10_arquivo.lock", stays and says who held it last.
class FolderLock
{
public:
    /// Throws FolderBusy naming the holder when another run has the folder, and
    /// engine::OutputError when the lock file cannot be made.
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace archive
