// Throughput of the report engine: a 10,000-row master-detail report of 13 framed text
// cells per row written to PDF, generation alone, and the first page on the screen.
#include "engine/engine.h"
#include "testreports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The engine's table with the resident memory sampled as the pages go out.
struct BigReport
{
    explicit BigReport(int rows) : table(rows)
    {
        table.onPageFooter = [this] {
            peakDuring = std::max(peakDuring, residentMb());
            ++footers;
            if (footers == 20)
                atPage20 = residentMb();
        };
    }
    MasterDetailTable table;
    Report &report = table.report;
    double peakDuring = 0;
    double atPage20 = 0;
    int footers = 0;
};

void BM_PdfMasterDetail(benchmark::State &state)
{
    BigReport big(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath("big.pdf");
    const double before = residentMb();
    int pages = 0;
    for (auto _ : state) {
        big.footers = 0;
        pages = PdfDevice(file).write(big.report);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(pages * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rss_before_MB"] = before;
    state.counters["rss_page20_MB"] = big.atPage20;
    state.counters["rss_peak_MB"] = big.peakDuring;
    state.counters["pdf_KB"] = QFile(file).size() / 1024.0;
}
BENCHMARK(BM_PdfMasterDetail)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GenerateOnly(benchmark::State &state)
{
    BigReport big(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        Generator generator(big.report);
        pages = 0;
        while (auto page = generator.nextPage())
            ++pages;
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(pages * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstPageOnScreen(benchmark::State &state)
{
    BigReport big(10000);
    Viewer viewer;
    viewer.resize(1200, 800);
    viewer.setBackgroundGeneration(false);
    viewer.setReport(&big.report);
    for (auto _ : state) {
        viewer.generate();
        benchmark::DoNotOptimize(viewer.pageImage().constBits());
    }
    state.counters["page"] = viewer.absolutePageNo();
}
BENCHMARK(BM_FirstPageOnScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same rows, frames and page furniture written with ReportLab (Debian's
// python3-reportlab): argument 0 as a ReportLab report is usually written (Table
// flowables), 1 drawn cell by cell on its canvas. Wall time of the whole run, the
// interpreter's start included (about 0.1 s).
void BM_ReportLabMasterDetail(benchmark::State &state)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        state.SkipWithError("no /usr/bin/python3");
        return;
    }
    QTemporaryDir dir;
    const QString mode =
        state.range(1) == 0 ? QStringLiteral("platypus") : QStringLiteral("canvas");
    int pages = 0;
    for (auto _ : state) {
        QProcess process;
        process.start(python, {QStringLiteral(R10_REPORTLAB_TABLE), dir.filePath("rl.pdf"),
                               QString::number(state.range(0)), mode});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().left(300).constData());
            return;
        }
        pages = process.readAllStandardOutput().trimmed().toInt();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportLabMasterDetail)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
