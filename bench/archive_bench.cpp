// The month-end archive of report R10 on the demo plant at scale 1: every line and every
// day of the demo week written by r10host --archive as PDF/A, with one worker process and
// with two, each run into an empty folder. Compare the two real times for the speed-up.
#include "hostdb/demogenerator.h"
#include "hostdb/plantbuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The temporary directory holds the plant, both connection files and the archive folders of the
// runs, so destroying this one object clears them all. The dates from and to are both archived.
struct DemoPlant
{
    QTemporaryDir dir;
    QString params;
    QString settings;
    QDate from;
    QDate to;
};

// Built on the first call and then shared, so the runs with one and with two workers archive the
// same data.
const DemoPlant &demoPlant()
{
    static const DemoPlant plant = [] {
        DemoPlant p;
        const QString path = p.dir.filePath("plant.db");
        const hostdb::PlantAccount account{"BENCH", "bench-pass", "bench-role"};
        hostdb::CreateOptions create;
        // The same figure goes into the settings file below as min_rounds; change the two
        // together.
        create.kdfIterations = 1000;
        hostdb::PlantBuilder builder = hostdb::PlantBuilder::create(path, account, create);
        hostdb::DemoOptions options;
        hostdb::generateDemo(builder, options);
        // The plant file is closed here because r10host opens it from another process.
        builder.close();
        p.from = options.firstDay;
        // The last day is itself included, hence the minus one: seven days starting on the 1st end
        // on the 7th.
        p.to = options.firstDay.addDays(options.days - 1);
        p.params = p.dir.filePath("plant.params");
        p.settings = p.dir.filePath("plant.settings");
        QFile params(p.params);
        params.open(QIODevice::WriteOnly);
        params.write(
            QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=1\n")
                .arg(path, account.userName, account.password)
                .toUtf8());
        QFile settings(p.settings);
        settings.open(QIODevice::WriteOnly);
        settings.write("[role]\npassword=" + account.rolePassword.toUtf8() + "\nmin_rounds=1000\n");
        return p;
    }();
    return plant;
}

void BM_ArchiveDemoWeek(benchmark::State &state)
{
    const DemoPlant &plant = demoPlant();
    const int workers = static_cast<int>(state.range(0));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter gives each pass a folder name of its own: the first pass with two workers
        // writes to arquivo-2-0.
        const QString folder =
            plant.dir.filePath(QStringLiteral("arquivo-%1-%2").arg(workers).arg(run++));
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("R10_SETTINGS", plant.settings);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(env);
        // Error text joins the normal output, so the message shown for a failed run below has
        // both.
        host.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();
        host.start(R10HOST_PATH,
                   {"--params", plant.params, "--archive", folder, "--from",
                    plant.from.toString("dd/MM/yyyy"), "--to", plant.to.toString("dd/MM/yyyy"),
                    "--workers", QString::number(workers)});
        // No time limit: the default of QProcess is 30 seconds, after which it would return with
        // the archive unfinished.
        host.waitForFinished(-1);
        state.PauseTiming();
        const QString out = QString::fromUtf8(host.readAll());
        if (host.exitCode() != 0) {
            state.SkipWithError(out.toStdString().c_str());
            break;
        }
        // The last line r10host prints becomes the label beside the time, so a successful run must
        // print at least one line.
        state.SetLabel(out.split('\n', Qt::SkipEmptyParts).last().toStdString());
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}
// Real time, because the work happens in child processes whose processor time is not counted for
// this one.
BENCHMARK(BM_ArchiveDemoWeek)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
