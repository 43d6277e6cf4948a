// The pH panel's numbers (every statement, the medians, the ranking) over a month and
// over a year of every line, on a demo plant at scale 1 that slaughters Monday to
// Saturday the whole of 2024: on the embedded file (backend 0) and on a PostgreSQL
// server holding the same plant (backend 1, R10_PG_CONNINFO: an administrator's
// connection string, e.g. from scripts/pgserver.sh). The PDF of the month is measured too.
#include "bench/common/benchend.h"
#include "bench/common/benchplant.h"
#include "data/globallibrary.h"
#include "db/connection.h"
#include "hostdb/demogenerator.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/serverplant.h"
#include "panel/painel.h"
#include "panel/painelpdf.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

struct Plant
{
    QTemporaryDir dir;
    QString serverDatabase;
    std::unique_ptr<TGlobal_Library> library;
    qint64 readings = 0;
    ~Plant()
    {
        library.reset();
        if (!serverDatabase.isEmpty() && qEnvironmentVariableIsEmpty("R10_BENCH_KEEP"))
            hostdb::ServerPlant::dropDatabase(qEnvironmentVariable("R10_PG_CONNINFO"),
                                              serverDatabase);
    }
};

const QString kServerDatabase = QStringLiteral("r10bench_panel");

/// The workstation's connection string to the server database an earlier run kept.
QString keptServerDatabase()
{
    static const QRegularExpression dbname(QStringLiteral(R"((^|\s)dbname\s*=\s*('[^']*'|\S+))"));
    QString admin = qEnvironmentVariable("R10_PG_CONNINFO");
    admin.remove(dbname);
    return hostdb::ServerPlant::clientConnInfo(admin + QStringLiteral(" dbname=") +
                                               kServerDatabase);
}

/// The year's plant on a backend; null when the server is wanted but not given.
Plant *plant(bool server)
{
    if (server && qEnvironmentVariableIsEmpty("R10_PG_CONNINFO"))
        return nullptr;
    static std::map<bool, std::unique_ptr<Plant>> plants;
    static const bool cleanedAtEnd = [] {
        atBenchmarksEnd([] { plants.clear(); });
        return true;
    }();
    Q_UNUSED(cleanedAtEnd);
    auto &slot = plants[server];
    if (!slot) {
        slot = std::make_unique<Plant>();
        if (!qEnvironmentVariableIsEmpty("R10_BENCH_KEEP")) {
            slot->dir.setAutoRemove(false);
            fprintf(stderr, "plant kept in %s\n", qPrintable(slot->dir.path()));
        }
        const hostdb::PlantAccount account{"BENCHPANEL", "bench-pass", "bench-role"};
        // A file plant kept by an earlier run (R10_BENCH_KEEP) is read as it is: profiling
        // the panel need not wait for a year to be generated again.
        // With it, the server's database kept by that run (R10_BENCH_KEEP) is read as it
        // is too: what the server was given since (an index, a setting) is measured at once.
        const QString kept = qEnvironmentVariable("R10_BENCH_PLANT");
        if (!kept.isEmpty()) {
            const QString database =
                server ? keptServerDatabase() : QDir(kept).filePath(QStringLiteral("plant.db"));
            slot->library = benchDataModule(account, database, server);
            Global_Library = slot->library.get();
            slot->library->DBXConnection->open();
            return slot.get();
        }
        const QString path = slot->dir.filePath("plant.db");
        hostdb::CreateOptions create;
        create.kdfIterations = 1000;
        hostdb::PlantBuilder builder = hostdb::PlantBuilder::create(path, account, create);
        hostdb::DemoOptions options;
        options.firstDay = QDate(2024, 1, 1); // a Monday
        options.days = 313;                   // Monday to Saturday, the whole year
        slot->readings = hostdb::generateDemo(builder, options).readings;
        if (server)
            slot->serverDatabase = kServerDatabase;
        const QString database = placeBenchPlant(builder, path, server, slot->serverDatabase);
        builder.close();
        slot->library = benchDataModule(account, database, server);
        Global_Library = slot->library.get();
        slot->library->DBXConnection->open();
    }
    Global_Library = slot->library.get();
    return slot.get();
}

panel::PainelPedido periodo(bool ano)
{
    panel::PainelPedido pedido;
    pedido.inicio = ano ? QDate(2024, 1, 1) : QDate(2024, 5, 1);
    pedido.fim = ano ? QDate(2024, 12, 31) : QDate(2024, 5, 31);
    return pedido; // every line the user may use
}

// Arguments: period (0 a month, 1 the year), backend.
void BM_PanelNumbers(benchmark::State &state)
{
    Plant *p = plant(state.range(1) == 1);
    if (!p) {
        state.SkipWithError("R10_PG_CONNINFO names no server");
        return;
    }
    const panel::PainelPedido pedido = periodo(state.range(0) == 1);
    qint64 lidas = 0;
    for (auto _ : state)
        lidas = panel::lerPainel(*p->library->DBXConnection, pedido, {}).total.lidas;
    state.counters["half_carcasses"] = double(lidas);
}

// The month's panel read and written as PDF. Argument: backend.
void BM_PanelPdfMonth(benchmark::State &state)
{
    Plant *p = plant(state.range(0) == 1);
    if (!p) {
        state.SkipWithError("R10_PG_CONNINFO names no server");
        return;
    }
    const QString file = p->dir.filePath("painel.pdf");
    int pages = 0;
    for (auto _ : state)
        pages = panel::escreverPainelPdf(
            panel::lerPainel(*p->library->DBXConnection, periodo(false), {}), file);
    state.counters["pages"] = pages;
}

BENCHMARK(BM_PanelNumbers)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelPdfMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
