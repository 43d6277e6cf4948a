/*
 * Gives a host process its entry points for connecting, opening the R10 window and producing PDF,
 * workbook, print, archive and panel output. The host-contract routines run inside guarded and
 * report errors as exceptions; the batch exports return a status and a message instead. Most of
 * those pass through runBatch, which translates the request, checks that the module is ready,
 * connects if asked and then runs the export's own action. They share the single connection in
 * Global_Library, so either DBSyncXE or a request with connectionParams has to open it first, and
 * runBatch leaves it open for later calls.
 */
#include "module/r10report.h"

#include "archive/catchup.h"
#include "batch/r10batch.h"
#include "common/failure.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "module/connectionparams.h"
#include "module/modulelifecycle.h"
#include "panel/painel.h"
#include "panel/painelbotao.h"
#include "panel/painelpdf.h"
#include "panel/painelwindow.h"
#include "reports/r10pdfrun.h"
#include "reports/r10run.h"
#include "reports/rmaparegistrophv10.h"
#include "reports/showformulario.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

using common::Failure;
using common::FailureKind;

Failure badRequest(const QString &message)
{
    return Failure(FailureKind::BadRequest, message);
}

// What leaves a routine of the host contract is always a std::exception: the host has no
// other type of ours to catch (our types stay inside the module). A wrong request or
// configuration leaves as std::invalid_argument, as the contract tells a host.
template <typename Body> void guarded(Body body)
{
    try {
        body();
    } catch (const std::exception &e) {
        // Failure is a type of this module, so a refused request is rebuilt as a standard
        // exception carrying the same text. The bare rethrow below keeps the original object and
        // its dynamic type for the remaining kinds.
        const FailureKind kind = common::kindOf(e);
        if (kind == FailureKind::BadRequest || kind == FailureKind::NotGranted)
            throw std::invalid_argument(e.what());
        throw;
    } catch (...) {
        throw std::runtime_error("r10report: erro inesperado");
    }
}

void connect(const char *params)
{
    // Parsed before anything else is touched: a null text throws here and leaves an existing
    // connection open with its old parameters.
    const auto text = module::ConnectionParameterText::fromHost(params);
    if (module::lifecycle::widgetsAvailable())
        module::lifecycle::applicationWindow();
    db::Connection &connection = *Global_Library->DBXConnection;
    // A second call reconnects with the new parameters.
    connection.close();
    text.applyTo(connection.params());
    connection.open();
    // Reached only when open succeeded; a refused login leaves by exception with the connection
    // closed and the new parameters in place.
    module::lifecycle::runFirstAtApplicationEnd();
}

struct BatchResult
{
    int status = R10_PDF_OK;
    int pages = 0;
    std::string message;
};

// Copies a UTF-8 message, cut at a character boundary, always zero-terminated.
void copyMessage(const std::string &message, char *buffer, size_t size) noexcept
{
    // A host that wants no text may pass a null buffer or size 0, and nothing is written.
    if (!buffer || size == 0)
        return;
    // One byte is kept for the terminator. While the first byte left out is a UTF-8 continuation
    // byte (10xxxxxx), the cut moves back to the start of that character. "não" is 4 bytes; with
    // size 3, n starts at 2, byte 2 is the second half of "ã", so n drops to 1 and the buffer
    // holds "n". A message that fits has n equal to its size and skips the loop.
    size_t n = std::min(message.size(), size - 1);
    while (n > 0 && n < message.size() && (static_cast<unsigned char>(message[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, message.data(), n);
    buffer[n] = '\0';
}

// A null array is accepted with count 0 and gives an empty list. `what` names the list in the
// message, so the host learns which of its arrays was wrong.
QStringList textList(const char *const *values, size_t count, const char *what)
{
    if (count > 0 && !values)
        throw badRequest(QStringLiteral("Ex_R10GerarPdf: lista de %1 sem valores (ponteiro nulo)")
                             .arg(QString::fromUtf8(what)));
    QStringList list;
    for (size_t i = 0; i < count; ++i) {
        if (!values[i])
            throw badRequest(QStringLiteral("Ex_R10GerarPdf: valor nulo na lista de %1")
                                 .arg(QString::fromUtf8(what)));
        list << QString::fromUtf8(values[i]);
    }
    return list;
}

// A host's request as this module reads it: the fields its header had (structSize), the
// later ones at their zero default. `firstSize` is the size of the first release that
// carried structSize, so a request of an older host is still understood.
template <typename Request>
Request sizedRequest(const Request &in, size_t firstSize, const char *what)
{
    // Both bounds guard the memcpy below: the lower one ensures that the fields every host must
    // supply are there, the upper one that the copy does not run past `request`. A host built
    // against a larger, later structure is refused rather than having its extra fields dropped
    // unnoticed.
    if (in.structSize < firstSize || in.structSize > sizeof(Request))
        throw badRequest(QStringLiteral("%1: tamanho do pedido (structSize) %2 não é o de nenhuma "
                                        "versão deste módulo (esperado %3; preencha structSize "
                                        "com sizeof)")
                             .arg(QString::fromUtf8(what))
                             .arg(in.structSize)
                             .arg(sizeof(Request)));
    // Value-initialised first, so fields beyond the host's structSize read as zero or null. Code
    // after this must treat zero as "not given" for any field added later. structSize itself keeps
    // the host's value.
    Request request{};
    std::memcpy(static_cast<void *>(&request), &in, in.structSize);
    return request;
}

// Measured to the end of a named field instead of with sizeof, so the minimum stays put when
// fields are appended to the structure. Inserting or reordering fields before that point would
// change it and break older hosts.
constexpr size_t kPdfRequestFirstSize = offsetof(R10PdfRequest, ageCount) + sizeof(size_t);
constexpr size_t kArchiveRequestFirstSize = offsetof(R10ArchiveRequest, force) + sizeof(int);

// Builds the report's own request from the C structure, with the strings copied, so the result
// does not depend on the host's memory. `needsOutput` is false for exports that write no file of
// their own or take its path from another request; outputPath is then neither required nor read.
reports::R10PdfRequest requestFromHost(const R10PdfRequest &host, bool needsOutput = true)
{
    const R10PdfRequest in = sizedRequest(host, kPdfRequestFirstSize, "Ex_R10GerarPdf");
    reports::R10PdfRequest request;
    if (needsOutput && (!in.outputPath || !*in.outputPath))
        throw badRequest(QStringLiteral("Ex_R10GerarPdf: nenhum arquivo de saída informado"));
    if (needsOutput)
        request.fileName = QString::fromUtf8(in.outputPath);
    if (in.line != 0)
        request.linha = in.line;
    if (in.date)
        request.data = QString::fromUtf8(in.date);
    // The host's constants and the report's numbers are separate codes (all 2, conforming 0,
    // non-conforming 1). An unknown value is refused, since passing it on would silently select
    // something else.
    switch (in.situation) {
    case R10_SITUACAO_TODAS:
        request.situacao = 2;
        break;
    case R10_SITUACAO_CONFORME:
        request.situacao = 0;
        break;
    case R10_SITUACAO_NAO_CONFORME:
        request.situacao = 1;
        break;
    default:
        throw badRequest(
            QStringLiteral("Ex_R10GerarPdf: situação desconhecida: %1").arg(in.situation));
    }
    request.habilitacoes = textList(in.habilitations, in.habilitationCount, "habilitações");
    request.lotes = textList(in.lots, in.lotCount, "lotes");
    request.camaras = textList(in.chambers, in.chamberCount, "câmaras");
    request.idades = textList(in.ages, in.ageCount, "idades");
    request.comPainel = in.withPanel != 0;
    return request;
}

// The export status of each kind of failure, the one place they are paired; r10host
// turns the status into its exit status (host/exitcodes.h), so the same input gives the
// same status on every export and the same exit status on every path.
int statusOf(FailureKind kind)
{
    switch (kind) {
    case FailureKind::BadRequest:
    case FailureKind::NotGranted:
        return R10_PDF_BAD_REQUEST;
    case FailureKind::NoData:
        return R10_PDF_NOTHING_TO_REPORT;
    case FailureKind::Output:
        return R10_PDF_FILE_ERROR;
    case FailureKind::NotReady:
        return R10_PDF_NOT_READY;
    case FailureKind::Divergent:
        return R10_PDF_DIVERGENT;
    case FailureKind::Database:
    case FailureKind::Internal:
        break;
    }
    // Database and Internal failures end here. The switch has no default, so a compiler that warns
    // about unhandled enumerators points out a new FailureKind that has no status yet.
    return R10_PDF_REPORT_ERROR;
}

// An outcome of the batch call with a status that is not a kind of failure: the
// connection asked for by the request refused, or an archive left incomplete.
struct BatchFailure
{
    int status;
    std::string message;
};

// Nothing leaves here as an exception: a C host has no way to catch one. `action` runs
// the request on the connection and returns the count the export hands back.
template <typename Action>
BatchResult runBatch(const R10PdfRequest *hostRequest, bool needsOutput, Action action) noexcept
{
    BatchResult result;
    try {
        if (!hostRequest)
            throw badRequest(QStringLiteral("Ex_R10GerarPdf: pedido nulo"));
        const reports::R10PdfRequest request = requestFromHost(*hostRequest, needsOutput);
        module::lifecycle::ensureReady();
        // Text layout and the PDF writer need the GUI side of Qt; without it Qt would end
        // the host process.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            throw Failure(FailureKind::NotReady,
                          QStringLiteral("Ex_R10GerarPdf: o relatório em PDF precisa de uma "
                                         "QGuiApplication (ou QApplication) no host; este "
                                         "processo só tem uma QCoreApplication"));
        if (hostRequest->connectionParams) {
            // A database failure while connecting gets its own status, so the host can tell a
            // refused login from a query that failed later. Other kinds, such as a parameter text
            // that cannot be used, go on to the outer handler and statusOf.
            try {
                connect(hostRequest->connectionParams);
            } catch (const std::exception &e) {
                if (common::kindOf(e) != FailureKind::Database)
                    throw;
                throw BatchFailure{R10_PDF_CONNECT_ERROR, e.what()};
            }
        }
        // Without connectionParams the request relies on a connection opened by an earlier call.
        if (!Global_Library->DBXConnection->connected())
            throw Failure(FailureKind::NotReady,
                          QStringLiteral("Ex_R10GerarPdf: o módulo não está conectado ao banco "
                                         "de dados (chame DBSyncXE antes)"));
        result.pages = action(*Global_Library->DBXConnection, request);
    } catch (const BatchFailure &failure) {
        result.status = failure.status;
        result.message = failure.message;
    } catch (const std::exception &e) {
        result.status = statusOf(common::kindOf(e));
        result.message = e.what();
    } catch (...) {
        result.status = R10_PDF_REPORT_ERROR;
        result.message = "Ex_R10GerarPdf: erro inesperado";
    }
    return result;
}

// The loader runs this while loading the library, before the host can call an export.
__attribute__((constructor)) void libraryLoaded()
{
    module::lifecycle::load();
    panel::instalarPainelNaJanelaR10();
}

__attribute__((destructor)) void libraryUnloaded()
{
    module::lifecycle::unload();
}

// What every batch export hands back to a C host: the count, the message, the status.
int handBack(const BatchResult &result, int *count, char *errorText, size_t errorTextSize)
{
    // The count is written on failure too, as 0, so a host never reads an old value; a null
    // pointer means that it does not want one.
    if (count)
        *count = result.pages;
    copyMessage(result.message, errorText, errorTextSize);
    return result.status;
}

} // namespace

extern "C" {

// The two unnamed parameters only keep the host's calling layout and are ignored. Connecting needs
// a ready module, so ensureReady comes first.
R10_EXPORT void R10_REGISTER_CALL DBSyncXE(void *, void *, const char *Params)
{
    guarded([Params] {
        module::lifecycle::ensureReady();
        connect(Params);
    });
}

R10_EXPORT void R10_STDCALL SetEmpresa(double Codigo)
{
    guarded([Codigo] {
        module::lifecycle::ensureReady();
        Global_Library->SetEmpresa(Codigo);
    });
}

R10_EXPORT void LibExit(void)
{
    guarded([] {
        // Only ensureCallable, not ensureReady as in the other host routines. The release calls
        // that follow must stay ahead of lifecycle::exit, for the reason given below.
        module::lifecycle::ensureCallable();
        // Windows the host leaves open until unload lose their data sets while the
        // connection still exists.
        TF_RMapaRegistroPHV10::ReleaseAllData();
        TF_PainelPH::ReleaseAllConnections();
        module::lifecycle::exit();
    });
}

R10_EXPORT void R10_REGISTER_CALL Ex_F_RMapaRegistroPHV10(void *, unsigned char Modal)
{
    guarded([Modal] {
        module::lifecycle::ensureReady();
        // Every call makes a new window and points the global at it, so the global refers to the
        // latest one only. A nonzero Modal asks for a modal window.
        F_RMapaRegistroPHV10 = new TF_RMapaRegistroPHV10(module::lifecycle::applicationWindow());
        reports::ShowFormulario(F_RMapaRegistroPHV10, Modal != 0);
    });
}

R10_EXPORT int Ex_R10GerarPdf(const R10PdfRequest *request, int *pages, char *errorText,
                              size_t errorTextSize)
{
    const BatchResult result = runBatch(request, true, reports::writeR10Pdf);
    return handBack(result, pages, errorText, errorTextSize);
}

R10_EXPORT int Ex_R10GerarPlanilha(const R10PdfRequest *request, int *rows, char *errorText,
                                   size_t errorTextSize)
{
    const BatchResult result = runBatch(request, true, batch::writeR10Workbook);
    return handBack(result, rows, errorText, errorTextSize);
}

R10_EXPORT int Ex_R10Imprimir(const R10PdfRequest *request, const char *printer, int copies,
                              int *pages, char *errorText, size_t errorTextSize)
{
    // A null printer becomes a null QString, and printR10 receives it as "none named".
    const QString printerName = printer ? QString::fromUtf8(printer) : QString();
    const BatchResult result =
        runBatch(request, false, [&](db::Connection &connection, const reports::R10PdfRequest &r) {
            return batch::printR10(connection, r, printerName, copies);
        });
    return handBack(result, pages, errorText, errorTextSize);
}

// Runs a whole archive, or one worker's share of it when `worker` is set. Unlike the other
// runBatch exports it hands back no count: the outcome is in the status and the summary text. That
// text is built in the action but kept in locals outside it, because an ordinary return from
// runBatch carries only a number.
R10_EXPORT int Ex_R10Arquivar(const R10ArchiveRequest *request, char *errorText,
                              size_t errorTextSize)
{
    // Stands in when the host gives no filters. structSize must be filled in, or sizedRequest
    // would refuse it. It also takes the place of a null request, so that the action runs and can
    // refuse it with a message naming this export.
    static const R10PdfRequest noFilters = [] {
        R10PdfRequest r{};
        r.structSize = sizeof r;
        return r;
    }();
    std::string summary;
    bool nothingToReport = false;
    BatchResult result = runBatch(
        request && request->filters ? request->filters : &noFilters, false,
        [&](db::Connection &connection, const reports::R10PdfRequest &filters) {
            if (!request)
                throw badRequest(QStringLiteral("Ex_R10Arquivar: pedido nulo"));
            const R10ArchiveRequest in =
                sizedRequest(*request, kArchiveRequestFirstSize, "Ex_R10Arquivar");
            if (!in.folder || !*in.folder)
                throw badRequest(
                    QStringLiteral("Ex_R10Arquivar: nenhuma pasta de arquivo informada"));
            const QString folder = QString::fromUtf8(in.folder);
            // In worker mode the exchange runs over stdin and stdout, so nothing else in the
            // process may print to stdout. Only the folder, the filters and withWorkbook count
            // here; period, lines and worker command are not read. The summary stays empty.
            if (in.worker)
                return batch::runArchiveWorker(connection, filters, folder, in.withWorkbook != 0,
                                               stdin, stdout);
            batch::ArchiveRequest archive;
            archive.folder = folder;
            archive.from = QString::fromUtf8(in.from ? in.from : "");
            archive.to = QString::fromUtf8(in.to ? in.to : "");
            // A null `lines` gives an empty list whatever lineCount says.
            for (size_t i = 0; i < in.lineCount && in.lines; ++i)
                archive.lines << in.lines[i];
            archive.filters = filters;
            archive.withWorkbook = in.withWorkbook != 0;
            archive.force = in.force != 0;
            // Zero, which is also what an older, shorter request reads as, or a negative number
            // selects two workers.
            archive.workers = in.workers > 0 ? in.workers : 2;
            if (in.workerCommandCount == 0 || !in.workerCommand)
                throw badRequest(
                    QStringLiteral("Ex_R10Arquivar: nenhum comando de processo de arquivo"));
            // The first element is the program and the rest are its arguments, so {"r10host", "x"}
            // starts r10host with the single argument "x".
            archive.workerProgram = QString::fromUtf8(in.workerCommand[0]);
            for (size_t i = 1; i < in.workerCommandCount; ++i)
                archive.workerArguments << QString::fromUtf8(in.workerCommand[i]);
            // The host may change this integer while the run is under way; volatile makes each
            // poll read memory again. Only the pointer is copied, so the integer must exist until
            // the call returns. A null pointer means that the run cannot be cancelled this way.
            volatile const int *cancel = in.cancel;
            archive.cancelled = [cancel] { return cancel && *cancel != 0; };
            // `quiet` passes a null stream in place of stderr for the progress output.
            const archive::ArchiveSummary s =
                batch::runArchive(connection, archive, in.quiet ? nullptr : stderr);
            summary =
                QStringLiteral(
                    "%1 gravado(s), %2 mantido(s), %3 sem aberturas, %4 com erro, %5 faltando%6")
                    .arg(s.written)
                    .arg(s.kept)
                    .arg(s.noOpenings)
                    .arg(s.failed)
                    .arg(s.missing)
                    .arg(s.interrupted ? QStringLiteral(" (interrompido)") : QString())
                    .toStdString();
            if (!s.divergent.isEmpty())
                summary += "; " + std::to_string(s.divergent.size()) + " divergente(s): " +
                           s.divergent.join(QStringLiteral("; ")).toStdString();
            // Before an incomplete run: the files are moved aside now, and the next run,
            // which completes the folder, finds nothing left to tell.
            if (!s.divergent.isEmpty())
                throw BatchFailure{R10_PDF_DIVERGENT,
                                   "Arquivos divergentes do índice movidos para divergentes/: " +
                                       summary};
            if (!s.complete())
                throw BatchFailure{R10_PDF_INCOMPLETE,
                                   "Arquivo incompleto: " + summary +
                                       "; o índice R10_indice.csv diz quais dias faltam."};
            // Only reached by a complete run without divergent files. Days written now and days
            // kept from before both count as content: 0 written and 0 kept with 31 days without
            // openings is a period with nothing to report, while 0 written and 30 kept is a normal
            // success.
            nothingToReport = s.written + s.kept == 0;
            return 0;
        });
    // A failure keeps the message runBatch took from the exception; the summary replaces it only
    // on success. The next test then turns a successful but empty period into its own status.
    if (result.status == R10_PDF_OK)
        result.message = summary;
    if (result.status == R10_PDF_OK && nothingToReport) {
        result.status = R10_PDF_NOTHING_TO_REPORT;
        result.message = "Nenhum dia do período tem aberturas de câmara: " + summary;
    }
    copyMessage(result.message, errorText, errorTextSize);
    return result.status;
}

// Lists, separated by blanks, the folder names of the months that still need archiving. It looks
// only at the archive folder, so it bypasses runBatch and works without a database connection or a
// GUI application. `months` is written only when everything succeeded.
R10_EXPORT int Ex_R10MesesDoArquivo(const char *folder, const char *lastMonth, int maxMonths,
                                    char *months, size_t monthsSize, char *errorText,
                                    size_t errorTextSize)
{
    int status = R10_PDF_OK;
    std::string message;
    try {
        module::lifecycle::ensureCallable();
        if (!folder || !*folder)
            throw std::invalid_argument("Ex_R10MesesDoArquivo: nenhuma pasta de arquivo informada");
        const QString monthText = QString::fromUtf8(lastMonth ? lastMonth : "");
        // The format has no day, so Qt takes the first: "2024-03" becomes 1 March 2024. A null or
        // empty month gives an invalid date and is refused just below.
        const QDate last = QDate::fromString(monthText, QStringLiteral("yyyy-MM"));
        if (!last.isValid())
            throw std::invalid_argument(
                QStringLiteral("Ex_R10MesesDoArquivo: '%1' não é um mês (aaaa-mm)")
                    .arg(monthText)
                    .toStdString());
        if (maxMonths < 1 || maxMonths > archive::kMaxCatchUpMonths)
            throw std::invalid_argument("Ex_R10MesesDoArquivo: o número de meses vai de 1 a " +
                                        std::to_string(archive::kMaxCatchUpMonths) + ", não " +
                                        std::to_string(maxMonths));
        const QDir dir(QString::fromUtf8(folder));
        QStringList names;
        // monthsToCatchUp chooses the months; the lambda only tells it the state of each month's
        // folder under `dir`.
        for (const QDate &month : archive::monthsToCatchUp(last, maxMonths, [&](const QDate &m) {
                 return archive::monthFolderState(dir.filePath(archive::monthFolderName(m)), m);
             }))
            names << archive::monthFolderName(month);
        const std::string list = names.join(QLatin1Char(' ')).toStdString();
        // Checked before copying because copyMessage would cut the list, and a shortened list
        // looks like a complete one. The terminator needs a byte: a list of 15 bytes requires
        // monthsSize 16, and the message states that number, so the host can call again with
        // enough room.
        if (!months || list.size() >= monthsSize)
            throw std::invalid_argument("Ex_R10MesesDoArquivo: a área dos meses tem " +
                                        std::to_string(months ? monthsSize : 0) +
                                        " bytes; são precisos " + std::to_string(list.size() + 1));
        copyMessage(list, months, monthsSize);
    } catch (const std::invalid_argument &e) {
        status = R10_PDF_BAD_REQUEST;
        message = e.what();
    } catch (const std::exception &e) {
        status = R10_PDF_NOT_READY;
        message = e.what();
    }
    copyMessage(message, errorText, errorTextSize);
    return status;
}

// Writes the pH panel to a PDF and hands back what escreverPainelPdf returns as the page count.
// Period, lines and output path come from the panel request, while situation, habilitations,
// chambers and ages come from the shared filters. The filters' own line and date are not used.
R10_EXPORT int Ex_R10GerarPainel(const R10PanelRequest *request, int *pages, char *errorText,
                                 size_t errorTextSize)
{
    static const R10PdfRequest noFilters = [] {
        R10PdfRequest r{};
        r.structSize = sizeof r;
        return r;
    }();
    const BatchResult result = runBatch(
        request && request->filters ? request->filters : &noFilters, false,
        [&](db::Connection &connection, const reports::R10PdfRequest &filters) {
            if (!request)
                throw badRequest(QStringLiteral("Ex_R10GerarPainel: pedido nulo"));
            // With the minimum equal to the full size, only a structSize of exactly
            // sizeof(R10PanelRequest) is accepted.
            const R10PanelRequest in =
                sizedRequest(*request, sizeof(R10PanelRequest), "Ex_R10GerarPainel");
            if (!in.outputPath || !*in.outputPath)
                throw badRequest(
                    QStringLiteral("Ex_R10GerarPainel: nenhum arquivo de saída informado"));
            // Refused instead of ignored, so that nobody takes a panel of all lots for a filtered
            // one.
            if (!filters.lotes.isEmpty())
                throw badRequest(QStringLiteral("O painel de pH não filtra por lote."));
            panel::PainelPedido pedido;
            // An empty or null text is allowed and passes on an invalid QDate, meaning that no
            // date was given. Text that is present but no real date, such as "31/02/2024", is
            // refused; otherwise it would look just like a missing one.
            const auto dataDe = [](const char *text, const char *what) {
                const QString given = QString::fromUtf8(text ? text : "");
                const QDate date = QDate::fromString(given, QStringLiteral("dd/MM/yyyy"));
                if (!given.isEmpty() && !date.isValid())
                    throw badRequest(
                        QStringLiteral("'%1' não é uma data válida (dd/mm/aaaa) para a %2.")
                            .arg(given, QString::fromUtf8(what)));
                return date;
            };
            pedido.inicio = dataDe(in.from, "data inicial");
            pedido.fim = dataDe(in.to, "data final");
            for (size_t i = 0; i < in.lineCount && in.lines; ++i)
                pedido.linhas << in.lines[i];
            // 2 is the report's number for all situations, the same one requestFromHost assigns.
            pedido.situacao = filters.situacao.value_or(2);
            pedido.habilitacoes = filters.habilitacoes;
            pedido.camaras = filters.camaras;
            pedido.idades = filters.idades;
            // Read from the settings on each call, so changed limits apply to the next panel.
            const panel::PainelLimites limites =
                panel::PainelLimites::fromSettings(Global_Library->settings());
            const panel::Painel painel = panel::lerPainel(connection, pedido, limites);
            return panel::escreverPainelPdf(painel, QString::fromUtf8(in.outputPath));
        });
    return handBack(result, pages, errorText, errorTextSize);
}

} // extern "C"
