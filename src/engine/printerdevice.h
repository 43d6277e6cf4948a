#pragma once

#include <QPrinter>

class QWidget;

namespace engine {

class Report;

/// Printer device: a QPrinter set up from the report's page set-up, the platform's print
/// dialog (page range, copies, print to file with the report's defaults), and printing.
class PrinterDevice
{
public:
    explicit PrinterDevice(Report &report);

    QPrinter &printer() { return m_printer; }

    /// Runs the print dialog; false when the user cancels.
    bool execDialog(QWidget *parent = nullptr);
    /// Generates the report from the first page and prints the pages of the printer's
    /// range, as many copies as it asks for; returns the pages printed. Print to file
    /// goes through PdfDevice (complete or untouched). Throws ReportError when no page
    /// falls in the range or the printer reports an error.
    int print();

private:
    Report &m_report;
    QPrinter m_printer;
};

} // namespace engine
