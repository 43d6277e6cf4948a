/*
 * Runs an archive job by sharing its line-days among worker processes and recording each outcome
 * in the folder's index. The Coordinator first sorts out which days an earlier run left intact,
 * queues the others and saves them as missing; workers then receive one day at a time on standard
 * input and answer with result lines on standard output. Signals and a cancel timer drive this on
 * one thread through a local event loop, so the shared queue, index and summary need no locks.
 * When the workers have ended, it counts what is missing and may write the period's file.
 */
#include "archive/archiverun.h"

#include "archive/folderlock.h"
#include "archive/pdfcheck.h"
#include "archive/workerprotocol.h"
#include "engine/errors.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace archive {

namespace {

QString nowWithOffset()
{
    // A local time formats without its offset in ISO 8601; converting to a fixed offset adds it,
    // as in 2024-05-10T08:30:00-03:00.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

// What the coordinator knows of one process. It sits behind a unique_ptr because the signal
// handlers keep its address while the list of workers grows.
struct Worker
{
    // Null once the process has ended or failed to start; running() counts by this.
    std::unique_ptr<QProcess> process;
    // The day handed out and not yet answered. Still set when the process ends, it means the day
    // was lost.
    std::optional<LineDay> current;
    QByteArray pending; ///< output not yet ending in a line break
};

class Coordinator
{
public:
    explicit Coordinator(const ArchiveJob &job) : m_job(job) {}

    ArchiveSummary run()
    {
        if (!QDir().mkpath(m_job.folder))
            throw engine::OutputError(
                QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(m_job.folder));
        // Taken before the index is read and held until run() returns, so the index is read,
        // changed and rewritten under one lock.
        const FolderLock lock(m_job.folder);
        m_index = ArchiveIndex::read(m_job.folder);
        // Comes before files are moved or rows changed, so a refusal leaves the archived files and
        // the index as they were.
        refuseOtherFilters();
        m_runTime = nowWithOffset();
        m_progress.total = m_job.days.size();
        for (const LineDay &day : m_job.days) {
            const IndexEntry *previous = m_index.find(day);
            // A kept day's row is not touched: it still names the run that made it. It counts as
            // done at once, so progress starts above zero when days are kept.
            if (isCompleteAndUnchanged(previous, m_job.folder, m_job.filters, m_job.withWorkbook)) {
                ++m_summary.kept;
                ++m_progress.done;
                continue;
            }
            IndexEntry entry;
            entry.day = day;
            entry.filters = m_job.filters;
            entry.status = DayStatus::Missing;
            // Only a complete row vouches for its files by hash. previous points into the index,
            // so it must be used before put() below changes the list.
            if (previous && previous->status == DayStatus::Complete) {
                entry.message = moveAsideWhatChanged(*previous);
                if (!entry.message.isEmpty())
                    m_notes.insert(dayKey(day), entry.message);
            }
            stamp(entry);
            m_index.put(entry);
            m_queue.append(day);
        }
        checkPeriodFiles();
        // Saved before a worker starts, so a run cut short leaves its queued days recorded as
        // missing. Unlike writeIndex(), a failure here ends the run, before time is spent on
        // reports.
        m_index.write(m_job.folder);
        report(QString());

        // At least one worker is asked for, but no more than there are days: 4 workers for 2 days
        // gives 2, and an empty queue gives 0, which skips the loop below.
        const int workers = std::min<int>(std::max(1, m_job.workers), m_queue.size());
        for (int i = 0; i < workers; ++i)
            startWorker();

        QTimer poll;
        poll.setInterval(100);
        // Cancelling is asked about every 100 ms, because the event loop would otherwise wake only
        // for the workers.
        QObject::connect(&poll, &QTimer::timeout, [this] { checkCancel(); });
        poll.start();
        // finished() quits the loop for each worker that ends, so it is entered again while others
        // still run.
        while (running() > 0)
            m_loop.exec();
        poll.stop();

        // Counted from the index rather than the queue, which also covers days left when workers
        // could not start. Rows of days outside this job are ignored, as the index may hold other
        // periods.
        m_summary.missing = 0;
        for (const IndexEntry &entry : m_index.entries) {
            if (entry.status == DayStatus::Missing && m_job.days.contains(entry.day))
                ++m_summary.missing;
        }
        // The period's file needs a complete run with at least one report written or kept; a
        // period without openings gets none.
        if (m_summary.complete() && m_summary.written + m_summary.kept > 0 && m_job.periodFile)
            writePeriodFile();
        return m_summary;
    }

private:
    static QString dayKey(const LineDay &day)
    {
        return day.date.toString(Qt::ISODate) + QLatin1Char('/') +
               QString::number(day.line, 'g', 15);
    }

    void stamp(IndexEntry &entry) const
    {
        // The time is the start of the run, the same on each row it writes, so the rows of one run
        // can be recognised together.
        entry.runUser = m_job.runUser;
        entry.runTime = m_runTime;
        entry.database = m_job.database;
    }

    // A month archived with other filters would be replaced day by day without a word.
    void refuseOtherFilters() const
    {
        if (m_job.force)
            return;
        // Looks at the whole index, not just the days of this job: one complete row with other
        // filters is enough to refuse the folder.
        for (const IndexEntry &entry : m_index.entries) {
            if (entry.status == DayStatus::Complete && entry.filters != m_job.filters)
                throw OtherFilters(
                    QStringLiteral("A pasta \"%1\" foi arquivada com outros filtros (%2); esta "
                                   "execução pede %3. Use --force para refazer o período com "
                                   "os novos filtros, ou outra pasta.")
                        .arg(m_job.folder, entry.filters, m_job.filters));
        }
    }

    // A file that no longer matches its recorded hash is evidence: it is moved into
    // divergentes/ under a name of its own, with both hashes noted, and never overwritten.
    QString moveAsideWhatChanged(const IndexEntry &previous)
    {
        const QDir dir(m_job.folder);
        QStringList notes;
        const auto check = [&](const QString &name, const QString &recorded) {
            // A file that is gone leaves nothing to keep, so there is no note and the day is
            // simply made again.
            if (name.isEmpty() || !dir.exists(name))
                return;
            // An unreadable file hashes to empty text, which differs from a recorded hash, so it
            // is moved too and noted as "ilegível".
            const QString found = sha256File(dir.filePath(name));
            if (found == recorded)
                return;
            if (!dir.mkpath(divergentFolderName()))
                throw engine::OutputError(QStringLiteral("Não foi possível criar a pasta \"%1\".")
                                              .arg(dir.filePath(divergentFolderName())));
            const QFileInfo info(name);
            // The time down to milliseconds keeps repeated findings apart: R10_2024-05-10_L01.pdf
            // becomes R10_2024-05-10_L01_20240511-081502-123.pdf.
            const QString aside =
                divergentFolderName() + QLatin1Char('/') + info.completeBaseName() +
                QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd-HHmmss-zzz.")) +
                info.suffix();
            // QFile::rename() does not replace an existing file. A failed move stops the run,
            // since going on would let a worker write over the file.
            if (!QFile::rename(dir.filePath(name), dir.filePath(aside)))
                throw engine::OutputError(
                    QStringLiteral("O arquivo divergente \"%1\" não pôde ser movido para \"%2\".")
                        .arg(dir.filePath(name), dir.filePath(aside)));
            const QString note =
                QStringLiteral("%1 divergente (registrado %2, encontrado %3), "
                               "movido para %4")
                    .arg(name, recorded.isEmpty() ? QStringLiteral("nenhum") : recorded,
                         found.isEmpty() ? QStringLiteral("ilegível") : found, aside);
            notes << note;
            m_summary.divergent << note;
        };
        // The recorded workbook is checked even when this run asks for none.
        check(previous.file, previous.sha256);
        check(previous.workbook, previous.workbookSha256);
        return notes.join(QStringLiteral("; "));
    }

    // The period's file of an earlier run is evidence like a day's: changed, it is moved
    // aside before this run may write it again.
    void checkPeriodFiles()
    {
        // The loop goes over a copy because put() changes the index's own list; each entry is a
        // copy as well, so it can be edited before being put back.
        const QList<IndexEntry> entries = m_index.entries;
        for (IndexEntry entry : entries) {
            if (entry.day.line != kPeriodLine || entry.status != DayStatus::Complete)
                continue;
            const QString note = moveAsideWhatChanged(entry);
            if (note.isEmpty())
                continue;
            // No longer complete, the row will not vouch for a file that has been moved away. Rows
            // whose file is unchanged stay as they are.
            entry.status = DayStatus::Missing;
            entry.message = note;
            stamp(entry);
            m_index.put(entry);
            m_notes.insert(dayKey(entry.day), note);
        }
    }

    // Still under the folder's lock, so no other run sees the period complete without it.
    void writePeriodFile()
    {
        const QDate first = m_job.days.first().date;
        IndexEntry entry;
        // The period's row shares the index with the days, under the first date and the reserved
        // line kPeriodLine. days.first() needs a non-empty list, which the caller ensures by
        // requiring a written or kept day.
        entry.day = LineDay{first, kPeriodLine};
        entry.filters = m_job.filters;
        stamp(entry);
        try {
            entry.file = m_job.periodFile();
            // An empty name means no file was made, and the index is left without a new row.
            if (entry.file.isEmpty())
                return;
            entry.sha256 = sha256File(QDir(m_job.folder).filePath(entry.file));
            entry.status = DayStatus::Complete;
            entry.message = QStringLiteral("painel do período de %1 a %2")
                                .arg(first.toString(QStringLiteral("dd/MM/yyyy")),
                                     m_job.days.last().date.toString(QStringLiteral("dd/MM/yyyy")));
        } catch (const std::exception &e) {
            // A failure here becomes a row and a count instead of an exception, so the caller
            // still receives the summary of the finished days.
            entry.status = DayStatus::Failed;
            entry.message = QString::fromUtf8(e.what());
            ++m_summary.failed;
            std::fprintf(stderr, "r10: painel do período: %s\n", e.what());
        }
        // What was found changed stays on the row after the file is made again.
        if (const QString note = m_notes.value(dayKey(entry.day)); !note.isEmpty())
            entry.message = note + QStringLiteral("; ") + entry.message;
        m_index.put(entry);
        writeIndex();
    }

    int running() const
    {
        int n = 0;
        for (const auto &w : m_workers) {
            if (w->process)
                ++n;
        }
        return n;
    }

    void startWorker()
    {
        auto worker = std::make_unique<Worker>();
        worker->process = std::make_unique<QProcess>();
        // The handlers below capture this plain pointer. It stays valid when m_workers
        // reallocates, because the Worker itself does not move.
        Worker *w = worker.get();
        QProcess *p = w->process.get();
        // Worker messages (a failing day's details) go to the coordinator's terminal.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Connected before start(), so that early output or an early exit is not missed.
        QObject::connect(p, &QProcess::readyReadStandardOutput, [this, w] { readResults(*w); });
        QObject::connect(p, &QProcess::finished, [this, w] { finished(*w); });
        m_workers.push_back(std::move(worker));
        p->start(m_job.workerProgram, m_job.workerArguments);
        // Waits up to 30 seconds. On failure no day has been taken from the queue: other workers
        // can still do them, and if none starts they stay recorded as missing.
        if (!p->waitForStarted(30000)) {
            std::fprintf(stderr, "r10: não foi possível iniciar o processo de arquivo: %s\n",
                         qPrintable(p->errorString()));
            w->process.release()->deleteLater();
            return;
        }
        handOut(*w);
    }

    // Gives a worker its next day, or closes its input to tell it there are no more. Handing out
    // one day per answer lets a quick worker take more days than a slow one.
    void handOut(Worker &w)
    {
        if (m_queue.isEmpty() || m_stopping) {
            w.process->closeWriteChannel();
            return;
        }
        // Set before the line is sent, because readResults() accepts a result only for the day in
        // current.
        w.current = m_queue.takeFirst();
        w.process->write(protocol::dayLine(*w.current));
    }

    void readResults(Worker &w)
    {
        // Output arrives in arbitrary pieces, so an unfinished line waits in pending: after
        // "abc\nde", the line "abc\n" is handled and "de" stays for the next read.
        w.pending += w.process->readAllStandardOutput();
        qsizetype end;
        while ((end = w.pending.indexOf('\n')) >= 0) {
            const QByteArray line = w.pending.left(end + 1);
            w.pending.remove(0, end + 1);
            const std::optional<protocol::DayResult> result = protocol::parseResultLine(line);
            // Lines that are not results, or that name another day, are skipped, and the worker
            // still owes its current day.
            if (!result || !w.current || !(result->day == *w.current))
                continue;
            // The result is recorded before current is cleared and handOut() assigns the next day.
            record(*result);
            w.current.reset();
            handOut(w);
        }
    }

    // Turns a worker's result, or the one finished() makes up for a lost day, into the day's index
    // row, counts and progress. Both paths meet here, so each is counted and saved alike.
    void record(const protocol::DayResult &result)
    {
        IndexEntry entry;
        entry.day = result.day;
        entry.status = result.status;
        entry.filters = m_job.filters;
        entry.message = result.message;
        stamp(entry);
        // What was found changed stays on the day's row after it is made again.
        if (const QString note = m_notes.value(dayKey(result.day)); !note.isEmpty())
            entry.message =
                entry.message.isEmpty() ? note : note + QStringLiteral("; ") + entry.message;
        QString current = archiveFileName(result.day, QStringLiteral(".pdf"));
        if (result.status == DayStatus::Complete) {
            const QDir dir(m_job.folder);
            entry.file = current;
            entry.pages = result.pages;
            entry.halfCarcasses = result.halfCarcasses;
            // The hash is taken from the file on disk, not from the worker's message. It is what a
            // later run compares in isCompleteAndUnchanged().
            entry.sha256 = sha256File(dir.filePath(entry.file));
            if (m_job.withWorkbook) {
                entry.workbook = archiveFileName(result.day, QStringLiteral(".xlsx"));
                entry.workbookSha256 = sha256File(dir.filePath(entry.workbook));
            }
            // An empty hash means the file is absent or unreadable, whatever the worker reported,
            // so the day fails instead of being recorded as complete.
            if (entry.sha256.isEmpty() || (m_job.withWorkbook && entry.workbookSha256.isEmpty())) {
                entry.status = DayStatus::Failed;
                entry.message = QStringLiteral("Arquivo do dia não encontrado após a gravação.");
            } else if (const QString fonts = fontsNotEmbedded(dir.filePath(entry.file));
                       !fonts.isEmpty()) {
                // Not PDF/A, so not complete: the next run makes the day again.
                entry.status = DayStatus::Failed;
                entry.message = QStringLiteral("O arquivo não é PDF/A: %1.").arg(fonts);
            }
        }
        // Uses the entry's status, not the worker's, because the checks above may have turned a
        // complete day into a failed one. A status other than complete or without openings counts
        // as failed.
        switch (entry.status) {
        case DayStatus::Complete:
            ++m_summary.written;
            break;
        case DayStatus::NoOpenings:
            ++m_summary.noOpenings;
            current += QStringLiteral(" (sem aberturas)");
            break;
        default:
            ++m_summary.failed;
            current += QStringLiteral(" (erro: %1)").arg(entry.message);
            break;
        }
        // The index is saved after each day, so a run that is killed keeps the rows of the days
        // already recorded.
        m_index.put(entry);
        writeIndex();
        ++m_progress.done;
        report(current);
    }

    void finished(Worker &w)
    {
        // Output may still be waiting when the process ends; reading it first lets a day whose
        // result has arrived be recorded as reported.
        readResults(w);
        // No replacement worker is started. Days still in the queue are left to the other workers,
        // and stay missing if there are none.
        if (w.current) {
            // The worker went away in the middle of a day: that day is not complete.
            protocol::DayResult lost;
            lost.day = *w.current;
            lost.status = DayStatus::Failed;
            lost.message =
                QStringLiteral("O processo de arquivo terminou antes de concluir o dia.");
            w.current.reset();
            record(lost);
        }
        // This runs inside the process's own signal, so the object must not be deleted here.
        // deleteLater() puts that off, and the released pointer marks the worker as ended.
        w.process.release()->deleteLater();
        m_loop.quit();
    }

    void checkCancel()
    {
        if (m_stopping || !m_job.cancelled || !m_job.cancelled())
            return;
        // Set once, it makes handOut() give out no further days. Workers are not killed: their
        // input is closed, and results that still arrive are recorded as usual.
        m_stopping = true;
        m_summary.interrupted = true;
        for (const auto &w : m_workers) {
            if (w->process)
                w->process->closeWriteChannel();
        }
    }

    void writeIndex()
    {
        try {
            // The whole index is written each time, so a later save that succeeds also carries the
            // rows of one that failed.
            m_index.write(m_job.folder);
        } catch (const std::exception &e) {
            // The files themselves are complete; the next run rebuilds what the index
            // failed to say.
            std::fprintf(stderr, "r10: %s\n", e.what());
        }
    }

    void report(const QString &current)
    {
        m_progress.current = current;
        // The callback is optional. It runs on the coordinator's thread, so while it works no
        // results are read and no days are handed out.
        if (m_job.progress)
            m_job.progress(m_progress);
    }

    // A reference, not a copy: the job must outlive the Coordinator.
    const ArchiveJob &m_job;
    ArchiveIndex m_index;
    QList<LineDay> m_queue;
    // Ended workers stay in the list with a null process, so loops over it must test process
    // first.
    std::vector<std::unique_ptr<Worker>> m_workers;
    ArchiveSummary m_summary;
    ArchiveProgress m_progress;
    QEventLoop m_loop;
    bool m_stopping = false;
    QString m_runTime;
    QHash<QString, QString> m_notes; ///< per day: what was found changed and moved aside
};

} // namespace

ArchiveSummary runArchive(const ArchiveJob &job)
{
    // The Coordinator lives just for this call, which blocks until the workers have ended;
    // exceptions from run() reach the caller.
    return Coordinator(job).run();
}

} // namespace archive
