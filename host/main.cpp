// r10host: a small host for the R10 report module. It loads the library with dlopen,
// hands it a connection parameter text and calls its exports in the host's order:
// DBSyncXE, SetEmpresa (when asked), the report (window or PDF), LibExit, then unloads it.

#include "exitcodes.h"
#include "hostoptions.h"
#include "module/r10report.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ModuleExports
{
    DBSyncXEProc dbSyncXE = nullptr;
    SetEmpresaProc setEmpresa = nullptr;
    LibExitProc libExit = nullptr;
    Ex_F_RMapaRegistroPHV10Proc report = nullptr;
    Ex_R10GerarPdfProc pdf = nullptr;
    Ex_R10GerarPlanilhaProc workbook = nullptr;
    Ex_R10ImprimirProc print = nullptr;
    Ex_R10ArquivarProc archive = nullptr;
    Ex_R10MesesDoArquivoProc archiveMonths = nullptr;
    Ex_R10GerarPainelProc panel = nullptr;
};

// Set by Ctrl+C or a stop request (SIGTERM, as systemd sends) during an archive run: no
// further line-day starts, the ones under way finish.
volatile sig_atomic_t g_interrupted = 0;
volatile int g_cancel = 0;

void interrupt(int)
{
    g_interrupted = 1;
    g_cancel = 1;
}

std::vector<const char *> pointers(const std::vector<std::string> &values)
{
    std::vector<const char *> list;
    for (const std::string &v : values)
        list.push_back(v.c_str());
    return list;
}

// The batch request of the options, with the lists it points into.
struct BatchRequest
{
    explicit BatchRequest(const host::HostOptions &options, const std::string &output);

    std::vector<const char *> habilitations;
    std::vector<const char *> lots;
    std::vector<const char *> chambers;
    std::vector<const char *> ages;
    R10PdfRequest request{};
};

BatchRequest::BatchRequest(const host::HostOptions &options, const std::string &output)
    : habilitations(pointers(options.habilitations)), lots(pointers(options.lots)),
      chambers(pointers(options.chambers)), ages(pointers(options.ages))
{
    request.structSize = sizeof request;
    request.outputPath = output.empty() ? nullptr : output.c_str();
    request.line = options.line.value_or(0);
    request.date = options.date ? options.date->c_str() : nullptr;
    static const int situations[] = {R10_SITUACAO_CONFORME, R10_SITUACAO_NAO_CONFORME,
                                     R10_SITUACAO_TODAS};
    request.situation = options.situation ? situations[*options.situation] : R10_SITUACAO_TODAS;
    request.habilitations = habilitations.data();
    request.habilitationCount = habilitations.size();
    request.lots = lots.data();
    request.lotCount = lots.size();
    request.chambers = chambers.data();
    request.chamberCount = chambers.size();
    request.ages = ages.data();
    request.ageCount = ages.size();
    request.withPanel = options.withPanel ? 1 : 0;
}

// The report as PDF through the module's batch export; success only on its word.
host::ExitCode writePdf(Ex_R10GerarPdfProc generate, const host::HostOptions &options)
{
    const BatchRequest batch(options, options.pdfFile);
    char message[2048] = "";
    int pages = 0;
    const int status = generate(&batch.request, &pages, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: relatório não gravado: " << message << "\n";
        return host::exitCodeForStatus(status);
    }
    if (!options.quiet)
        std::cout << "r10host: relatório gravado em " << options.pdfFile << " (" << pages
                  << " páginas)\n";
    return host::ExitDone;
}

host::ExitCode writeWorkbook(Ex_R10GerarPlanilhaProc generate, const host::HostOptions &options)
{
    const BatchRequest batch(options, options.xlsxFile);
    char message[2048] = "";
    int rows = 0;
    const int status = generate(&batch.request, &rows, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: planilha não gravada: " << message << "\n";
        return host::exitCodeForStatus(status);
    }
    if (!options.quiet)
        std::cout << "r10host: planilha gravada em " << options.xlsxFile << " (" << rows
                  << " meias carcaças)\n";
    return host::ExitDone;
}

host::ExitCode printReport(Ex_R10ImprimirProc print, const host::HostOptions &options)
{
    const BatchRequest batch(options, std::string());
    char message[2048] = "";
    int pages = 0;
    const int status =
        print(&batch.request, options.printer.empty() ? nullptr : options.printer.c_str(),
              options.copies, &pages, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: relatório não impresso: " << message << "\n";
        return host::exitCodeForStatus(status);
    }
    if (!options.quiet)
        std::cout << "r10host: relatório impresso: " << pages << " páginas, " << options.copies
                  << " cópia(s), aceito pelo serviço de impressão\n";
    return host::ExitDone;
}

host::ExitCode writePanel(Ex_R10GerarPainelProc generate, const host::HostOptions &options)
{
    const BatchRequest batch(options, std::string());
    R10PanelRequest request{};
    request.structSize = sizeof request;
    request.filters = &batch.request;
    request.outputPath = options.panelFile.c_str();
    request.from = options.from.c_str();
    request.to = options.to.c_str();
    request.lines = options.lines.data();
    request.lineCount = options.lines.size();
    char message[2048] = "";
    int pages = 0;
    const int status = generate(&request, &pages, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: painel não gravado: " << message << "\n";
        return host::exitCodeForStatus(status);
    }
    if (!options.quiet)
        std::cout << "r10host: painel gravado em " << options.panelFile << " (" << pages
                  << " páginas)\n";
    return host::ExitDone;
}

// This program itself, as the archive's worker processes run it.
std::string ownProgram()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    return path;
}

// The archive's folder: DIR itself, or DIR/yyyy-mm of the month asked for with --month.
std::string archiveFolder(const host::HostOptions &options, host::HostOptions &period)
{
    period = options;
    if (options.month.empty() || options.archiveWorker)
        return options.archiveDir;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const auto month = host::monthPeriod(options.month, today.tm_year + 1900, today.tm_mon + 1);
    period.from = month->from;
    period.to = month->to;
    std::string folder = options.archiveDir;
    if (folder.back() != '/')
        folder += '/';
    return folder + month->folderName;
}

host::ExitCode runArchive(Ex_R10ArquivarProc archive, const host::HostOptions &given)
{
    host::HostOptions options;
    const std::string folder = archiveFolder(given, options);
    const BatchRequest batch(options, std::string());
    std::vector<std::string> command{ownProgram()};
    for (std::string &argument : host::workerArguments(options, folder))
        command.push_back(std::move(argument));
    const std::vector<const char *> commandPointers = pointers(command);

    R10ArchiveRequest request{};
    request.structSize = sizeof request;
    request.filters = &batch.request;
    request.folder = folder.c_str();
    request.from = options.from.c_str();
    request.to = options.to.c_str();
    request.lines = options.lines.data();
    request.lineCount = options.lines.size();
    request.withWorkbook = options.withXlsx ? 1 : 0;
    request.workers = options.workers;
    request.workerCommand = commandPointers.data();
    request.workerCommandCount = commandPointers.size();
    request.worker = options.archiveWorker ? 1 : 0;
    request.cancel = &g_cancel;
    request.quiet = options.quiet ? 1 : 0;
    request.force = options.force ? 1 : 0;

    // Only for the run: a caller that goes on after it gets its own handlers back.
    struct sigaction previousInt = {};
    struct sigaction previousTerm = {};
    if (!options.archiveWorker) {
        struct sigaction action = {};
        action.sa_handler = interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }
    char message[4096] = "";
    const int status = archive(&request, message, sizeof message);
    if (!options.archiveWorker) {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
    }
    if (options.archiveWorker)
        return status == R10_PDF_OK ? host::ExitDone : host::exitCodeForStatus(status);
    if (status != R10_PDF_OK) {
        // On standard error whatever --quiet says: a divergent file is what the journal
        // of a scheduled run must show.
        std::cerr << "r10host: " << (g_interrupted ? "interrompido: " : "") << "arquivo " << folder
                  << ": " << message << "\n";
        return host::exitCodeForStatus(status);
    }
    if (!options.quiet)
        std::cout << "r10host: arquivo " << folder << ": " << message << "\n";
    return host::ExitDone;
}

// The month of --month and, before it, every month since the newest complete one in the
// folder (the module reads the folders' indexes), each into its own folder as --month
// would make it. A failed month does not stop the newer ones; the first failure's status
// is the run's, and "nothing to report" only when no month had anything.
host::ExitCode runArchiveCatchUp(Ex_R10ArquivarProc archive, Ex_R10MesesDoArquivoProc plan,
                                 const host::HostOptions &given)
{
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const auto last = host::monthPeriod(given.month, today.tm_year + 1900, today.tm_mon + 1);
    char months[16 * 12 + 1] = "";
    char message[1024] = "";
    const int status = plan(given.archiveDir.c_str(), last->folderName.c_str(), 12, months,
                            sizeof months, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: arquivo " << given.archiveDir << ": " << message << "\n";
        return host::exitCodeForStatus(status);
    }
    std::istringstream list(months);
    std::string month;
    std::optional<host::ExitCode> failure;
    bool anything = false;
    while (list >> month && !g_interrupted) {
        host::HostOptions options = given;
        options.month = month;
        const host::ExitCode code = runArchive(archive, options);
        if (code == host::ExitDone)
            anything = true;
        else if (code != host::ExitNothingToReport && !failure)
            failure = code;
    }
    if (failure)
        return *failure;
    return anything ? host::ExitDone : host::ExitNothingToReport;
}

// The parameter file's bytes; on failure the system's reason. Read with the system's
// calls: a stream would throw on a directory or a failing read and end the process.
bool readFile(const std::string &path, std::string &bytes, std::string &reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? "é uma pasta, não um arquivo" : "não é um arquivo comum";
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// The module of the same installation: its place relative to r10host's folder is fixed
// at build time, so the build tree and any installed or moved prefix work alike.
std::string moduleBesideProgram()
{
    std::string program = ownProgram();
    const std::string::size_type slash = program.rfind('/');
    if (slash == std::string::npos)
        return R10_MODULE_FROM_BINDIR;
    return program.substr(0, slash + 1) + R10_MODULE_FROM_BINDIR;
}

// Without a session (cron, systemd) XDG_RUNTIME_DIR is unset and Qt warns about it on
// every run; a private folder of this run's own stands in for it.
class RuntimeDirectory
{
public:
    RuntimeDirectory()
    {
        const char *given = std::getenv("XDG_RUNTIME_DIR");
        if (given && *given)
            return;
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/r10host-XXXXXX";
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
            setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
        }
    }
    ~RuntimeDirectory()
    {
        if (!m_path.empty())
            rmdir(m_path.c_str());
    }
    RuntimeDirectory(const RuntimeDirectory &) = delete;
    RuntimeDirectory &operator=(const RuntimeDirectory &) = delete;

private:
    std::string m_path;
};

bool hasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    return platform && *platform && std::strcmp(platform, "offscreen") != 0 &&
           std::strcmp(platform, "minimal") != 0;
}

template <typename Proc> bool resolve(void *library, const char *name, Proc &proc)
{
    proc = reinterpret_cast<Proc>(dlsym(library, name));
    if (!proc)
        std::cerr << "r10host: o módulo não exporta " << name << "\n";
    return proc != nullptr;
}

// Runs one export of the host contract; a failure is reported and given its exit status.
// The module says "configuration" with std::invalid_argument (settings it cannot read).
template <typename Call> host::ExitCode call(const char *what, host::ExitCode onFailure, Call call)
{
    try {
        call();
        return host::ExitDone;
    } catch (const std::invalid_argument &e) {
        std::cerr << "r10host: " << what << ": " << e.what() << "\n";
        return host::ExitUsage;
    } catch (const std::exception &e) {
        std::cerr << "r10host: " << what << ": " << e.what() << "\n";
    } catch (...) {
        std::cerr << "r10host: " << what << ": erro desconhecido\n";
    }
    return onFailure;
}

} // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options =
        host::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "r10host: " << error << "\n(r10host --help lista as opções)\n";
        return host::ExitUsage;
    }
    if (options->archiveWorker) {
        // A stop request reaches every process of the service, a worker still starting
        // up too: the coordinator decides, so a worker ignores it from its first moment,
        // not only once its session is open.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, nullptr);
        sigaction(SIGTERM, &ignore, nullptr);
    }
    if (options->help) {
        std::cout << host::usage();
        return host::ExitDone;
    }
    if (options->version) {
        std::cout << "r10host " R10_VERSION "\n"
                     "Relatório R10, Registro de pH em Meias Carcaças: host do módulo "
                     "libr10report.\n";
        return host::ExitDone;
    }
    // A window nobody can see would wait forever for someone to close it.
    if (options->window && !hasDisplay()) {
        std::cerr << "r10host: --window precisa de uma tela (DISPLAY ou WAYLAND_DISPLAY não "
                     "definidos); sem tela use --pdf, --xlsx ou --print\n";
        return host::ExitUsage;
    }

    std::string params;
    std::string reason;
    if (!readFile(options->paramsFile, params, reason)) {
        std::cerr << "r10host: não foi possível ler o arquivo de parâmetros " << options->paramsFile
                  << ": " << reason << "\n";
        return host::ExitUsage;
    }
    if (params.find_first_not_of(" \t\r\n") == std::string::npos) {
        std::cerr << "r10host: o arquivo de parâmetros " << options->paramsFile
                  << " está vazio: ele deve ter ao menos SERVER NAME (o banco de dados), "
                     "USER NAME e PASSWORD\n";
        return host::ExitUsage;
    }

    // The module ignores names it does not read; a typing error would go unnoticed.
    for (const std::string &name : host::unknownParameterNames(params))
        std::cerr << "r10host: aviso: o arquivo de parâmetros " << options->paramsFile
                  << " tem a chave desconhecida '" << name
                  << "' (as chaves lidas são SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY)\n";

    const RuntimeDirectory runtimeDirectory;
    const bool quiet = options->quiet || options->archiveWorker;
    const std::string modulePath =
        options->modulePath.empty() ? moduleBesideProgram() : options->modulePath;
    void *library = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "r10host: não foi possível carregar o módulo: " << dlerror() << "\n";
        return host::ExitFailure;
    }

    ModuleExports exports;
    if (!resolve(library, "DBSyncXE", exports.dbSyncXE) ||
        !resolve(library, "SetEmpresa", exports.setEmpresa) ||
        !resolve(library, "LibExit", exports.libExit)) {
        dlclose(library);
        return host::ExitFailure;
    }

    host::ExitCode code = call("DBSyncXE", host::ExitDatabase,
                               [&] { exports.dbSyncXE(nullptr, nullptr, params.c_str()); });
    if (code == host::ExitDone && !quiet)
        std::cout << "r10host: conectado\n";
    if (code == host::ExitDone && options->company) {
        code =
            call("SetEmpresa", host::ExitDatabase, [&] { exports.setEmpresa(*options->company); });
        if (code == host::ExitDone && !quiet)
            std::cout << "r10host: empresa " << *options->company << " selecionada\n";
    }

    // Report runs (the window, or the report written without one) go here, between the
    // connect and LibExit.
    const auto run = [&](const char *name, auto &proc, auto action) {
        if (code != host::ExitDone)
            return;
        code = resolve(library, name, proc) ? action(proc) : host::ExitFailure;
    };
    if (!options->pdfFile.empty())
        run("Ex_R10GerarPdf", exports.pdf, [&](auto proc) { return writePdf(proc, *options); });
    if (!options->xlsxFile.empty())
        run("Ex_R10GerarPlanilha", exports.workbook,
            [&](auto proc) { return writeWorkbook(proc, *options); });
    if (options->print)
        run("Ex_R10Imprimir", exports.print,
            [&](auto proc) { return printReport(proc, *options); });
    if (!options->panelFile.empty())
        run("Ex_R10GerarPainel", exports.panel,
            [&](auto proc) { return writePanel(proc, *options); });
    if (!options->archiveDir.empty() && !options->catchUp)
        run("Ex_R10Arquivar", exports.archive,
            [&](auto proc) { return runArchive(proc, *options); });
    if (!options->archiveDir.empty() && options->catchUp)
        run("Ex_R10MesesDoArquivo", exports.archiveMonths, [&](auto plan) {
            return resolve(library, "Ex_R10Arquivar", exports.archive)
                       ? runArchiveCatchUp(exports.archive, plan, *options)
                       : host::ExitFailure;
        });
    if (options->pdfFile.empty() && options->window) {
        // A modal call returns when the user closes the window.
        run("Ex_F_RMapaRegistroPHV10", exports.report, [&](auto proc) {
            return call("Ex_F_RMapaRegistroPHV10", host::ExitFailure, [&] { proc(nullptr, 1); });
        });
    }

    const host::ExitCode exitCode = call("LibExit", host::ExitFailure, [&] { exports.libExit(); });
    if (code == host::ExitDone)
        code = exitCode;
    if (dlclose(library) != 0) {
        std::cerr << "r10host: não foi possível descarregar o módulo: " << dlerror() << "\n";
        if (code == host::ExitDone)
            code = host::ExitFailure;
    }
    return code;
}
