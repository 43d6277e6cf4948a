#include "engine/printerdevice.h"

#include "engine/errors.h"
#include "engine/pagepainter.h"
#include "engine/pdfdevice.h"
#include "engine/report.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace engine {

PrinterDevice::PrinterDevice(Report &report) : m_report(report), m_printer(QPrinter::HighResolution)
{
    m_printer.setFullPage(true);
    m_printer.setPageLayout(report.pageSetup().pageLayout());
    m_printer.setDocName(report.pageSetup().documentName);
}

bool PrinterDevice::execDialog(QWidget *parent)
{
    // Without a printer the dialog offers the file destination with the report's default
    // name, which is what the user then most likely wants.
    if (QPrinterInfo::availablePrinters().isEmpty() && m_printer.outputFileName().isEmpty())
        m_printer.setOutputFileName(m_report.fileName());
    QPrintDialog dialog(&m_printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setMinMax(1, 9999);
    return dialog.exec() == QDialog::Accepted;
}

int PrinterDevice::print()
{
    // Pages go to the printer as they are made: what could stop them half way is
    // settled before the first.
    if (m_report.beforeOutput)
        m_report.beforeOutput();
    int from = 0;
    int to = 0;
    if (m_printer.printRange() == QPrinter::PageRange) {
        from = m_printer.fromPage();
        to = m_printer.toPage();
    }
    // Where the driver cannot make copies itself, each copy is generated again: pages
    // are never all kept in memory.
    const int copies = m_printer.supportsMultipleCopies() ? 1 : std::max(1, m_printer.copyCount());

    // Print to file takes the file device, which replaces the file only when complete.
    if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty()) {
        PdfDevice file(m_printer.outputFileName());
        file.setPageLayout(m_printer.pageLayout());
        file.setTitle(m_printer.docName());
        file.setPageRange(from, to);
        file.setCopies(copies);
        return file.write(m_report);
    }

    QPainter painter;
    const PagesPainted pages = paintPages(
        m_report, painter, m_printer, m_printer.resolution() / 25.4, from, to, copies,
        [] { throw OutputError(QStringLiteral("Não foi possível iniciar a impressão.")); });
    if (pages.painted == 0)
        throw ReportError(emptyPageRangeMessage(from, to, pages.lastPage));
    if (!painter.end() || m_printer.printerState() == QPrinter::Error)
        throw OutputError(
            QStringLiteral("A impressão falhou: o sistema de impressão não aceitou o trabalho."));
    return pages.painted;
}

} // namespace engine
