#include "batch/r10batch.h"

#include "archive/archiveplan.h"
#include "archive/workerprotocol.h"
#include "batch/printservice.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "engine/pdfdevice.h"
#include "engine/printerdevice.h"
#include "reports/filterlist.h"
#include "reports/r10layout.h"
#include "reports/r10queries.h"
#include "reports/r10workbook.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <csignal>
#include <stdexcept>

namespace batch {

namespace {

// The report of a request on a connection: its data sets, filters and layout, started
// as the window starts one.
struct Started
{
    explicit Started(db::Connection &connection) : data(connection), layout(data, filtros)
    {
        layout.logoProvider = [] { return GetLogotipoEmpresa(); };
    }

    reports::R10Data data;
    reports::R10Filtros filtros;
    reports::R10Layout layout;
    QString linha;
};

void writeList(int chave, const QVector<QVariant> &values)
{
    ClearClausulaIn(chave);
    for (const QVariant &value : values) {
        AddClausulaIn(chave, value.typeId() == QMetaType::Int
                                 ? data::Variant::fromInteger(value.toInt())
                                 : data::Variant::fromString(value.toString()));
    }
}

// Opens the report's openings for the request; Q_Relatorio may be empty.
void start(Started &run, const reports::R10PdfRequest &request)
{
    using reports::FilterList;
    run.data.OpenLinhaProducao();
    db::Query &linhas = run.data.Q_LinhaProducao;
    linhas.first();
    if (request.linha) {
        while (!linhas.eof() &&
               linhas.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat() != *request.linha)
            linhas.next();
    }
    if (linhas.eof()) {
        throw std::runtime_error(
            request.linha
                ? QStringLiteral("A linha de produção %1 não está disponível para o usuário.")
                      .arg(*request.linha, 0, 'g', 15)
                      .toStdString()
                : std::string("Nenhuma linha de produção disponível para o usuário."));
    }
    QDate date = QDate::currentDate();
    if (request.data) {
        date = QDate::fromString(*request.data, QStringLiteral("dd/MM/yyyy"));
        if (!date.isValid())
            throw std::runtime_error(QStringLiteral("'%1' não é uma data válida (dd/mm/aaaa).")
                                         .arg(*request.data)
                                         .toStdString());
    }
    const FilterList camara = FilterList::fromLines(request.camaras, FilterList::Kind::Integer);
    const FilterList lote = FilterList::fromLines(request.lotes, FilterList::Kind::Integer);
    const FilterList procedencia =
        FilterList::fromLines(request.habilitacoes, FilterList::Kind::Text);
    const FilterList idade = FilterList::fromLines(request.idades, FilterList::Kind::Integer);
    writeList(reports::ChaveCamara, camara.values);
    writeList(reports::ChaveLote, lote.values);
    writeList(reports::ChaveProcedencia, procedencia.values);
    writeList(reports::ChaveIdade, idade.values);

    reports::R10Filtros &f = run.filtros;
    f.idLinhaProducao = linhas.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat();
    f.dataAbate = date;
    f.situacao = request.situacao.value_or(2);
    f.filtrarCamara = camara.filtrar;
    f.listaCamaraFiltro = camara.texto;
    f.filtrarLote = lote.filtrar;
    f.listaLoteFiltro = lote.texto;
    f.filtrarProcedencia = procedencia.filtrar;
    f.listaProcedenciaFiltro = procedencia.texto;
    f.filtrarIdade = idade.filtrar;
    f.listaIdadeFiltro = idade.texto;
    f.ImprimiDataEmissao = run.data.LerImprimiDataEmissao(
        linhas.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    run.linha = linhas.fieldByName(QStringLiteral("DESCRICAO")).asString();
    run.data.OpenRelatorio(f);
}

void startWithOpenings(Started &run, const reports::R10PdfRequest &request)
{
    start(run, request);
    if (run.data.Q_Relatorio.eof()) {
        throw std::runtime_error(
            QStringLiteral("Nenhuma abertura de câmara encontrada para a linha %1 em %2 com os "
                           "filtros informados.")
                .arg(run.linha, run.filtros.dataAbate.toString(QStringLiteral("dd/MM/yyyy")))
                .toStdString());
    }
}

// The PDF is written beside the target and renamed over it when complete.
int writeArchivedPdf(Started &run, const QString &fileName)
{
    engine::PdfArchiveInfo info;
    const QString date = run.filtros.dataAbate.toString(QStringLiteral("dd/MM/yyyy"));
    info.title =
        QStringLiteral("R10 - Registro de pH em Meias Carcaças - %1 - %2").arg(run.linha, date);
    info.description = QStringLiteral("Linha de produção %1 (%2), data do abate %3")
                           .arg(run.linha)
                           .arg(run.filtros.idLinhaProducao, 0, 'g', 15)
                           .arg(date);
    info.author = run.data.Q_Relatorio.fieldByName(QStringLiteral("USUARIO")).asString();
    const QString temp = fileName + QStringLiteral(".part");
    engine::PdfDevice device(temp);
    device.setArchiveInfo(info);
    int pages = 0;
    try {
        pages = device.write(run.layout.ppRelatorio);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) !=
        0) {
        QFile::remove(temp);
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".")
                                     .arg(fileName)
                                     .toStdString());
    }
    return pages;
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
    Started run(connection);
    start(run, request);
    LineDayFiles files;
    if (run.data.Q_Relatorio.eof()) {
        files.noOpenings = true;
        return files;
    }
    const QDir dir(folder);
    files.pages =
        writeArchivedPdf(run, dir.filePath(archive::archiveFileName(day, QStringLiteral(".pdf"))));
    files.halfCarcasses = run.layout.itensImpressos();
    if (withWorkbook) {
        reports::R10Workbook::write(
            run.data, run.filtros,
            dir.filePath(archive::archiveFileName(day, QStringLiteral(".xlsx"))));
    }
    return files;
}

int runArchiveWorker(db::Connection &connection, const reports::R10PdfRequest &base,
                     const QString &folder, bool withWorkbook, std::FILE *in, std::FILE *out)
{
    // Ctrl+C reaches the whole process group; the coordinator decides, and a worker
    // finishes the day in hand so that no file is left half written.
    std::signal(SIGINT, SIG_IGN);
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
    return failed;
}

archive::ArchiveSummary runArchive(db::Connection &connection, const ArchiveRequest &request,
                                   std::FILE *progress)
{
    const QDate from = QDate::fromString(request.from, QStringLiteral("dd/MM/yyyy"));
    const QDate to = QDate::fromString(request.to, QStringLiteral("dd/MM/yyyy"));
    QList<double> lines = request.lines;
    if (lines.isEmpty()) {
        reports::R10Data data(connection);
        data.OpenLinhaProducao();
        for (data.Q_LinhaProducao.first(); !data.Q_LinhaProducao.eof(); data.Q_LinhaProducao.next())
            lines
                << data.Q_LinhaProducao.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat();
        std::sort(lines.begin(), lines.end());
    }
    archive::ArchiveJob job;
    job.folder = request.folder;
    job.days = archive::planLineDays(from, to, lines);
    job.filters = filtersText(request.filters);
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
    Started run(connection);
    startWithOpenings(run, request);
    return reports::R10Workbook::write(run.data, run.filtros, request.fileName);
}

int printR10(db::Connection &connection, const reports::R10PdfRequest &request,
             const QString &printer, int copies)
{
    const PrintQueue queue = PrintQueue::find(printer);
    queue.checkAccepting();
    Started run(connection);
    startWithOpenings(run, request);
    engine::PrinterDevice device(run.layout.ppRelatorio);
    device.printer().setPrinterName(queue.name());
    device.printer().setCopyCount(std::max(1, copies));
    const int lastJob = queue.lastJobId();
    const int pages = device.print();
    queue.checkJobAccepted(lastJob, device.printer().docName());
    return pages;
}

} // namespace batch
