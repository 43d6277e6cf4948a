#include "engine/printerdevice.h"

#include "engine/errors.h"
#include "engine/generator.h"
#include "engine/pagepainter.h"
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
    int from = 0;
    int to = 0;
    if (m_printer.printRange() == QPrinter::PageRange) {
        from = m_printer.fromPage();
        to = m_printer.toPage();
    }
    // Where the driver cannot make copies itself, each copy is generated again: pages
    // are never all kept in memory.
    const int copies = m_printer.supportsMultipleCopies() ? 1 : std::max(1, m_printer.copyCount());
    const double unitsPerMm = m_printer.resolution() / 25.4;

    QPainter painter;
    int printed = 0;
    for (int copy = 0; copy < copies; ++copy) {
        Generator generator(m_report);
        while (std::optional<Page> page = generator.nextPage()) {
            if (from > 0 && page->number < from)
                continue;
            if (to > 0 && page->number > to)
                break;
            if (!painter.isActive()) {
                if (!painter.begin(&m_printer))
                    throw ReportError(QStringLiteral("Não foi possível iniciar a impressão."));
            } else {
                m_printer.newPage();
            }
            paintPage(painter, *page, unitsPerMm);
            ++printed;
        }
    }
    if (painter.isActive())
        painter.end();
    return printed;
}

} // namespace engine
