/*
 * Turns a request made without a window into a PDF of the report. The values are checked in two
 * stages: first what the request alone can show to be wrong, then the production line, which only
 * the database can confirm. The resulting selection starts an R10Run, and the device writes the
 * report that run holds. Failures leave as exceptions, so there is no partial result to test for.
 */
#include "reports/r10pdfrun.h"

#include "db/query.h"
#include "engine/pdfdevice.h"
#include "reports/filterlist.h"
#include "reports/r10error.h"
#include "reports/r10run.h"

namespace reports {

namespace {

// Tabs, carriage returns and line feeds fall in the Other_Control category; U+2028 and U+2029 have
// categories of their own and need the two extra tests. An empty text passes.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

void refuseControlCharacters(const char *what, const QStringList &values)
{
    for (const QString &value : values) {
        if (hasControlCharacter(value))
            throw R10Error(ErrorKind::BadRequest,
                           QStringLiteral("O valor de %1 contém um caractere de controle: cada "
                                          "valor é uma só linha.")
                               .arg(QString::fromUtf8(what)));
    }
}

} // namespace

R10Selection selectionFromRequest(R10Data &data, const R10PdfRequest &request)
{
    refuseControlCharacters("arquivo", {request.fileName});
    refuseControlCharacters("data", {request.data.value_or(QString())});
    refuseControlCharacters("habilitação", request.habilitacoes);
    refuseControlCharacters("lote", request.lotes);
    refuseControlCharacters("câmara", request.camaras);
    refuseControlCharacters("idade", request.idades);
    // The returned values are dropped: the call is here for its checks alone. The habilitações are
    // left out because they are text, not numbers.
    for (const QStringList *numbers : {&request.lotes, &request.camaras, &request.idades})
        FilterList::lineValues(*numbers, FilterList::Kind::Integer);

    // Every value that can be judged without the database is judged before it is read.
    R10Selection selection;
    selection.dataAbate = QDate::currentDate();
    // No date keeps today, while an empty text gives an invalid QDate that is let through on
    // purpose. "31/02/2024" is neither, so it is refused.
    if (request.data) {
        selection.dataAbate = QDate::fromString(*request.data, QStringLiteral("dd/MM/yyyy"));
        if (!request.data->isEmpty() && !selection.dataAbate.isValid())
            throw R10Error(
                ErrorKind::BadRequest,
                QStringLiteral("'%1' não é uma data válida (dd/mm/aaaa).").arg(*request.data));
    }
    if (request.situacao) {
        if (*request.situacao < 0 || *request.situacao > 2)
            throw R10Error(
                ErrorKind::BadRequest,
                QStringLiteral("A situação deve ser 0 (Conforme), 1 (Não Conforme) ou 2 (Todas)."));
        selection.situacao = *request.situacao;
    }

    data.OpenLinhaProducao();
    db::Query &linhas = data.Q_LinhaProducao;
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        const double id = linhas.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat();
        // Without a requested line the first row matches, so the order of the query decides the
        // default.
        if (!request.linha || *request.linha == id) {
            selection.idLinhaProducao = id;
            selection.descricaoLinha = linhas.fieldByName(QStringLiteral("DESCRICAO")).asString();
            selection.imprimeDataEmissao = data.LerImprimiDataEmissao(
                linhas.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
            break;
        }
    }
    if (request.linha && selection.idLinhaProducao == 0) {
        throw lineNotGranted(*request.linha);
    }

    selection.habilitacoes = request.habilitacoes;
    selection.lotes = request.lotes;
    selection.camaras = request.camaras;
    selection.idades = request.idades;
    return selection;
}

int writeR10Pdf(db::Connection &connection, const R10PdfRequest &request)
{
    if (request.fileName.isEmpty())
        throw R10Error(ErrorKind::BadRequest, QStringLiteral("Nenhum arquivo de saída informado."));
    // The selection is read through the run's own data object, so the run must exist before the
    // selection does.
    R10Run run(connection);
    run.start(selectionFromRequest(run.data(), request));
    engine::PdfDevice device(request.fileName);
    return device.write(run.report());
}

} // namespace reports
