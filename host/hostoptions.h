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
    std::string modulePath; ///< --module PATH: the library to load (default beside the build)
    bool help = false;
    bool window = false; ///< --window: open report R10 in its window (modal)
    // Report R10 written as PDF without a window.
    std::string pdfFile;                    ///< --pdf FILE
    std::optional<double> line;             ///< --line ID (default: the first line offered)
    std::optional<std::string> date;        ///< --date dd/mm/yyyy (default: today)
    std::optional<int> situation;           ///< --situation 0|1|2 (default: 2, "Todas")
    std::vector<std::string> habilitations; ///< --habilitation SIGLA ...
    std::vector<std::string> lots;          ///< --lot N ...
    std::vector<std::string> chambers;      ///< --chamber N ...
    std::vector<std::string> ages;          ///< --age N ...
    std::vector<double> lines;              ///< every --line ID (the archive takes several)
    // The same report as a workbook, or printed.
    std::string xlsxFile; ///< --xlsx FILE
    bool print = false;   ///< --print
    std::string printer;  ///< --printer NAME (default: the default printer)
    int copies = 1;       ///< --copies N
    // The month archive.
    std::string archiveDir;     ///< --archive DIR
    std::string from;           ///< --from dd/mm/yyyy
    std::string to;             ///< --to dd/mm/yyyy
    bool withXlsx = false;      ///< --with-xlsx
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

} // namespace host
