// Speed of the plant database: demo generation, login, and the stored programs the
// report calls once per row.

#include "hostdb/demogenerator.h"
#include "hostdb/passwordhash.h"
#include "hostdb/plantbuilder.h"
#include "hostdb/plantsession.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The third value is the role's password. The SET_ROLE statements below spell it out as a literal,
// so change them with it.
const hostdb::PlantAccount kAccount{QStringLiteral("bench"), QStringLiteral("bench-pw"),
                                    QStringLiteral("bench_role")};

// Each pass builds in a new directory, so creating the plant and removing it again count in the
// time along with the generation.
void BM_GenerateDemo(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::create(
            dir.filePath(QStringLiteral("demo.db")), kAccount, {false, 1000});
        hostdb::DemoOptions options;
        options.scale = int(state.range(0));
        const hostdb::DemoSummary summary = hostdb::generateDemo(plant, options);
        state.counters["carcasses"] = double(summary.carcasses);
        state.counters["readings"] = double(summary.readings);
    }
}
BENCHMARK(BM_GenerateDemo)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PasswordCheck(benchmark::State &state)
{
    // Hashed once outside the loop with the default rounds, so that the loop times only the check,
    // which is one part of the login measured next.
    const hostdb::PasswordHash stored =
        hostdb::PasswordHash::make(QStringLiteral("secret"), hostdb::CreateOptions().kdfIterations);
    for (auto _ : state)
        benchmark::DoNotOptimize(stored.matches(QStringLiteral("secret")));
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

// A login at the default rounds: the right password (then the role, as every connect
// enables it), a wrong one, and an unknown user. The last two must cost alike, or the
// time tells which user names exist.
void BM_Login(benchmark::State &state)
{
    // The order must match the arguments 0 to 2 and the argument's name in the registration.
    enum Case { RightPasswordAndRole, WrongPassword, UnknownUser };
    // Declared before the path because its initialiser uses the directory. Both are static, so the
    // three cases log in to one plant, created once.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("login.db"));
        hostdb::PlantBuilder::create(file, kAccount, hostdb::CreateOptions());
        return file;
    }();
    const auto which = Case(state.range(0));
    // The unknown user comes with the right password and the wrong password with a known user, so
    // each case fails for one reason only.
    const QString user = which == UnknownUser ? QStringLiteral("nobody") : kAccount.userName;
    const QString password = which == WrongPassword ? QStringLiteral("wrong") : kAccount.password;
    for (auto _ : state) {
        sqlite3 *handle = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        try {
            // A refused login throws, which skips the role and lands in the empty handler: for
            // cases 1 and 2 that is the expected result. The handle is closed after the handler
            // either way.
            auto session = hostdb::PlantSession::open(handle, user, password);
            sqlite3_exec(handle, "SELECT SET_ROLE('KORVA_USER', 'bench_role')", nullptr, nullptr,
                         nullptr);
            session->close();
        } catch (const hostdb::PlantError &) {
        }
        sqlite3_close(handle);
    }
}
BENCHMARK(BM_Login)
    ->ArgName("right_role0_wrong1_unknown2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// One report row calls the destination and anomaly programs; this runs them over every
// carcass of the busiest day at scale 1.
void BM_StoredProgramsPerRow(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    {
        // The inner block ends the builder's life before the file is opened again for the session.
        hostdb::PlantBuilder plant = hostdb::PlantBuilder::create(path, kAccount, {false, 1000});
        hostdb::generateDemo(plant);
    }
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    auto session = hostdb::PlantSession::open(handle, kAccount.userName, kAccount.password);
    sqlite3_exec(handle, "SELECT SET_ROLE('KORVA_USER', 'bench_role')", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // The quotes make each dotted name a single function name for SQLite. The date has to be a day
    // the demo generates with its default options; on another day the query finds no rows and the
    // loop times an empty search.
    sqlite3_prepare_v2(handle,
                       "SELECT \"KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO\"(R.ID_REGISTRO_ABATE, 'A'), "
                       "\"KORVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL\"(R.ID_REGISTRO_ABATE, 'PH', 0, 0, 'AB') "
                       "FROM KORVA_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = '2024-05-10'",
                       -1, &stmt, nullptr);
    qint64 rows = 0;
    for (auto _ : state) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        // Rewinds the statement without preparing it again, so the loop times execution alone.
        sqlite3_reset(stmt);
    }
    state.SetItemsProcessed(rows);
    // The statement goes first, because sqlite3_close refuses to close a handle that still has
    // one.
    sqlite3_finalize(stmt);
    session->close();
    sqlite3_close(handle);
}
BENCHMARK(BM_StoredProgramsPerRow)->Unit(benchmark::kMillisecond);

} // namespace

