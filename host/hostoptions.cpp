#include "hostoptions.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace host {

namespace {

// Every value reaches the module as one piece; a control character (a line break, an
// escape) has no place in any of them.
bool hasControlCharacter(const std::string &v)
{
    for (const unsigned char c : v) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

std::string storeParams(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--params needs a file name";
    o.paramsFile = v;
    return {};
}

std::string storeCompany(HostOptions &o, const std::string &v)
{
    // Read with "." as the decimal point whatever the locale says.
    const char *begin = v.c_str();
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (v.empty() || end != begin + v.size() || errno == ERANGE || !std::isfinite(value))
        return "--company needs a number, not '" + v + "'";
    o.company = value;
    return {};
}

std::string storeModule(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--module needs a path";
    o.modulePath = v;
    return {};
}

std::string storePdf(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--pdf needs a file name";
    o.pdfFile = v;
    return {};
}

std::string storeLine(HostOptions &o, const std::string &v)
{
    const char *begin = v.c_str();
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (v.empty() || end != begin + v.size() || errno == ERANGE || !std::isfinite(value))
        return "--line needs a number, not '" + v + "'";
    if (!o.line)
        o.line = value;
    o.lines.push_back(value);
    return {};
}

std::string storeCount(int &target, const char *name, const std::string &v, int max)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || end != v.c_str() + v.size() || errno == ERANGE || value < 1 || value > max)
        return std::string(name) + " needs a whole number from 1 to " + std::to_string(max) +
               ", not '" + v + "'";
    target = static_cast<int>(value);
    return {};
}

std::string storeXlsx(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--xlsx needs a file name";
    o.xlsxFile = v;
    return {};
}

std::string storePrint(HostOptions &o, const std::string &)
{
    o.print = true;
    return {};
}

std::string storePrinter(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--printer needs a printer name";
    o.printer = v;
    return {};
}

std::string storeCopies(HostOptions &o, const std::string &v)
{
    return storeCount(o.copies, "--copies", v, 99);
}

std::string storeArchive(HostOptions &o, const std::string &v)
{
    if (v.empty())
        return "--archive needs a folder";
    o.archiveDir = v;
    return {};
}

std::string storeFrom(HostOptions &o, const std::string &v)
{
    o.from = v;
    return {};
}

std::string storeTo(HostOptions &o, const std::string &v)
{
    o.to = v;
    return {};
}

std::string storeWithXlsx(HostOptions &o, const std::string &)
{
    o.withXlsx = true;
    return {};
}

std::string storeWorkers(HostOptions &o, const std::string &v)
{
    return storeCount(o.workers, "--workers", v, 16);
}

std::string storeArchiveWorker(HostOptions &o, const std::string &)
{
    o.archiveWorker = true;
    return {};
}

std::string storeDate(HostOptions &o, const std::string &v)
{
    // Checked by the module, which says in Portuguese what is wrong with it.
    o.date = v;
    return {};
}

std::string storeSituation(HostOptions &o, const std::string &v)
{
    if (v != "0" && v != "1" && v != "2")
        return "--situation needs 0, 1 or 2, not '" + v + "'";
    o.situation = v[0] - '0';
    return {};
}

// List values go to the module as typed, each one value as one line of the window's
// memos.
std::string storeListValue(std::vector<std::string> &list, const char *, const std::string &v)
{
    list.push_back(v);
    return {};
}

std::string storeHabilitation(HostOptions &o, const std::string &v)
{
    return storeListValue(o.habilitations, "--habilitation", v);
}

std::string storeLot(HostOptions &o, const std::string &v)
{
    return storeListValue(o.lots, "--lot", v);
}

std::string storeChamber(HostOptions &o, const std::string &v)
{
    return storeListValue(o.chambers, "--chamber", v);
}

std::string storeAge(HostOptions &o, const std::string &v)
{
    return storeListValue(o.ages, "--age", v);
}

std::string storeWindow(HostOptions &o, const std::string &)
{
    o.window = true;
    return {};
}

std::string storeHelp(HostOptions &o, const std::string &)
{
    o.help = true;
    return {};
}

} // namespace

const std::vector<OptionSpec> &optionTable()
{
    static const std::vector<OptionSpec> table = {
        {"--params", "FILE", false, "connection parameter text (name=value lines)", storeParams},
        {"--company", "N", false, "company to select after connecting (SetEmpresa)", storeCompany},
        {"--module", "PATH", false, "the module library to load", storeModule},
        {"--window", nullptr, false, "open report R10 in its window and wait until it closes",
         storeWindow},
        {"--pdf", "FILE", false, "write report R10 as PDF to FILE without a window", storePdf},
        {"--line", "ID", true,
         "production line of the PDF (default: the first offered); lines of the archive",
         storeLine},
        {"--date", "dd/mm/yyyy", false, "slaughter date of the PDF (default: today)", storeDate},
        {"--situation", "0|1|2", false, "Conforme, Não Conforme or Todas (default: 2)",
         storeSituation},
        {"--habilitation", "SIGLA", true, "habilitation to list in the PDF", storeHabilitation},
        {"--lot", "N", true, "lot sequence number to list in the PDF", storeLot},
        {"--chamber", "N", true, "chamber code to list in the PDF", storeChamber},
        {"--age", "N", true, "age class to list in the PDF", storeAge},
        {"--xlsx", "FILE", false, "write the report's rows as an XLSX workbook to FILE", storeXlsx},
        {"--print", nullptr, false, "print report R10 through the print service (CUPS)",
         storePrint},
        {"--printer", "NAME", false, "printer for --print (default: the default printer)",
         storePrinter},
        {"--copies", "N", false, "copies for --print (default: 1)", storeCopies},
        {"--archive", "DIR", false,
         "archive every line-day from --from to --to as PDF/A into DIR, with an index",
         storeArchive},
        {"--from", "dd/mm/yyyy", false, "first slaughter date of --archive", storeFrom},
        {"--to", "dd/mm/yyyy", false, "last slaughter date of --archive", storeTo},
        {"--with-xlsx", nullptr, false, "--archive also writes a workbook beside each report",
         storeWithXlsx},
        {"--workers", "N", false, "worker processes of --archive (default: 2)", storeWorkers},
        {"--archive-worker", nullptr, false, "(used by --archive) be one of its worker processes",
         storeArchiveWorker},
        {"--help", nullptr, false, "show this help", storeHelp},
    };
    return table;
}

std::optional<HostOptions> parseHostOptions(const std::vector<std::string> &args,
                                            std::string &error)
{
    HostOptions options;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec *spec = nullptr;
        for (const OptionSpec &s : optionTable()) {
            if (name == s.name)
                spec = &s;
        }
        if (!spec) {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
        if (!spec->repeatable && !seen.insert(spec->name).second) {
            error = std::string(spec->name) + " given twice";
            return std::nullopt;
        }
        if (spec->valueName && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = std::string(spec->name) + " needs " + spec->valueName;
                return std::nullopt;
            }
            value = args[++i];
        } else if (!spec->valueName && inlineValue) {
            error = std::string(spec->name) + " takes no value";
            return std::nullopt;
        }
        if (hasControlCharacter(value)) {
            error = std::string(spec->name) +
                    " must not contain control characters (a line break, a tab, ...)";
            return std::nullopt;
        }
        error = spec->store(options, value);
        if (!error.empty())
            return std::nullopt;
    }
    if (options.lines.size() > 1 && options.archiveDir.empty()) {
        error = "--line given twice (several lines are for --archive)";
        return std::nullopt;
    }
    if (!options.help && options.paramsFile.empty()) {
        error = "--params FILE is required";
        return std::nullopt;
    }
    return options;
}

std::string usage()
{
    std::string text = "usage: r10host --params FILE [options]\n\n"
                       "Loads the R10 report module, connects it with the parameters of FILE and\n"
                       "calls its exports in the host's order.\n\noptions:\n";
    for (const OptionSpec &s : optionTable()) {
        std::string left = std::string("  ") + s.name;
        if (s.valueName)
            left += std::string(" ") + s.valueName;
        if (s.repeatable)
            left += " ...";
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        text += left + s.help + "\n";
    }
    return text;
}

} // namespace host
