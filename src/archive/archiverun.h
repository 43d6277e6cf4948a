#pragma once

#include "archive/archiveindex.h"
#include "engine/errors.h"

#include <QStringList>
#include <functional>

namespace archive {

/// Where a run stands, for a progress line on a terminal.
struct ArchiveProgress
{
    int done = 0;    ///< line-days finished in this run, kept ones included
    int total = 0;   ///< line-days of the run
    QString current; ///< the file just finished, or the line-day's name
};

/// A month archive run: the line-days, where the files go and the workers that make them.
struct ArchiveJob
{
    QString folder;
    QList<LineDay> days;
    QString filters; ///< the filters as text
    /// A folder archived with other filters is refused (OtherFilters) unless forced: the
    /// run would replace the whole month.
    bool force = false;
    bool withWorkbook = false; ///< a workbook beside each report
    QString runUser;           ///< who runs it (the database user), for the index
    QString database;          ///< against which database, for the index
    int workers = 2;
    /// A worker process: it reads line-days from its standard input and answers each
    /// with a result line (archive::protocol), until its input ends.
    QString workerProgram;
    QStringList workerArguments;
    std::function<void(const ArchiveProgress &)> progress;
    /// Asked between events; true stops handing out line-days. The days under way
    /// finish, so only complete files are left.
    std::function<bool()> cancelled;
    /// The file of the whole period (the panel), made once every line-day is complete,
    /// while the folder is still locked; it returns the file's name in the folder, or
    /// nothing when the period has nothing for it. Its row in the index (line 0, the
    /// period's first date) keeps its hash, so an edited copy is found like a day's.
    std::function<QString()> periodFile;
};

struct ArchiveSummary
{
    int written = 0;
    int kept = 0; ///< complete and unchanged from an earlier run
    int noOpenings = 0;
    int failed = 0;
    int missing = 0; ///< not done: the run was interrupted or a worker was lost
    bool interrupted = false;
    /// Files found changed since their run and moved into divergentes/: each with the
    /// hash the index recorded and the one found.
    QStringList divergent;

    bool complete() const { return failed == 0 && missing == 0; }
};

/// Another run is archiving into the folder; the message names it (process, user,
/// machine, since when).
class FolderBusy : public engine::OutputError
{
public:
    using engine::OutputError::OutputError;
};

/// The folder's index was made with other filters than the run's (and it is not forced).
class OtherFilters : public common::Failure
{
public:
    explicit OtherFilters(const QString &message)
        : common::Failure(common::FailureKind::BadRequest, message)
    {
    }
};

/// The line of the period file's row in the index: no production line has it.
inline constexpr double kPeriodLine = 0;

/// The folder of the archive's files found changed since the run that wrote them.
inline QString divergentFolderName()
{
    return QStringLiteral("divergentes");
}

/// Runs the job: every line-day that an earlier run did not leave complete and
/// unchanged is handed to one of the workers, and the folder's index is rewritten after
/// each line-day, so that at any moment it says which days are missing. A file whose
/// bytes no longer match the index is moved into divergentes/ (never overwritten) before
/// its day is made again. The folder is locked for the run. Throws FolderBusy,
/// OtherFilters, engine::OutputError when the folder cannot be made or locked, and
/// an output failure when its index cannot be read.
ArchiveSummary runArchive(const ArchiveJob &job);

} // namespace archive
