/*
 * Produces report R10 without a window in four ways: a month archive, the worker side of that
 * archive, a single workbook and a printed copy. The outputs made here share one path: an R10Run
 * on the caller's connection, a selection resolved from the request, then start, and only after
 * that the report or its model is read. runArchive plans and configures the job, while
 * archiveLineDay makes one line-day and runArchiveWorker calls it for each day it reads. Both
 * panel outputs, the workbook sheet and the period PDF, treat a panel without data as absent
 * instead of failing.
 */
#include "batch/r10batch.h"

#include "archive/archiveplan.h"
#include "archive/workerprotocol.h"
#include "batch/archivechecks.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "engine/pdfdevice.h"
#include "engine/printerdevice.h"
#include "engine/printqueue.h"
#include "panel/painel.h"
#include "panel/painelpdf.h"
#include "panel/painelplanilha.h"
#include "reports/r10error.h"
#include "reports/r10pdfrun.h"
#include "reports/r10run.h"
#include "reports/r10workbook.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <csignal>
#include <memory>

namespace batch {

namespace {

// Starts the report of a request; false when the line-day has no opening that passes
// the filters (the one start failure that is not an error for the archive).
bool startOrNoOpenings(reports::R10Run &run, const reports::R10PdfRequest &request,
                       reports::R10Selection *started = nullptr)
{
    // Resolved outside the try: whatever this throws reaches the caller, and only a NoData from
    // start itself turns into false.
    const reports::R10Selection selection = reports::selectionFromRequest(run.data(), request);
    // Handed over before start, so the caller has the selection even when the result is false.
    if (started)
        *started = selection;
    try {
        run.start(selection);
    } catch (const reports::R10Error &e) {
        if (e.kind() == reports::ErrorKind::NoData)
            return false;
        throw;
    }
    return true;
}

// Needs a run that has been started, because the line name and the user are read from opening 0.
// Returns the device's result, which archiveLineDay records as the page count.
int writeArchivedPdf(reports::R10Run &run, const QString &fileName)
{
    const reports::R10Filtros &f = run.filtros();
    const QString linha =
        run.modeloLido().valorAbertura(0, QStringLiteral("DESCRICAO_LINHA")).toString();
    const QString date = f.dataAbate.toString(QStringLiteral("dd/MM/yyyy"));
    engine::PdfArchiveInfo info;
    info.title =
        QStringLiteral("R10 - Registro de pH em Meias Carcaças - %1 - %2").arg(linha, date);
    // The line id is a double; 'g' with 15 digits writes 12 as "12", without trailing decimals.
    info.description = QStringLiteral("Linha de produção %1 (%2), data do abate %3")
                           .arg(linha)
                           .arg(f.idLinhaProducao, 0, 'g', 15)
                           .arg(date);
    info.author = run.modeloLido().valorAbertura(0, QStringLiteral("USUARIO")).toString();
    engine::PdfDevice device(fileName);
    device.setArchiveInfo(info);
    return device.write(run.report());
}

// The panel with a report's filters (its lots aside: the panel has no lot filter).
panel::PainelPedido pedidoDoPainel(const reports::R10PdfRequest &filters, const QDate &from,
                                   const QDate &to, const QVector<double> &lines)
{
    // One request serves both panel outputs: the workbook passes the same day as start and end
    // with a single line, the archive passes its whole period with all its lines.
    panel::PainelPedido pedido;
    pedido.inicio = from;
    pedido.fim = to;
    pedido.linhas = lines;
    // The same fallback as in filtersText. The two must change together, or the recorded filters
    // would no longer describe the panel that was made.
    pedido.situacao = filters.situacao.value_or(2);
    pedido.habilitacoes = filters.habilitacoes;
    pedido.camaras = filters.camaras;
    pedido.idades = filters.idades;
    return pedido;
}

// The panel, or none when it counts no half carcass.
std::unique_ptr<panel::Painel> lerPainelOuNada(db::Connection &connection,
                                               const panel::PainelPedido &pedido)
{
    // The limits come from Global_Library at each call, so that object must exist before a panel
    // is asked for.
    try {
        return std::make_unique<panel::Painel>(panel::lerPainel(
            connection, pedido, panel::PainelLimites::fromSettings(Global_Library->settings())));
    } catch (const reports::R10Error &e) {
        // Only NoData becomes a null panel; a database failure, for example, must not pass for an
        // empty period.
        if (e.kind() != reports::ErrorKind::NoData)
            throw;
    }
    return nullptr;
}

// The workbook of a started report; with the panel, the "Painel" sheet of its line and
// day (openings whose half carcasses all fall out of the panel's count: the sheet says so).
int writeWorkbook(db::Connection &connection, reports::R10Run &run,
                  const reports::R10PdfRequest &request, const reports::R10Selection &selection,
                  const QString &fileName)
{
    // The run must already be started with this same selection: the rows come from its model, but
    // the panel is read separately from the selection's day and line.
    const reports::R10Modelo &modelo = run.modelo();
    if (!request.comPainel)
        return reports::R10Workbook::write(modelo, fileName);
    // Read before the write begins, so a panel that throws leaves the workbook unstarted.
    const std::unique_ptr<panel::Painel> painel = lerPainelOuNada(
        connection, pedidoDoPainel(request, selection.dataAbate, selection.dataAbate,
                                   {selection.idLinhaProducao}));
    // The callback borrows painel, which lives until this function returns. It passes a null
    // pointer when the panel counted nothing.
    return reports::R10Workbook::write(modelo, fileName, [&](lxw_workbook *book) {
        panel::escreverAbaPainel(book, painel.get());
    });
}

// "R10_painel_2024-05.pdf" for a whole month, else "R10_painel_2024-05-06_2024-05-11.pdf".
QString nomePainel(const QDate &from, const QDate &to)
{
    // Adding a month and stepping back a day finds the month's last day whatever its length: from
    // 2024-02-01 it goes to 2024-03-01 and back to 2024-02-29. A period ending on 2024-02-28
    // therefore gets the name with both dates.
    if (from.day() == 1 && to == from.addMonths(1).addDays(-1))
        return QStringLiteral("R10_painel_%1.pdf").arg(from.toString(QStringLiteral("yyyy-MM")));
    return QStringLiteral("R10_painel_%1_%2.pdf")
        .arg(from.toString(QStringLiteral("yyyy-MM-dd")),
             to.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

// Joins the situation and the non-empty lists in a fixed key order, for example
// "situacao=2;lote=10|11". Values stay in the order given, so lots 11 and 10 yield a different
// text from 10 and 11.
QString filtersText(const reports::R10PdfRequest &r)
{
    QStringList parts{QStringLiteral("situacao=%1").arg(r.situacao.value_or(2))};
    const auto list = [&](const char *name, const QStringList &values) {
        if (!values.isEmpty())
            parts << QString::fromUtf8(name) + QLatin1Char('=') + values.join(QLatin1Char('|'));
    };
    list("habilitacao", r.habilitacoes);
    list("lote", r.lotes);
    list("camara", r.camaras);
    list("idade", r.idades);
    return parts.join(QLatin1Char(';'));
}

LineDayFiles archiveLineDay(db::Connection &connection, const reports::R10PdfRequest &base,
                            const archive::LineDay &day, const QString &folder, bool withWorkbook)
{
    // Works on a copy, since the worker passes the same base again for its next day.
    reports::R10PdfRequest request = base;
    request.linha = day.line;
    request.data = day.date.toString(QStringLiteral("dd/MM/yyyy"));
    reports::R10Run run(connection);
    LineDayFiles files;
    reports::R10Selection selection;
    if (!startOrNoOpenings(run, request, &selection)) {
        // Returns before any file is written, with pages and half carcasses left at 0.
        files.noOpenings = true;
        return files;
    }
    const QDir dir(folder);
    files.pages =
        writeArchivedPdf(run, dir.filePath(archive::archiveFileName(day, QStringLiteral(".pdf"))));
    files.halfCarcasses = run.modelo().meiasCarcacas();
    // The PDF is already written by now; if the workbook throws, runArchiveWorker still answers
    // the whole day as failed.
    if (withWorkbook) {
        writeWorkbook(connection, run, request, selection,
                      dir.filePath(archive::archiveFileName(day, QStringLiteral(".xlsx"))));
    }
    return files;
}

// Handles one line at a time, so the answers go out in the order the days came in.
int runArchiveWorker(db::Connection &connection, const reports::R10PdfRequest &base,
                     const QString &folder, bool withWorkbook, std::FILE *in, std::FILE *out)
{
    // Ctrl+C reaches the whole process group, and a service manager's stop request every
    // process of the service; the coordinator decides, and a worker finishes the day in
    // hand so that no file is left half written. Its input ends when it is to stop.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The earlier handlers are kept and put back after the loop, so the signals are ignored only
    // while days are being made.
    struct sigaction previousInt = {};
    struct sigaction previousTerm = {};
    sigaction(SIGINT, &ignore, &previousInt);
    sigaction(SIGTERM, &ignore, &previousTerm);
    int failed = 0;
    // fgets stores at most 255 characters and a terminator per call, so a protocol line has to fit
    // in that.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, in)) {
        const std::optional<archive::LineDay> day =
            archive::protocol::parseDayLine(QByteArray(buffer));
        // A line that does not parse gets no answer and does not count as failed.
        if (!day)
            continue;
        archive::protocol::DayResult result;
        result.day = *day;
        // The try sits inside the loop so that one failing day does not end the worker. The
        // message goes both to the coordinator in the result line and to stderr.
        try {
            const LineDayFiles files = archiveLineDay(connection, base, *day, folder, withWorkbook);
            result.status =
                files.noOpenings ? archive::DayStatus::NoOpenings : archive::DayStatus::Complete;
            result.pages = files.pages;
            result.halfCarcasses = files.halfCarcasses;
        } catch (const std::exception &e) {
            result.status = archive::DayStatus::Failed;
            result.message = QString::fromUtf8(e.what());
            std::fprintf(stderr, "r10: %s: %s\n",
                         qPrintable(archive::archiveFileName(*day, QStringLiteral(".pdf"))),
                         e.what());
            ++failed;
        }
        const QByteArray line = archive::protocol::resultLine(result);
        std::fwrite(line.constData(), 1, line.size(), out);
        // Flushed after each day: output to a pipe is normally buffered, and the coordinator would
        // otherwise see no result until the buffer filled.
        std::fflush(out);
    }
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    return failed;
}

// Settles the lines, plans the days and checks the filters before it hands over the job, so a
// rejected filter stops the run before archive::runArchive is called.
archive::ArchiveSummary runArchive(db::Connection &connection, const ArchiveRequest &request,
                                   std::FILE *progress)
{
    const QDate from = QDate::fromString(request.from, QStringLiteral("dd/MM/yyyy"));
    const QDate to = QDate::fromString(request.to, QStringLiteral("dd/MM/yyyy"));
    QList<double> offered;
    {
        // The block ends the life of this data object before the long run starts; only the sorted
        // ids are kept.
        reports::R10Data data(connection);
        data.OpenLinhaProducao();
        for (data.Q_LinhaProducao.first(); !data.Q_LinhaProducao.eof(); data.Q_LinhaProducao.next())
            offered
                << data.Q_LinhaProducao.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat();
        std::sort(offered.begin(), offered.end());
    }
    // Drops repeated lines and keeps the first of each in the order asked: 3, 1, 3 becomes 3, 1.
    QList<double> lines;
    for (const double line : request.lines) {
        if (!lines.contains(line))
            lines << line;
    }
    if (lines.isEmpty())
        lines = offered;
    archive::ArchiveJob job;
    job.folder = request.folder;
    job.days = archive::planLineDays(from, to, lines);
    checkArchiveFilters(connection, lines, offered, request.filters);
    job.filters = filtersText(request.filters);
    job.force = request.force;
    job.runUser = connection.params().value(QStringLiteral("User_Name")).toUpper();
    job.database = databaseLabel(connection.params().value(QStringLiteral("Database")));
    job.withWorkbook = request.withWorkbook;
    job.workers = request.workers;
    job.workerProgram = request.workerProgram;
    job.workerArguments = request.workerArguments;
    job.cancelled = request.cancelled;
    // Captures the stream pointer by value, so the stream must stay open until the run returns. A
    // step without a current file prints as, for example, "[0/62] iniciando".
    job.progress = [progress](const archive::ArchiveProgress &p) {
        if (!progress)
            return;
        std::fprintf(progress, "[%d/%d] %s\n", p.done, p.total,
                     p.current.isEmpty() ? "iniciando" : qPrintable(p.current));
        std::fflush(progress);
    };
    if (request.filters.comPainel) {
        const QVector<double> painelLinhas(lines.begin(), lines.end());
        // The connection and the request are captured by reference, which holds because the job is
        // a local that runs before this function returns. Unlike the sheet in each workbook, this
        // makes one panel over the whole period and all the lines.
        job.periodFile = [&connection, &request, from, to, painelLinhas, progress] {
            const auto painel = lerPainelOuNada(
                connection, pedidoDoPainel(request.filters, from, to, painelLinhas));
            // An empty name tells the job that there is no period file.
            if (!painel)
                return QString();
            // The file is written under the full path, but the job gets the name relative to the
            // folder.
            const QString nome = nomePainel(from, to);
            panel::escreverPainelPdf(*painel, QDir(request.folder).filePath(nome));
            if (progress) {
                std::fprintf(progress, "[painel] %s\n", qPrintable(nome));
                std::fflush(progress);
            }
            return nome;
        };
    }
    return archive::runArchive(job);
}

int writeR10Workbook(db::Connection &connection, const reports::R10PdfRequest &request)
{
    // Refused before the run is created, so a request without an output file costs no query.
    if (request.fileName.isEmpty())
        throw reports::R10Error(reports::ErrorKind::BadRequest,
                                QStringLiteral("Nenhum arquivo de saída informado."));
    reports::R10Run run(connection);
    const reports::R10Selection selection = reports::selectionFromRequest(run.data(), request);
    // Here a day without openings reaches the caller as a NoData error, unlike in archiveLineDay,
    // where it is a normal result.
    run.start(selection);
    return writeWorkbook(connection, run, request, selection, request.fileName);
}

int printR10(db::Connection &connection, const reports::R10PdfRequest &request,
             const QString &printer, int copies)
{
    // The request and its data first, as every other output judges them: a wrong value or
    // a day without slaughter is that, whatever state the print service is in.
    reports::R10Run run(connection);
    run.start(reports::selectionFromRequest(run.data(), request));
    // The default printer by its name: the device prints on the one the service names.
    const engine::PrintQueue queue = engine::PrintQueue::find(printer);
    engine::PrinterDevice device(run.report());
    // The job as the print queue lists it: which report, which line, which day.
    device.printer().setDocName(
        QStringLiteral("R10 – %1 – %2")
            .arg(run.modeloLido().valorAbertura(0, QStringLiteral("DESCRICAO_LINHA")).toString(),
                 run.filtros().dataAbate.toString(QStringLiteral("dd/MM/yyyy"))));
    // Takes the queue's name and not the argument, which is empty when the default printer is
    // wanted.
    device.printer().setPrinterName(queue.name());
    // Zero or a negative count prints one copy.
    device.printer().setCopyCount(std::max(1, copies));
    return device.print();
}

} // namespace batch
