#include "batch/r10batch.h"

#include "archive/archiveplan.h"
#include "archive/workerprotocol.h"
#include "batch/archivechecks.h"
#include "batch/printservice.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "engine/pdfdevice.h"
#include "engine/printerdevice.h"
#include "panel/painel.h"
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
#include <stdexcept>

namespace batch {

namespace {

// Starts the report of a request; false when the line-day has no opening that passes
// the filters (the one start failure that is not an error for the archive).
bool startOrNoOpenings(reports::R10Run &run, const reports::R10PdfRequest &request)
{
    const reports::R10Selection selection = reports::selectionFromRequest(run.data(), request);
    try {
        run.start(selection);
    } catch (const reports::R10Error &e) {
        if (e.kind() == reports::ErrorKind::NoData)
            return false;
        throw;
    }
    return true;
}

int writeArchivedPdf(reports::R10Run &run, const QString &fileName)
{
    const reports::R10Filtros &f = run.filtros();
    const QString linha =
        run.modelo().valorAbertura(0, QStringLiteral("DESCRICAO_LINHA")).toString();
    const QString date = f.dataAbate.toString(QStringLiteral("dd/MM/yyyy"));
    engine::PdfArchiveInfo info;
    info.title =
        QStringLiteral("R10 - Registro de pH em Meias Carcaças - %1 - %2").arg(linha, date);
    info.description = QStringLiteral("Linha de produção %1 (%2), data do abate %3")
                           .arg(linha)
                           .arg(f.idLinhaProducao, 0, 'g', 15)
                           .arg(date);
    info.author = run.modelo().valorAbertura(0, QStringLiteral("USUARIO")).toString();
    engine::PdfDevice device(fileName);
    device.setArchiveInfo(info);
    return device.write(run.report());
}

} // namespace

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
    reports::R10PdfRequest request = base;
    request.linha = day.line;
    request.data = day.date.toString(QStringLiteral("dd/MM/yyyy"));
    reports::R10Run run(connection);
    LineDayFiles files;
    if (!startOrNoOpenings(run, request)) {
        files.noOpenings = true;
        return files;
    }
    const QDir dir(folder);
    files.pages =
        writeArchivedPdf(run, dir.filePath(archive::archiveFileName(day, QStringLiteral(".pdf"))));
    files.halfCarcasses = run.modelo().meiasCarcacas();
    if (withWorkbook) {
        reports::R10Workbook::write(
            run.modelo(), dir.filePath(archive::archiveFileName(day, QStringLiteral(".xlsx"))));
    }
    return files;
}

int runArchiveWorker(db::Connection &connection, const reports::R10PdfRequest &base,
                     const QString &folder, bool withWorkbook, std::FILE *in, std::FILE *out)
{
    // Ctrl+C reaches the whole process group, and a service manager's stop request every
    // process of the service; the coordinator decides, and a worker finishes the day in
    // hand so that no file is left half written. Its input ends when it is to stop.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction previousInt = {};
    struct sigaction previousTerm = {};
    sigaction(SIGINT, &ignore, &previousInt);
    sigaction(SIGTERM, &ignore, &previousTerm);
    int failed = 0;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, in)) {
        const std::optional<archive::LineDay> day =
            archive::protocol::parseDayLine(QByteArray(buffer));
        if (!day)
            continue;
        archive::protocol::DayResult result;
        result.day = *day;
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
        std::fflush(out);
    }
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    return failed;
}

archive::ArchiveSummary runArchive(db::Connection &connection, const ArchiveRequest &request,
                                   std::FILE *progress)
{
    const QDate from = QDate::fromString(request.from, QStringLiteral("dd/MM/yyyy"));
    const QDate to = QDate::fromString(request.to, QStringLiteral("dd/MM/yyyy"));
    QList<double> offered;
    {
        reports::R10Data data(connection);
        data.OpenLinhaProducao();
        for (data.Q_LinhaProducao.first(); !data.Q_LinhaProducao.eof(); data.Q_LinhaProducao.next())
            offered
                << data.Q_LinhaProducao.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat();
        std::sort(offered.begin(), offered.end());
    }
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
    job.progress = [progress](const archive::ArchiveProgress &p) {
        if (!progress)
            return;
        std::fprintf(progress, "[%d/%d] %s\n", p.done, p.total,
                     p.current.isEmpty() ? "iniciando" : qPrintable(p.current));
        std::fflush(progress);
    };
    return archive::runArchive(job);
}

int writeR10Workbook(db::Connection &connection, const reports::R10PdfRequest &request)
{
    if (request.fileName.isEmpty())
        throw std::invalid_argument("Nenhum arquivo de saída informado.");
    reports::R10Run run(connection);
    const reports::R10Selection selection = reports::selectionFromRequest(run.data(), request);
    run.start(selection);
    if (!request.comPainel)
        return reports::R10Workbook::write(run.modelo(), request.fileName);
    // The panel of the workbook's own line and day, with the report's filters.
    panel::PainelPedido pedido;
    pedido.inicio = pedido.fim = selection.dataAbate;
    pedido.linhas = {selection.idLinhaProducao};
    pedido.situacao = selection.situacao;
    pedido.habilitacoes = selection.habilitacoes;
    pedido.camaras = selection.camaras;
    pedido.idades = selection.idades;
    std::unique_ptr<panel::Painel> painel;
    try {
        painel = std::make_unique<panel::Painel>(panel::lerPainel(
            connection, pedido, panel::PainelLimites::fromSettings(Global_Library->settings())));
    } catch (const reports::R10Error &e) {
        // Openings whose half carcasses all fall out of the panel's count: the sheet says so.
        if (e.kind() != reports::ErrorKind::NoData)
            throw;
    }
    return reports::R10Workbook::write(run.modelo(), request.fileName, [&](lxw_workbook *book) {
        panel::escreverAbaPainel(book, painel.get());
    });
}

int printR10(db::Connection &connection, const reports::R10PdfRequest &request,
             const QString &printer, int copies)
{
    const PrintQueue queue = PrintQueue::find(printer);
    queue.checkAccepting();
    reports::R10Run run(connection);
    run.start(reports::selectionFromRequest(run.data(), request));
    engine::PrinterDevice device(run.report());
    // The job as the print queue lists it: which report, which line, which day.
    device.printer().setDocName(
        QStringLiteral("R10 – %1 – %2")
            .arg(run.data().Q_Relatorio.fieldByName(QStringLiteral("DESCRICAO_LINHA")).asString(),
                 run.filtros().dataAbate.toString(QStringLiteral("dd/MM/yyyy"))));
    device.printer().setPrinterName(queue.name());
    device.printer().setCopyCount(std::max(1, copies));
    const int lastJob = queue.lastJobId();
    const int pages = device.print();
    queue.checkJobAccepted(lastJob, device.printer().docName());
    return pages;
}

} // namespace batch
