#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

/// What r10host was asked to do.
struct HostOptions
{
    std::string paramsFile;        ///< --params FILE: the connection parameter text
    std::optional<double> company; ///< --company N: SetEmpresa after the connect
    std::string companyText;       ///< --company as given, passed on to archive workers
    std::string modulePath;        ///< --module PATH: the library to load (default: beside r10host)
    bool help = false;
    bool version = false; ///< --version
    bool quiet = false;   ///< --quiet: nothing on standard output or progress on success
    bool window = false;  ///< --window: open report R10 in its window (modal)
    // Report R10 written as PDF without a window.
    std::string pdfFile;                    ///< --pdf FILE
    std::optional<double> line;             ///< --line ID (default: the first line offered)
    std::optional<std::string> date;        ///< --date dd/mm/yyyy (default: today)
    std::optional<int> situation;           ///< --situation 0|1|2 (default: 2, "Todas")
    std::vector<std::string> habilitations; ///< --habilitation SIGLA ...
    std::vector<std::string> lots;          ///< --lot N ...
    std::vector<std::string> chambers;      ///< --chamber N ...
    std::vector<std::string> ages;          ///< --age N ...
    std::vector<double> lines; ///< every --line ID once, in the order given (the archive's)
    // The same report as a workbook, or printed.
    std::string xlsxFile; ///< --xlsx FILE
    bool print = false;   ///< --print
    std::string printer;  ///< --printer NAME (default: the default printer)
    int copies = 1;       ///< --copies N
    // The pH panel of a period as PDF (--from, --to, --line ..., the filters).
    std::string panelFile; ///< --panel FILE
    // The month archive.
    std::string archiveDir;     ///< --archive DIR
    std::string from;           ///< --from dd/mm/yyyy
    std::string to;             ///< --to dd/mm/yyyy
    std::string month;          ///< --month previous|yyyy-mm (instead of --from/--to)
    bool catchUp = false;       ///< --catch-up: also the missed months before --month
    bool withXlsx = false;      ///< --with-xlsx
    bool withPanel = false;     ///< --with-panel: the workbook's "Painel" sheet
    bool force = false;         ///< --force: redo a folder archived with other filters
    int workers = 2;            ///< --workers N
    bool archiveWorker = false; ///< --archive-worker: a worker of an --archive run
};

/// One command-line option: its name, whether it takes a value, whether it may repeat,
/// and how its value is stored. New options are rows of this table.
struct OptionSpec
{
    const char *name;
    const char *valueName; ///< null for a switch
    bool repeatable;
    const char *help;
    /// Stores the value; returns an error text, empty when the value is accepted.
    std::string (*store)(HostOptions &options, const std::string &value);
};

const std::vector<OptionSpec> &optionTable();

/// Parses argv[1..]; on failure `error` holds the message and the result is empty. A
/// value holding a control character is refused, whatever the option.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string> &args,
                                            std::string &error);

std::string usage();

/// The names of a connection parameter text that the module does not read (it ignores
/// them, so a typing error in "SERVER NAME" would pass unnoticed), in the order found.
/// Lines end with CR LF, CR or LF; a line without "=" names nothing.
std::vector<std::string> unknownParameterNames(const std::string &text);

/// The first and last day ("dd/mm/yyyy") of the month named by --month: "previous" (the
/// month before `today`) or "yyyy-mm"; the folder name "yyyy-mm" of that month. Empty
/// when the text names no month.
struct MonthPeriod
{
    std::string from;
    std::string to;
    std::string folderName;
};
std::optional<MonthPeriod> monthPeriod(const std::string &month, int todayYear, int todayMonth);

/// The arguments of an archive worker process: the connection, the company, the module,
/// the folder, the workbook switch and the filters; nothing else of the coordinator's
/// command line (no other output, no window), so each report is made once.
std::vector<std::string> workerArguments(const HostOptions &options, const std::string &folder);

} // namespace host
