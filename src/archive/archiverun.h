#pragma once

#include "archive/archiveindex.h"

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
    QString filters;           ///< the filters as text; a change rewrites every day
    bool withWorkbook = false; ///< a workbook beside each report
    int workers = 2;
    /// A worker process: it reads line-days from its standard input and answers each
    /// with a result line (archive::protocol), until its input ends.
    QString workerProgram;
    QStringList workerArguments;
    std::function<void(const ArchiveProgress &)> progress;
    /// Asked between events; true stops handing out line-days. The days under way
    /// finish, so only complete files are left.
    std::function<bool()> cancelled;
};

struct ArchiveSummary
{
    int written = 0;
    int kept = 0; ///< complete and unchanged from an earlier run
    int noOpenings = 0;
    int failed = 0;
    int missing = 0; ///< not done: the run was interrupted or a worker was lost
    bool interrupted = false;

    bool complete() const { return failed == 0 && missing == 0; }
};

/// Runs the job: every line-day that an earlier run did not leave complete and
/// unchanged is handed to one of the workers, and the folder's index is rewritten after
/// each line-day, so that at any moment it says which days are missing. Throws
/// std::runtime_error when the folder or its index cannot be used.
ArchiveSummary runArchive(const ArchiveJob &job);

} // namespace archive
