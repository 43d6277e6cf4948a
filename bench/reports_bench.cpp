// Report R10 on the demo plant's busiest day: report start plus the first page (what the
// preview shows first), and the whole report written as PDF, at scale 1 and 8.
#include "data/globallibrary.h"
#include "db/connection.h"
#include "engine/engine.h"
#include "hostdb/demogenerator.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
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
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<TF_RMapaRegistroPHV10> form;
};

Plant &plant(int scale)
{
    static std::map<int, std::unique_ptr<Plant>> plants;
    auto &slot = plants[scale];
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
        builder.close();
        hostdb::installEmbeddedServer();
        data::ModuleSettings settings;
        settings.rolePassword = account.rolePassword;
        slot->library = std::make_unique<TGlobal_Library>(settings);
        Global_Library = slot->library.get();
        db::ParameterList &params = slot->library->DBXConnection->params();
        params.setValue("Database", path);
        params.setValue("User_Name", account.userName);
        params.setValue("Password", account.password);
        params.setValue("DEFAULT COMPANY", "1");
        slot->library->DBXConnection->open();
        slot->form = std::make_unique<TF_RMapaRegistroPHV10>();
        slot->form->FormShow();
        slot->form->cxDateEditDataAbate->setDate(slot->day);
    }
    Global_Library = slot->library.get();
    return *slot;
}

void BM_FirstPage(benchmark::State &state)
{
    Plant &p = plant(int(state.range(0)));
    for (auto _ : state) {
        p.form->IniciarRelatorio();
        engine::PageCache cache(p.form->ppRelatorio());
        benchmark::DoNotOptimize(cache.page(1));
    }
}

void BM_WholePdf(benchmark::State &state)
{
    Plant &p = plant(int(state.range(0)));
    const QString pdf = p.dir.filePath("R10.pdf");
    reports::R10PdfRequest request;
    request.fileName = pdf;
    request.data = p.day.toString(QStringLiteral("dd/MM/yyyy"));
    int pages = 0;
    for (auto _ : state)
        pages = reports::writeR10Pdf(*p.library->DBXConnection, request);
    state.counters["pages"] = pages;
}

BENCHMARK(BM_FirstPage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePdf)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
