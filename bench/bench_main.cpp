// The one main of every benchmark program: a Qt core application (processes, files, events), or a
// widget application for the benchmarks of windows (built with TOVEX_BENCH_WIDGETS, shown offscreen
// unless a platform is chosen), then the benchmarks of that program. Programs whose windows hold
// web views (built with TOVEX_BENCH_WEB too) set the web engine up before the application.
#ifdef TOVEX_BENCH_WEB
#include "app/flash/movie_scheme.h"
#endif
#ifdef TOVEX_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
#ifdef TOVEX_BENCH_WEB
    InitMovieHostBeforeApplication();
#endif
#ifdef TOVEX_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
