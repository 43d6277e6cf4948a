// A host of the fault tests' own: loads the module and leaves it the way a careless or
// unusual host does.
//
//   faults_host core-pdf MODULE PARAMS-FILE PDF   only a QCoreApplication, then the batch export
//   faults_host no-libexit MODULE PARAMS-FILE [qt] window and PDF, return from main
//                                                 without LibExit nor dlclose
//   faults_host no-dlclose MODULE PARAMS-FILE [qt] the same after LibExit, without dlclose
// With "qt" the host runs its own QApplication on the stack of main.
#include "module/r10report.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

template <typename Proc> Proc symbol(void *module, const char *name)
{
    auto proc = reinterpret_cast<Proc>(dlsym(module, name));
    if (!proc)
        std::fprintf(stderr, "faults_host: no %s\n", name);
    return proc;
}

int batchPdf(void *module, const char *params, const char *pdf)
{
    R10PdfRequest request{};
    request.structSize = sizeof request;
    request.connectionParams = params;
    request.outputPath = pdf;
    request.line = 10;
    request.date = "06/05/2024";
    char message[1024] = "";
    int pages = 0;
    const int status = symbol<Ex_R10GerarPdfProc>(module, "Ex_R10GerarPdf")(
        &request, &pages, message, sizeof message);
    std::printf("status=%d pages=%d message=%s\n", status, pages, message);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    QFile paramsFile(QString::fromLocal8Bit(argv[3]));
    if (!paramsFile.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray params = paramsFile.readAll();
    void *module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "faults_host: %s\n", dlerror());
        return 1;
    }

    if (mode == "core-pdf") {
        QCoreApplication app(argc, argv);
        batchPdf(module, params.constData(), argc > 4 ? argv[4] : "/dev/null");
        symbol<LibExitProc>(module, "LibExit")();
        dlclose(module);
        return 0;
    }

    std::unique_ptr<QApplication> app;
    if (argc > 4 && std::string(argv[4]) == "qt")
        app = std::make_unique<QApplication>(argc, argv);
    try {
        symbol<DBSyncXEProc>(module, "DBSyncXE")(nullptr, nullptr, params.constData());
        symbol<Ex_F_RMapaRegistroPHV10Proc>(module, "Ex_F_RMapaRegistroPHV10")(nullptr, 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "faults_host: %s\n", e.what());
        return 1;
    }
    if (batchPdf(module, nullptr, "/dev/null") != R10_PDF_OK)
        return 1;
    if (mode == "no-dlclose")
        symbol<LibExitProc>(module, "LibExit")();
    std::printf("returning from main\n");
    std::fflush(stdout);
    // The host's application, if any, goes with main's stack; the module stays loaded.
    return 0;
}
