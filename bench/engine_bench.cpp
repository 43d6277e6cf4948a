// Throughput of the report engine: a 10,000-row master-detail report of 13 framed text
// cells per row written to PDF, generation alone, and the first page on the screen.
#include "engine/engine.h"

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

// Openings of 50 rows each, A4 landscape: about 35 rows a page.
struct BigReport
{
    explicit BigReport(int rows)
    {
        QStringList columns;
        for (int c = 0; c < 13; ++c)
            columns << QStringLiteral("C%1").arg(c);
        const int perMaster = 50;
        for (int m = 0; m < (rows + perMaster - 1) / perMaster; ++m) {
            masters.addRow({m, QStringLiteral("Abertura %1").arg(m)});
            for (int r = 0; r < perMaster && m * perMaster + r < rows; ++r) {
                QVariantList row;
                row << m * perMaster + r;
                for (int c = 1; c < 13; ++c)
                    row << (c % 3 == 0 ? QVariant(1234.5 + r * c)
                                       : QVariant(QStringLiteral("Valor %1-%2").arg(r).arg(c)));
                details.push_back(row);
            }
        }
        report.pageSetup().orientation = QPageLayout::Landscape;
        report.setPipeline(&masters);
        report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        Band &header = report.addBand(BandKind::PageHeader, 20);
        auto *title = header.add<Label>("title");
        title->setGeometry(0, 5, 284, 8);
        title->setCaption("Registro");
        title->setFont("Arial", 14, true);
        Band &footer = report.addBand(BandKind::PageFooter, 9.53);
        footer.beforePrint = [this] {
            peakDuring = std::max(peakDuring, residentMb());
            ++footers;
            if (footers == 20)
                atPage20 = residentMb();
        };
        auto *page = footer.add<SystemVariable>("page");
        page->setVariable(Variable::PageNumberDescription);
        page->setGeometry(240, 2, 44, 5);

        Band &master = report.addBand(BandKind::Detail, 5);
        master.beforePrint = [this] {
            items.clearRows();
            const int m = masters.value("ID").toInt();
            for (int r = m * 50; r < m * 50 + 50 && r < int(details.size()); ++r)
                items.addRow(details[size_t(r)]);
        };
        auto *name = master.add<DataText>("name");
        name->setGeometry(0, 0, 100, 5);
        name->setFieldName("NAME");
        auto *sub = master.add<SubReport>("items");
        sub->setGeometry(0, 5, 284, 0);
        sub->report().setPipeline(&items);
        Band &row = sub->report().addBand(BandKind::Detail, 4.76);
        for (int c = 0; c < 13; ++c) {
            auto *cell = row.add<Shape>(QStringLiteral("cell%1").arg(c));
            cell->setGeometry(c * 21.8, 0, 21.8, 4.76);
            cell->setStretchWithParent(true);
            auto *text = row.add<DataText>(QStringLiteral("text%1").arg(c));
            text->setGeometry(c * 21.8 + 0.5, 0.5, 20.8, 3.8);
            text->setFieldName(QStringLiteral("C%1").arg(c));
            text->setFont("Arial", 7);
            text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            if (c % 3 == 0)
                text->setDisplayFormat("#,0.000;-#,0.000");
        }
    }
    MemoryPipeline masters{"masters", {"ID", "NAME"}};
    MemoryPipeline items{
        "items", {"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11", "C12"}};
    std::vector<QVariantList> details;
    Report report;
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
