#include <QApplication>
#include <benchmark/benchmark.h>

// Every benchmark program runs with a real QApplication on the offscreen platform, as the
// tests do: the engine, the forms and the report need one, the rest do not mind.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
