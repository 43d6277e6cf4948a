/*
 * Writes a report to a PDF file. The fonts are checked first, then an OutputFile is opened and the
 * generated pages go into a pdf::Document one by one. The document is finished before the file is
 * committed, and an exception at an earlier step skips the commit.
 */
#include "engine/pdfdevice.h"

#include "engine/errors.h"
#include "engine/fontcheck.h"
#include "engine/outputfile.h"
#include "engine/pagepainter.h"
#include "engine/pdf/document.h"
#include "engine/report.h"

namespace engine {

QString emptyPageRangeMessage(int from, int to, int lastPage)
{
    if (lastPage == 0)
        return QStringLiteral("O relatório não tem nenhuma página: nada foi impresso.");
    // An open end is shown as "fim": from 12, to 0 on a 10-page report reads "páginas 12 a fim",
    // with 10 as the last page.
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
    OutputFile file(m_fileName);
    const QPageLayout layout = m_layout ? *m_layout : report.pageSetup().pageLayout();
    pdf::DocumentInfo info;
    info.title = m_title ? *m_title : report.pageSetup().documentName;
    info.creator = QStringLiteral("r10report " R10_VERSION);
    info.archive = m_archive;
    pdf::Document document(file.device(), m_fileName, info);
    const QSizeF sheet = layout.fullRect(QPageLayout::Point).size();
    // Sheet and origin are both in points.
    const QPointF origin = layout.paintRect(QPageLayout::Point).topLeft();
    // Each page goes to the file as soon as it is made, on a second thread while the next
    // pages are made: a disk that fills up stops the report there.
    const PagesPainted pages = generatePagesAside(report, m_from, m_to, m_copies, [&](Page &&page) {
        document.addPage(page, sheet, origin);
    });
    // Thrown before commit(), so an empty range does not replace an earlier file.
    if (pages.painted == 0)
        throw ReportError(emptyPageRangeMessage(m_from, m_to, pages.lastPage));
    document.finish();
    file.commit();
    return pages.painted;
}

} // namespace engine
