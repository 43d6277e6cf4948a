#include "engine/pdfdevice.h"

#include "engine/errors.h"
#include "engine/generator.h"
#include "engine/pagepainter.h"
#include "engine/report.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace engine {

PdfDevice::PdfDevice(const QString &fileName) : m_fileName(fileName) {}

void PdfDevice::setPageRange(int from, int to)
{
    m_from = from;
    m_to = to;
}

int PdfDevice::write(Report &report)
{
    QPdfWriter writer(m_fileName);
    writer.setResolution(m_resolution);
    writer.setPageLayout(report.pageSetup().pageLayout());
    writer.setTitle(report.pageSetup().documentName);
    writer.setCreator(QStringLiteral("r10report"));
    if (m_archive)
        setUpPdfArchive(writer, *m_archive, QStringLiteral("r10report"));

    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(m_fileName));
    const double unitsPerMm = m_resolution / 25.4;
    int written = 0;
    try {
        Generator generator(report);
        while (std::optional<Page> page = generator.nextPage()) {
            if (m_from > 0 && page->number < m_from)
                continue;
            if (m_to > 0 && page->number > m_to)
                break;
            if (written > 0)
                writer.newPage();
            paintPage(painter, *page, unitsPerMm);
            ++written;
        }
    } catch (...) {
        painter.end();
        QFile::remove(m_fileName);
        throw;
    }
    painter.end();
    return written;
}

} // namespace engine
