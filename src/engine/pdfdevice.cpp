#include "engine/pdfdevice.h"

#include "engine/errors.h"
#include "engine/fontcheck.h"
#include "engine/outputfile.h"
#include "engine/pagepainter.h"
#include "engine/report.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace engine {

QString emptyPageRangeMessage(int from, int to, int lastPage)
{
    if (lastPage == 0)
        return QStringLiteral("O relatório não tem nenhuma página: nada foi impresso.");
    return QStringLiteral("Nenhuma página impressa: o intervalo pedido (páginas %1 a %2) "
                          "está além da última página do relatório (%3).")
        .arg(from)
        .arg(to > 0 ? QString::number(to) : QStringLiteral("fim"))
        .arg(lastPage);
}

PdfDevice::PdfDevice(const QString &fileName) : m_fileName(fileName) {}

void PdfDevice::setPageRange(int from, int to)
{
    m_from = from;
    m_to = to;
}

int PdfDevice::write(Report &report)
{
    requireEmbeddableFonts(fontFamilies(report), m_fileName);
    // Declared first so that the writer and the painter are gone before it is.
    OutputFile file(m_fileName);
    // An archived PDF is made in memory first: its creation date is set once the writer
    // is done (see stampPdfCreationDate).
    QBuffer memory;
    if (m_archive)
        memory.open(QIODevice::WriteOnly);
    QDateTime created;
    QPdfWriter writer(m_archive ? static_cast<QIODevice *>(&memory) : file.device());
    writer.setResolution(m_resolution);
    writer.setPageLayout(m_layout ? *m_layout : report.pageSetup().pageLayout());
    writer.setTitle(m_title ? *m_title : report.pageSetup().documentName);
    writer.setCreator(QStringLiteral("r10report " R10_VERSION));

    QPainter painter;
    const PagesPainted pages = paintPagesAside(
        report, painter, writer, m_resolution / 25.4, m_from, m_to, m_copies,
        [this] {
            throw OutputError(OutputFile::failureMessage(
                m_fileName, QStringLiteral("o gerador de PDF não iniciou")));
        },
        [this] {
            throw OutputError(OutputFile::failureMessage(
                m_fileName, QStringLiteral("o gerador de PDF não concluiu o arquivo")));
        },
        [&] {
            // The writer stamps its creation date when painting begins.
            if (m_archive)
                created =
                    setUpPdfArchive(writer, *m_archive, QStringLiteral("r10report " R10_VERSION));
        });
    if (pages.painted == 0)
        throw ReportError(emptyPageRangeMessage(m_from, m_to, pages.lastPage));
    if (m_archive) {
        const QByteArray bytes = stampPdfCreationDate(memory.data(), created);
        if (file.device()->write(bytes) != bytes.size())
            throw OutputError(OutputFile::failureMessage(m_fileName, file.device()->errorString()));
    }
    file.commit();
    return pages.painted;
}

} // namespace engine
