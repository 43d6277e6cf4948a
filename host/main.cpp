// r10host: a small host for the R10 report module. It loads the library with dlopen,
// hands it a connection parameter text and calls its exports in the host's order:
// DBSyncXE, SetEmpresa (when asked), the report (window or PDF), LibExit, then unloads it.

#include "hostoptions.h"
#include "module/r10report.h"

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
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
};

// Set by Ctrl+C during an archive run: no further line-day starts.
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
}

// The report as PDF through the module's batch export; success only on its word.
bool writePdf(Ex_R10GerarPdfProc generate, const host::HostOptions &options)
{
    const BatchRequest batch(options, options.pdfFile);
    const R10PdfRequest &request = batch.request;

    char message[2048] = "";
    int pages = 0;
    const int status = generate(&request, &pages, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: report not written (status " << status << "): " << message << "\n";
        return false;
    }
    std::cout << "r10host: report written to " << options.pdfFile << " (" << pages << " pages)\n";
    return true;
}

bool writeWorkbook(Ex_R10GerarPlanilhaProc generate, const host::HostOptions &options)
{
    const BatchRequest batch(options, options.xlsxFile);
    char message[2048] = "";
    int rows = 0;
    const int status = generate(&batch.request, &rows, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: workbook not written (status " << status << "): " << message << "\n";
        return false;
    }
    std::cout << "r10host: workbook written to " << options.xlsxFile << " (" << rows
              << " half carcasses)\n";
    return true;
}

bool printReport(Ex_R10ImprimirProc print, const host::HostOptions &options)
{
    const BatchRequest batch(options, std::string());
    char message[2048] = "";
    int pages = 0;
    const int status =
        print(&batch.request, options.printer.empty() ? nullptr : options.printer.c_str(),
              options.copies, &pages, message, sizeof message);
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: report not printed (status " << status << "): " << message << "\n";
        return false;
    }
    std::cout << "r10host: report printed, " << pages << " pages, " << options.copies
              << " copies, accepted by the print service\n";
    return true;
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

bool runArchive(Ex_R10ArquivarProc archive, const host::HostOptions &options, int argc, char **argv)
{
    const BatchRequest batch(options, std::string());
    // A worker runs with this run's own options (connection, company, filters) and
    // --archive-worker.
    std::vector<std::string> command{ownProgram()};
    for (int i = 1; i < argc; ++i)
        command.emplace_back(argv[i]);
    command.emplace_back("--archive-worker");
    const std::vector<const char *> commandPointers = pointers(command);

    R10ArchiveRequest request{};
    request.filters = &batch.request;
    request.folder = options.archiveDir.c_str();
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
    if (!options.archiveWorker) {
        struct sigaction action = {};
        action.sa_handler = interrupt;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }

    char message[4096] = "";
    const int status = archive(&request, message, sizeof message);
    if (options.archiveWorker)
        return status == R10_PDF_OK;
    if (status != R10_PDF_OK) {
        std::cerr << "r10host: " << (g_interrupted ? "interrupted: " : "") << "archive "
                  << options.archiveDir << " (status " << status << "): " << message << "\n";
        return false;
    }
    std::cout << "r10host: archive " << options.archiveDir << ": " << message << "\n";
    return true;
}

bool readFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

template <typename Proc> bool resolve(void *library, const char *name, Proc &proc)
{
    proc = reinterpret_cast<Proc>(dlsym(library, name));
    if (!proc)
        std::cerr << "r10host: the module does not export " << name << "\n";
    return proc != nullptr;
}

// Runs one export; a failure is reported and remembered.
template <typename Call> bool call(const char *what, Call call)
{
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        std::cerr << "r10host: " << what << ": " << e.what() << "\n";
    } catch (...) {
        std::cerr << "r10host: " << what << ": unknown error\n";
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options =
        host::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "r10host: " << error << "\n\n" << host::usage();
        return 2;
    }
    if (options->help) {
        std::cout << host::usage();
        return 0;
    }

    std::string params;
    if (!readFile(options->paramsFile, params)) {
        std::cerr << "r10host: cannot read " << options->paramsFile << "\n";
        return 2;
    }

    const std::string modulePath =
        options->modulePath.empty() ? std::string(R10_DEFAULT_MODULE) : options->modulePath;
    void *library = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "r10host: cannot load the module: " << dlerror() << "\n";
        return 1;
    }

    ModuleExports exports;
    if (!resolve(library, "DBSyncXE", exports.dbSyncXE) ||
        !resolve(library, "SetEmpresa", exports.setEmpresa) ||
        !resolve(library, "LibExit", exports.libExit)) {
        dlclose(library);
        return 1;
    }

    bool ok = call("DBSyncXE", [&] { exports.dbSyncXE(nullptr, nullptr, params.c_str()); });
    if (ok)
        std::cout << "r10host: connected\n";
    if (ok && options->company) {
        ok = call("SetEmpresa", [&] { exports.setEmpresa(*options->company); });
        if (ok)
            std::cout << "r10host: company " << *options->company << " selected\n";
    }

    // Report runs (the window, or the report written without one) go here, between the
    // connect and LibExit.
    if (ok && !options->pdfFile.empty())
        ok = resolve(library, "Ex_R10GerarPdf", exports.pdf) && writePdf(exports.pdf, *options);

    if (ok && !options->xlsxFile.empty())
        ok = resolve(library, "Ex_R10GerarPlanilha", exports.workbook) &&
             writeWorkbook(exports.workbook, *options);
    if (ok && options->print)
        ok = resolve(library, "Ex_R10Imprimir", exports.print) &&
             printReport(exports.print, *options);
    if (ok && (!options->archiveDir.empty() || options->archiveWorker))
        ok = resolve(library, "Ex_R10Arquivar", exports.archive) &&
             runArchive(exports.archive, *options, argc, argv);

    if (ok && options->pdfFile.empty() && options->window) {
        // A modal call returns when the user closes the window.
        ok = resolve(library, "Ex_F_RMapaRegistroPHV10", exports.report) &&
             call("Ex_F_RMapaRegistroPHV10", [&] { exports.report(nullptr, 1); });
    }

    ok = call("LibExit", [&] { exports.libExit(); }) && ok;
    if (dlclose(library) != 0) {
        std::cerr << "r10host: cannot unload the module: " << dlerror() << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
