// r10host: a small host for the R10 report module. It loads the library with dlopen,
// hands it a connection parameter text and calls its exports in the host's order:
// DBSyncXE, SetEmpresa (when asked), the report (window or PDF), LibExit, then unloads it.

#include "hostoptions.h"
#include "module/r10report.h"

#include <dlfcn.h>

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
};

std::vector<const char *> pointers(const std::vector<std::string> &values)
{
    std::vector<const char *> list;
    for (const std::string &v : values)
        list.push_back(v.c_str());
    return list;
}

// The report as PDF through the module's batch export; success only on its word.
bool writePdf(Ex_R10GerarPdfProc generate, const host::HostOptions &options)
{
    const std::vector<const char *> habilitations = pointers(options.habilitations);
    const std::vector<const char *> lots = pointers(options.lots);
    const std::vector<const char *> chambers = pointers(options.chambers);
    const std::vector<const char *> ages = pointers(options.ages);
    R10PdfRequest request{};
    request.outputPath = options.pdfFile.c_str();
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
