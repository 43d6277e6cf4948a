#pragma once

#include <QPrinter>

class QWidget;

namespace engine {

class Report;

/// Printer device: a QPrinter set up from the report's page set-up, the platform's print
/// dialog (page range, copies, print to file with the report's defaults), and printing.
/// What reaches a printer is the PDF the file device writes, sent to the print service as
/// one job once the whole report is written: the printer prints the same document a file
/// would hold, and a report stopped while it is made leaves nothing at the printer.
class PrinterDevice
{
public:
    explicit PrinterDevice(Report &report);

    QPrinter &printer() { return m_printer; }

    /// Runs the print dialog; false when the user cancels.
    bool execDialog(QWidget *parent = nullptr);
    /// Generates the report from the first page and prints the pages of the printer's
    /// range, as many copies as it asks for. Print to file goes through PdfDevice
    /// (complete or untouched) and returns the pages written, copies included. A printer
    /// gets the range written once by PdfDevice, with the paper, orientation, copies and
    /// sides as the job's options, and the pages of one copy are returned. Throws
    /// ReportError when no page falls in the range, OutputError when the printer is
    /// missing, stopped or refuses the job; a generation error or Cancelled from the
    /// report's progress hook goes on before anything is sent.
    int print();

private:
    Report &m_report;
    QPrinter m_printer;
};

} // namespace engine
