// Report R10 on the demo plant's busiest day: report start plus the first page (what the
// preview shows first), and the whole report written as PDF, at scale 1 and 8, on the
// embedded file (backend 0) and on a PostgreSQL server holding the same plant (backend 1,
// R10_PG_CONNINFO: an administrator's connection string, e.g. from scripts/pgserver.sh).
#include "bench/common/benchend.h"
#include "bench/common/benchplant.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "engine/engine.h"
#include "hostdb/demogenerator.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/serverplant.h"
#include "reports/nullabledateedit.h"
#include "reports/r10pdfrun.h"
#include "reports/rmaparegistrophv10.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

struct Plant
{
    QTemporaryDir dir;
    QDate day;
    QString serverDatabase;
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<TF_RMapaRegistroPHV10> form;
    ~Plant()
    {
        form.reset();
        library.reset();
        if (!serverDatabase.isEmpty())
            hostdb::ServerPlant::dropDatabase(qEnvironmentVariable("R10_PG_CONNINFO"),
                                              serverDatabase);
    }
};

/// The plant of a scale on a backend; null when the server is wanted but not given.
Plant *plant(int scale, bool server)
{
    if (server && qEnvironmentVariableIsEmpty("R10_PG_CONNINFO"))
        return nullptr;
    static std::map<std::pair<int, bool>, std::unique_ptr<Plant>> plants;
    static const bool cleanedAtEnd = [] {
        atBenchmarksEnd([] { plants.clear(); });
        return true;
    }();
    Q_UNUSED(cleanedAtEnd);
    auto &slot = plants[{scale, server}];
    if (!slot) {
        slot = std::make_unique<Plant>();
        const QString path = slot->dir.filePath("plant.db");
        const hostdb::PlantAccount account{"BENCH", "bench-pass", "bench-role"};
        hostdb::CreateOptions create;
        create.kdfIterations = 1000;
        hostdb::PlantBuilder builder = hostdb::PlantBuilder::create(path, account, create);
        hostdb::DemoOptions options;
        options.scale = scale;
        slot->day = hostdb::generateDemo(builder, options).busiestDay;
        if (server)
            slot->serverDatabase = QStringLiteral("r10bench_%1").arg(scale);
        const QString database = placeBenchPlant(builder, path, server, slot->serverDatabase);
        builder.close();
        slot->library = benchDataModule(account, database, server);
        Global_Library = slot->library.get();
        slot->library->DBXConnection->open();
        slot->form = std::make_unique<TF_RMapaRegistroPHV10>();
        slot->form->FormShow();
        slot->form->cxDateEditDataAbate->setDate(slot->day);
    }
    Global_Library = slot->library.get();
    return slot.get();
}

void BM_FirstPage(benchmark::State &state)
{
    Plant *p = plant(int(state.range(0)), state.range(1) == 1);
    if (!p) {
        state.SkipWithError("R10_PG_CONNINFO names no server");
        return;
    }
    for (auto _ : state) {
        p->form->IniciarRelatorio();
        engine::PageCache cache(p->form->ppRelatorio());
        benchmark::DoNotOptimize(cache.page(1));
    }
}

void BM_WholePdf(benchmark::State &state)
{
    Plant *p = plant(int(state.range(0)), state.range(1) == 1);
    if (!p) {
        state.SkipWithError("R10_PG_CONNINFO names no server");
        return;
    }
    reports::R10PdfRequest request;
    request.fileName = p->dir.filePath("R10.pdf");
    request.data = p->day.toString(QStringLiteral("dd/MM/yyyy"));
    int pages = 0;
    for (auto _ : state)
        pages = reports::writeR10Pdf(*p->library->DBXConnection, request);
    state.counters["pages"] = pages;
}

// A workstation's logon as the module makes it: connect (the user's password), enable the
// application role, language and company, at the default 120,000 PBKDF2 rounds of both
// passwords. Argument: backend.
void BM_Login(benchmark::State &state)
{
    const bool server = state.range(0) == 1;
    if (server && qEnvironmentVariableIsEmpty("R10_PG_CONNINFO")) {
        state.SkipWithError("R10_PG_CONNINFO names no server");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("login.db");
    const hostdb::PlantAccount account{"BENCHLOGIN", "bench-login-pass", "bench-login-role"};
    hostdb::PlantBuilder builder = hostdb::PlantBuilder::create(path, account);
    builder.grantCompany(account.userName, 1);
    const QString serverDatabase = QStringLiteral("r10bench_login");
    const QString database = placeBenchPlant(builder, path, server, serverDatabase);
    builder.close();
    {
        const std::unique_ptr<TGlobal_Library> library = benchDataModule(account, database, server);
        TGlobal_Library *previous = Global_Library;
        Global_Library = library.get();
        for (auto _ : state) {
            library->DBXConnection->open();
            library->DBXConnection->close();
        }
        Global_Library = previous;
    }
    if (server)
        hostdb::ServerPlant::dropDatabase(qEnvironmentVariable("R10_PG_CONNINFO"), serverDatabase);
}

BENCHMARK(BM_Login)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// Arguments: scale, backend (0 the plant file, 1 the server).
BENCHMARK(BM_FirstPage)->ArgsProduct({{1, 8}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePdf)->ArgsProduct({{1, 8}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
