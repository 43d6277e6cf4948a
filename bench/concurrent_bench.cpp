// Many workstations at once: N r10host processes started together, each writing the
// busiest demo day's report as PDF from its own session, on the embedded file (backend 0)
// and on a PostgreSQL server holding the same plant (backend 1, R10_PG_CONNINFO: an
// administrator's connection string, e.g. from scripts/pgserver.sh). Reports the wall
// time of the whole batch and the slowest report.
#include "bench/common/benchend.h"
#include "bench/common/benchplant.h"
#include "hostdb/demogenerator.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/serverplant.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// One backend's plant with its connection files; the PDFs of the batches land in the same
// directory. The field serverDatabase stays empty for the file backend.
struct DemoPlant
{
    QTemporaryDir dir;
    QString files; ///< PATH of PATH.params and PATH.settings
    QDate day;
    QString serverDatabase;
    // The name doubles as the sign that a database was published, so a file plant never contacts
    // the server here.
    ~DemoPlant()
    {
        if (!serverDatabase.isEmpty())
            hostdb::ServerPlant::dropDatabase(qEnvironmentVariable("R10_PG_CONNINFO"),
                                              serverDatabase);
    }
};

// Builds a backend's plant on first use and hands the same one to the batches of 1, 5 and 20
// processes. Returns null only when the server is asked for and R10_PG_CONNINFO is empty, so the
// caller must check.
DemoPlant *demoPlant(bool server)
{
    if (server && qEnvironmentVariableIsEmpty("R10_PG_CONNINFO"))
        return nullptr;
    static std::map<bool, std::unique_ptr<DemoPlant>> plants;
    // A static initialiser runs once, so the cleanup is registered once however often this
    // function is called.
    static const bool cleanedAtEnd = [] {
        atBenchmarksEnd([] { plants.clear(); });
        return true;
    }();
    Q_UNUSED(cleanedAtEnd);
    // Indexing the map adds an empty pointer for a backend not seen before, which the next test
    // takes as not built yet.
    auto &slot = plants[server];
    if (!slot) {
        slot = std::make_unique<DemoPlant>();
        const QString path = slot->dir.filePath("plant.db");
        const hostdb::PlantAccount account{"CONCORRENTE", "bench-pass", "bench-role"};
        hostdb::CreateOptions create;
        create.kdfIterations = 1000;
        hostdb::PlantBuilder builder = hostdb::PlantBuilder::create(path, account, create);
        slot->day = hostdb::generateDemo(builder).busiestDay;
        slot->files = slot->dir.filePath("conexao");
        if (server)
            slot->serverDatabase = QStringLiteral("r10bench_concorrente");
        // The plant is placed while the builder is still open, because publishing to the server
        // reads from it. For the file backend this is just the path.
        const QString database = placeBenchPlant(builder, path, server, slot->serverDatabase);
        if (server)
            hostdb::writeServerConnectionFiles(slot->files, database, account, 1,
                                               create.kdfIterations);
        else
            hostdb::writeConnectionFiles(slot->files, path, QStringLiteral("QSQLITE"), account, 1,
                                         create.kdfIterations);
        builder.close();
    }
    return slot.get();
}

// Arguments: processes at once, backend (0 the plant file, 1 the server).
void BM_ConcurrentReports(benchmark::State &state)
{
    const int processes = int(state.range(0));
    DemoPlant *plant = demoPlant(state.range(1) == 1);
    if (!plant) {
        state.SkipWithError("R10_PG_CONNINFO names no server");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R10_SETTINGS"), plant->files + QStringLiteral(".settings"));
    double slowest = 0;
    int failed = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> hosts;
        std::vector<QElapsedTimer> clocks;
        // One clock per process, started right before its process, so a report's time includes the
        // start of r10host.
        clocks.resize(size_t(processes));
        for (int i = 0; i < processes; ++i) {
            auto host = std::make_unique<QProcess>();
            host->setProcessEnvironment(env);
            host->setProcessChannelMode(QProcess::MergedChannels);
            clocks[size_t(i)].start();
            host->start(
                QStringLiteral(R10HOST_PATH),
                {QStringLiteral("--params"), plant->files + QStringLiteral(".params"),
                 QStringLiteral("--pdf"), plant->dir.filePath(QStringLiteral("R10_%1.pdf").arg(i)),
                 QStringLiteral("--date"), plant->day.toString(QStringLiteral("dd/MM/yyyy")),
                 QStringLiteral("--line"), QStringLiteral("1")});
            hosts.push_back(std::move(host));
        }
        // Waiting in starting order does not inflate the slowest time. If the first report takes 9
        // s and the second 3 s, the second clock is also read after about 9 s, but never shows
        // more than the first, which started earlier. The maximum is therefore the true slowest.
        for (int i = 0; i < processes; ++i) {
            QProcess &host = *hosts[size_t(i)];
            // Ten minutes at most for each wait. The exit status is tested too, because the exit
            // code means nothing after a crash.
            if (!host.waitForFinished(600000) || host.exitStatus() != QProcess::NormalExit ||
                host.exitCode() != 0)
                ++failed;
            slowest = std::max(slowest, clocks[size_t(i)].elapsed() / 1000.0);
        }
    }
    state.counters["slowest_s"] = slowest;
    state.counters["failed"] = failed;
    // A single failure marks the whole run as an error, so the time of an incomplete batch is not
    // taken for a result.
    if (failed)
        state.SkipWithError("a report failed");
}

BENCHMARK(BM_ConcurrentReports)
    ->ArgsProduct({{1, 5, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
