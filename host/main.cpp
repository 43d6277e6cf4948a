// r10host: a small host for the R10 report module. It loads the library with dlopen,
// hands it a connection parameter text and calls its exports in the host's order:
// DBSyncXE, SetEmpresa (when asked), LibExit, then unloads it.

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
};

bool readFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

template <typename Proc>
bool resolve(void *library, const char *name, Proc &proc)
{
    proc = reinterpret_cast<Proc>(dlsym(library, name));
    if (!proc)
        std::cerr << "r10host: the module does not export " << name << "\n";
    return proc != nullptr;
}

// Runs one export; a failure is reported and remembered.
template <typename Call>
bool call(const char *what, Call call)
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
    if (ok && !options->pdfFile.empty()) {
        // The PDF request travels through the environment: the module's exports stay the
        // host contract's four.
        ok = resolve(library, "Ex_F_RMapaRegistroPHV10", exports.report) &&
             setenv("R10_PDF_REQUEST", options->pdfRequest().c_str(), 1) == 0 &&
             call("Ex_F_RMapaRegistroPHV10", [&] { exports.report(nullptr, 0); });
        unsetenv("R10_PDF_REQUEST");
        if (ok)
            std::cout << "r10host: report written to " << options->pdfFile << "\n";
    }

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
