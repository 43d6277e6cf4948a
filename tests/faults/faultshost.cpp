// A host of the fault tests' own: loads the module and leaves it the way a careless or
// unusual host does.
//
//   faults_host core-pdf MODULE PARAMS-FILE PDF   only a QCoreApplication, then the batch export
//   faults_host no-libexit MODULE PARAMS-FILE [qt] window and PDF, return from main
//                                                 without LibExit nor dlclose
//   faults_host no-dlclose MODULE PARAMS-FILE [qt] the same after LibExit, without dlclose
//   faults_host exports MODULE PARAMS-FILE DIR [FIELD=VALUE]...
//                                                 DBSyncXE, then every batch export with
//                                                 one request (line, date, from, to, lot,
//                                                 chamber, age); one line per export:
//                                                 name, status, message (tab-separated)
//   faults_host after-libexit MODULE PARAMS-FILE PDF
//                                                 DBSyncXE, LibExit, then Ex_R10GerarPdf
// With "qt" the host runs its own QApplication on the stack of main.
#include "module/r10report.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// The cast cannot check the signature, so Proc and the name must be paired correctly by the
// caller. An absent symbol is named on stderr and gives null.
template <typename Proc> Proc symbol(void *module, const char *name)
{
    auto proc = reinterpret_cast<Proc>(dlsym(module, name));
    if (!proc)
        std::fprintf(stderr, "faults_host: no %s\n", name);
    return proc;
}

// Exports the fixed day of the test plant and prints the outcome on one line. `params` may be
// null, as in the last part of main, where DBSyncXE has already received the parameters.
int batchPdf(void *module, const char *params, const char *pdf)
{
    // Value initialization leaves the fields not set below at zero or null, so the lists of lots,
    // chambers and ages are empty. structSize carries the size this host was compiled with.
    R10PdfRequest request{};
    request.structSize = sizeof request;
    request.connectionParams = params;
    request.outputPath = pdf;
    request.line = 10;
    request.date = "06/05/2024";
    // Starts as an empty string, so the printf below has a terminated text even if the export
    // writes none.
    char message[1024] = "";
    int pages = 0;
    const int status = symbol<Ex_R10GerarPdfProc>(module, "Ex_R10GerarPdf")(
        &request, &pages, message, sizeof message);
    std::printf("status=%d pages=%d message=%s\n", status, pages, message);
    return status;
}

void printResult(const char *name, int status, const char *message)
{
    std::printf("%s\t%d\t%s\n", name, status, message);
    // Flushed line by line: with stdout on a pipe, a crash in a later export would otherwise lose
    // the results already printed.
    std::fflush(stdout);
}

// The same request through every batch export, as a C host fills it.
void everyExport(void *module, const char *modulePath, const char *paramsFile,
                 const std::string &dir, int argc, char **argv, int first)
{
    std::vector<std::string> lots, chambers, ages;
    std::string date = "06/05/2024", from = "06/05/2024", to = "06/05/2024";
    double line = 10;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string::size_type eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const std::string value = arg.substr(eq + 1);
        if (name == "line")
            line = std::atof(value.c_str());
        else if (name == "date")
            date = value;
        else if (name == "from")
            from = value;
        else if (name == "to")
            to = value;
        else if (name == "lot")
            lots.push_back(value);
        else if (name == "chamber")
            chambers.push_back(value);
        else if (name == "age")
            ages.push_back(value);
    }
    // The result borrows the character data of the strings, so the source vectors must not change
    // or go away while a request uses it. That is why the lists are built only after all arguments
    // are read.
    const auto pointers = [](const std::vector<std::string> &values) {
        std::vector<const char *> list;
        for (const std::string &v : values)
            list.push_back(v.c_str());
        return list;
    };
    const std::vector<const char *> lotList = pointers(lots), chamberList = pointers(chambers),
                                    ageList = pointers(ages);
    const std::string pdf = dir + "/r.pdf", xlsx = dir + "/r.xlsx", panel = dir + "/p.pdf",
                      folder = dir + "/arquivo";
    // One request serves all five calls, and only outputPath changes between them. Its pointers
    // lead to locals of this function, which live until the last export returns. An empty list is
    // passed with count 0.
    R10PdfRequest request{};
    request.structSize = sizeof request;
    request.line = line;
    request.date = date.c_str();
    request.lots = lotList.data();
    request.lotCount = lotList.size();
    request.chambers = chamberList.data();
    request.chamberCount = chamberList.size();
    request.ages = ageList.data();
    request.ageCount = ageList.size();
    char message[2048];
    int count = 0;

    request.outputPath = pdf.c_str();
    int status = symbol<Ex_R10GerarPdfProc>(module, "Ex_R10GerarPdf")(&request, &count, message,
                                                                      sizeof message);
    printResult("Ex_R10GerarPdf", status, message);
    request.outputPath = xlsx.c_str();
    status = symbol<Ex_R10GerarPlanilhaProc>(module, "Ex_R10GerarPlanilha")(
        &request, &count, message, sizeof message);
    printResult("Ex_R10GerarPlanilha", status, message);
    // Printing writes no file, so the workbook's path is cleared. It stays null from here on: the
    // panel and the archive carry their own destination and use this request only as filters.
    request.outputPath = nullptr;
    status = symbol<Ex_R10ImprimirProc>(module, "Ex_R10Imprimir")(&request, nullptr, 1, &count,
                                                                  message, sizeof message);
    printResult("Ex_R10Imprimir", status, message);

    // The panel takes its period from `from` and `to`, and its lines as an array; the address of
    // the single `line` with a count of 1 serves as that array.
    R10PanelRequest panelRequest{};
    panelRequest.structSize = sizeof panelRequest;
    panelRequest.filters = &request;
    panelRequest.outputPath = panel.c_str();
    panelRequest.from = from.c_str();
    panelRequest.to = to.c_str();
    panelRequest.lines = &line;
    panelRequest.lineCount = 1;
    status = symbol<Ex_R10GerarPainelProc>(module, "Ex_R10GerarPainel")(&panelRequest, &count,
                                                                        message, sizeof message);
    printResult("Ex_R10GerarPainel", status, message);

    // The workers are r10host processes, as r10host starts them (R10_WORKER_HOST names it).
    const char *workerHost = std::getenv("R10_WORKER_HOST");
    // With R10_WORKER_HOST unset, /bin/false takes its place and exits with an error at once. The
    // worker gets the paths of the parameters file and the module, since as a separate process it
    // has to load both itself.
    const char *const workerCommand[] = {workerHost ? workerHost : "/bin/false",
                                         "--params",
                                         paramsFile,
                                         "--module",
                                         modulePath,
                                         "--archive",
                                         folder.c_str(),
                                         "--archive-worker"};
    R10ArchiveRequest archive{};
    archive.structSize = sizeof archive;
    archive.filters = &request;
    archive.folder = folder.c_str();
    archive.from = from.c_str();
    archive.to = to.c_str();
    archive.lines = &line;
    archive.lineCount = 1;
    archive.workers = 1;
    archive.workerCommand = workerCommand;
    // The array has no null at its end, so its length, here 8, has to be passed along.
    archive.workerCommandCount = sizeof workerCommand / sizeof *workerCommand;
    archive.quiet = 1;
    status =
        symbol<Ex_R10ArquivarProc>(module, "Ex_R10Arquivar")(&archive, message, sizeof message);
    printResult("Ex_R10Arquivar", status, message);
}

} // namespace

// Returns 2 for too few arguments or an unreadable parameters file, and 1 when the module does not
// load or an entry point throws a std::exception that is caught here. In the core-pdf, exports and
// after-libexit modes a failed export still ends with 0, so the caller must read the printed
// status.
int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    QFile paramsFile(QString::fromLocal8Bit(argv[3]));
    if (!paramsFile.open(QIODevice::ReadOnly))
        return 2;
    // The module is given the text of the file, not its name. The array belongs to main and so
    // outlives the calls that receive its pointer.
    const QByteArray params = paramsFile.readAll();
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a call;
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so they are reached through
    // dlsym on this handle.
    void *module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "faults_host: %s\n", dlerror());
        return 1;
    }

    if (mode == "core-pdf") {
        QCoreApplication app(argc, argv);
        // DBSyncXE is not called in this mode, so the connection parameters travel inside the
        // request.
        batchPdf(module, params.constData(), argc > 4 ? argv[4] : "/dev/null");
        symbol<LibExitProc>(module, "LibExit")();
        dlclose(module);
        return 0;
    }

    if (mode == "exports" || mode == "after-libexit") {
        QApplication app(argc, argv);
        try {
            symbol<DBSyncXEProc>(module, "DBSyncXE")(nullptr, nullptr, params.constData());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "faults_host: %s\n", e.what());
            return 1;
        }
        if (mode == "exports") {
            // Index 5 is the first FIELD=VALUE: 0 to 4 hold the program, mode, module, parameters
            // file and folder. With no further arguments the parsing loop does not run and the
            // defaults apply.
            everyExport(module, argv[2], argv[3], argc > 4 ? argv[4] : "/tmp", argc, argv, 5);
        } else {
            symbol<LibExitProc>(module, "LibExit")();
            // Only the size and the output path are set, with no connection parameters, line or
            // date: the call is made for the status it answers after LibExit.
            R10PdfRequest request{};
            request.structSize = sizeof request;
            request.outputPath = argc > 4 ? argv[4] : "/dev/null";
            char message[1024] = "";
            int pages = 0;
            const int status = symbol<Ex_R10GerarPdfProc>(module, "Ex_R10GerarPdf")(
                &request, &pages, message, sizeof message);
            printResult("Ex_R10GerarPdf", status, message);
        }
        // The other mode has already called LibExit above, so each mode calls it once.
        if (mode == "exports")
            symbol<LibExitProc>(module, "LibExit")();
        dlclose(module);
        return 0;
    }

    // Declared at the level of main so that the application, when asked for, lives until main
    // returns. Without "qt" it stays null and the host creates none.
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
    // No parameters are passed because DBSyncXE received them above. Here, unlike in core-pdf, a
    // failed export decides the exit code.
    if (batchPdf(module, nullptr, "/dev/null") != R10_PDF_OK)
        return 1;
    // In no-libexit mode, or any other name that gets this far, the module is left without
    // LibExit.
    if (mode == "no-dlclose")
        symbol<LibExitProc>(module, "LibExit")();
    std::printf("returning from main\n");
    // Flushed before the return, so the caller sees the line even if the teardown after main
    // crashes, and can tell that from a failure inside main.
    std::fflush(stdout);
    // The host's application, if any, goes with main's stack; the module stays loaded.
    return 0;
}
