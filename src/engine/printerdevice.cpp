#include "engine/printerdevice.h"

#include "engine/errors.h"
#include "engine/pdfdevice.h"
#include "engine/printqueue.h"
#include "engine/report.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTemporaryDir>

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
    if (m_report.beforeOutput)
        m_report.beforeOutput();
    int from = 0;
    int to = 0;
    if (m_printer.printRange() == QPrinter::PageRange) {
        from = m_printer.fromPage();
        to = m_printer.toPage();
    }

    // Print to file takes the file device, which replaces the file only when complete.
    if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty()) {
        PdfDevice file(m_printer.outputFileName());
        file.setPageLayout(m_printer.pageLayout());
        file.setTitle(m_printer.docName());
        file.setPageRange(from, to);
        // A file holds the copies one after another, each generated again: pages are never
        // all kept in memory.
        file.setCopies(m_printer.supportsMultipleCopies() ? 1 : m_printer.copyCount());
        return file.write(m_report);
    }

    // A printer in error is said before the report is made for it.
    const PrintQueue queue = PrintQueue::find(m_printer.printerName());
    queue.checkAccepting();
    const QTemporaryDir spool(QDir::temp().filePath(QStringLiteral("r10-impressao-XXXXXX")));
    if (!spool.isValid())
        throw OutputError(
            QStringLiteral("Não foi possível preparar a impressão: %1").arg(spool.errorString()));
    const QString document = spool.filePath(QStringLiteral("documento.pdf"));
    PdfDevice file(document);
    // The pages are placed on the paper as the report lays them out, whatever printable
    // margins the printer reports.
    const QPageLayout chosen = m_printer.pageLayout();
    file.setPageLayout(QPageLayout(chosen.pageSize(), chosen.orientation(), QMarginsF()));
    file.setTitle(m_printer.docName());
    file.setPageRange(from, to);
    const int pages = file.write(m_report);
    queue.submitPdf(document, m_printer.docName(), jobOptions(m_printer));
    return pages;
}

} // namespace engine
