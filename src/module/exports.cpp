#include "module/r10report.h"

#include "data/globallibrary.h"
#include "db/connection.h"
#include "module/connectionparams.h"
#include "module/modulelifecycle.h"
#include "reports/r10pdfrun.h"
#include "reports/rmaparegistrophv10.h"
#include "reports/showformulario.h"

#include <exception>
#include <stdexcept>

namespace {

// What leaves an export is always a std::exception: the host has no other type of ours
// to catch.
template <typename Body> void guarded(Body body)
{
    try {
        body();
    } catch (const std::exception &) {
        throw;
    } catch (...) {
        throw std::runtime_error("r10report: unexpected error");
    }
}

__attribute__((constructor)) void libraryLoaded()
{
    module::lifecycle::load();
}

__attribute__((destructor)) void libraryUnloaded()
{
    module::lifecycle::unload();
}

} // namespace

extern "C" {

R10_EXPORT void R10_REGISTER_CALL DBSyncXE(void *, void *, const char *Params)
{
    guarded([Params] {
        module::lifecycle::ensureReady();
        const auto text = module::ConnectionParameterText::fromHost(Params);
        if (module::lifecycle::widgetsAvailable())
            module::lifecycle::applicationWindow();
        db::Connection &connection = *Global_Library->DBXConnection;
        // A second call reconnects with the new parameters.
        connection.close();
        text.applyTo(connection.params());
        connection.open();
    });
}

R10_EXPORT void R10_STDCALL SetEmpresa(double Codigo)
{
    guarded([Codigo] {
        module::lifecycle::ensureReady();
        Global_Library->SetEmpresa(Codigo);
    });
}

R10_EXPORT void LibExit(void)
{
    guarded([] {
        module::lifecycle::ensureReady();
        module::lifecycle::exit();
    });
}

R10_EXPORT void R10_REGISTER_CALL Ex_F_RMapaRegistroPHV10(void *, unsigned char Modal)
{
    guarded([Modal] {
        module::lifecycle::ensureReady();
        const QByteArray pdfRequest = qgetenv(reports::kPdfRequestVariable);
        if (!pdfRequest.isEmpty()) {
            qunsetenv(reports::kPdfRequestVariable);
            reports::runPdfRequest(reports::R10PdfRequest::fromText(QString::fromUtf8(pdfRequest)));
            return;
        }
        F_RMapaRegistroPHV10 = new TF_RMapaRegistroPHV10(module::lifecycle::applicationWindow());
        reports::ShowFormulario(F_RMapaRegistroPHV10, Modal != 0);
    });
}

} // extern "C"
