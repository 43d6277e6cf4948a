#pragma once

#include "archive/archiverun.h"
#include "reports/r10data.h"
#include "reports/r10pdfrun.h"

#include <QString>
#include <cstdio>

namespace db {
class Connection;
}

/// Report R10 without a window, beyond the single PDF: the month archive (coordinator
/// and worker processes), the rows as a workbook and printing through the system's
/// print service.
namespace batch {

/// What one line-day left in the archive folder.
struct LineDayFiles
{
    bool noOpenings = false;
    int pages = 0;
    int halfCarcasses = 0;
};

/// Writes the report of one line-day into the folder as PDF/A-1b (and its workbook when
/// asked), each file complete or untouched. `base` gives the situation and the lists;
/// its line and date are replaced by the day's. Throws with the message for the user.
LineDayFiles archiveLineDay(db::Connection &connection, const reports::R10PdfRequest &base,
                            const archive::LineDay &day, const QString &folder, bool withWorkbook);

/// A worker process of the archive: reads line-days from `in` (archive::protocol), makes
/// each one and answers with a result line on `out`, until `in` ends. A failing day is
/// answered as failed and the next one follows. Interrupt signals are left to the
/// coordinator, which ends the input. Returns the number of failed days.
int runArchiveWorker(db::Connection &connection, const reports::R10PdfRequest &base,
                     const QString &folder, bool withWorkbook, std::FILE *in, std::FILE *out);

/// A month archive run as the coordinator.
struct ArchiveRequest
{
    QString folder;
    QString from;                   ///< dd/mm/yyyy
    QString to;                     ///< dd/mm/yyyy
    QList<double> lines;            ///< empty: every line the user may report on
    reports::R10PdfRequest filters; ///< situation and lists
    bool withWorkbook = false;
    bool force = false; ///< redo a folder archived with other filters
    int workers = 2;
    QString workerProgram;
    QStringList workerArguments;
    std::function<bool()> cancelled;
};

/// Checks the lines and the filter values against the plant (std::invalid_argument for
/// one it does not have, before any folder is made), plans the run, hands the line-days
/// to the worker processes and prints the progress on `progress` (line-days done of
/// total and the file just finished; none when null).
archive::ArchiveSummary runArchive(db::Connection &connection, const ArchiveRequest &request,
                                   std::FILE *progress);

/// The filters of a request as one text, as the archive's index records them.
QString filtersText(const reports::R10PdfRequest &request);

/// Writes the rows of the report the request asks for as a workbook into its file;
/// returns the number of half-carcass rows.
int writeR10Workbook(db::Connection &connection, const reports::R10PdfRequest &request);

/// Prints the report the request asks for on a printer of the system's print service
/// (the default printer when `printer` is empty). Returns the pages sent; throws when
/// the printer is missing, stopped or not accepting jobs, or the service refuses the job.
int printR10(db::Connection &connection, const reports::R10PdfRequest &request,
             const QString &printer, int copies);

} // namespace batch
