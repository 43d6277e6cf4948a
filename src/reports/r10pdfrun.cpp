#include "reports/r10pdfrun.h"

#include "reports/nullabledateedit.h"
#include "reports/rmaparegistrophv10.h"

#include <QPlainTextEdit>
#include <memory>
#include <stdexcept>

namespace reports {

R10PdfRequest R10PdfRequest::fromText(const QString &text)
{
    R10PdfRequest request;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            throw std::invalid_argument("PDF request: line without '=': " + line.toStdString());
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        bool ok = true;
        if (name == u"pdf") {
            request.fileName = value;
        } else if (name == u"line") {
            request.linha = value.toDouble(&ok);
        } else if (name == u"date") {
            request.data = value;
        } else if (name == u"situation") {
            request.situacao = value.toInt(&ok);
            ok = ok && *request.situacao >= 0 && *request.situacao <= 2;
        } else if (name == u"habilitation") {
            request.habilitacoes << value;
        } else if (name == u"lot") {
            request.lotes << value;
        } else if (name == u"chamber") {
            request.camaras << value;
        } else if (name == u"age") {
            request.idades << value;
        } else {
            throw std::invalid_argument("PDF request: unknown item " + name.toStdString());
        }
        if (!ok)
            throw std::invalid_argument("PDF request: bad value for " + name.toStdString() + ": " + value.toStdString());
    }
    if (request.fileName.isEmpty())
        throw std::invalid_argument("PDF request: no output file");
    return request;
}

QString R10PdfRequest::toText() const
{
    QStringList lines{QStringLiteral("pdf=") + fileName};
    if (linha)
        lines << QStringLiteral("line=") + QString::number(*linha, 'g', 15);
    if (data)
        lines << QStringLiteral("date=") + *data;
    if (situacao)
        lines << QStringLiteral("situation=") + QString::number(*situacao);
    for (const QString &v : habilitacoes)
        lines << QStringLiteral("habilitation=") + v;
    for (const QString &v : lotes)
        lines << QStringLiteral("lot=") + v;
    for (const QString &v : camaras)
        lines << QStringLiteral("chamber=") + v;
    for (const QString &v : idades)
        lines << QStringLiteral("age=") + v;
    return lines.join(QLatin1Char('\n'));
}

int runPdfRequest(const R10PdfRequest &request)
{
    auto form = std::make_unique<TF_RMapaRegistroPHV10>();
    form->FormShow();
    if (request.linha && !form->SelectLinha(*request.linha)) {
        throw std::runtime_error(
            QStringLiteral("A linha de produção %1 não está disponível para o usuário.")
                .arg(*request.linha, 0, 'g', 15)
                .toStdString());
    }
    if (request.linha)
        form->DBLookupComboBoxLinhaCloseUp();
    if (request.data) {
        const QDate date = QDate::fromString(*request.data, QStringLiteral("dd/MM/yyyy"));
        if (!request.data->isEmpty() && !date.isValid())
            throw std::runtime_error(
                QStringLiteral("'%1' não é uma data válida (dd/mm/aaaa).").arg(*request.data).toStdString());
        form->cxDateEditDataAbate->setDate(date);
    }
    if (request.situacao)
        form->SetSituacaoIndex(*request.situacao);
    form->edtDestinos->setPlainText(request.habilitacoes.join(QLatin1Char('\n')));
    form->edtLote->setPlainText(request.lotes.join(QLatin1Char('\n')));
    form->edtCamara->setPlainText(request.camaras.join(QLatin1Char('\n')));
    form->edtIdade->setPlainText(request.idades.join(QLatin1Char('\n')));
    return form->GerarPdf(request.fileName);
}

} // namespace reports
