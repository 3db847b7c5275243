// The one main of every benchmark program: a Qt core application (processes, files, events), or a
// widget application for the benchmarks of windows (built with TOVEX_BENCH_WIDGETS, shown on a
// virtual X server unless a platform is chosen), then the benchmarks of that program. Programs that
// start window programs (built with TOVEX_BENCH_DISPLAY) run on that server too. Programs whose
// windows hold web views (built with TOVEX_BENCH_WEB too) set the web engine up before the
// application.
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

#include "virtual_display.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
#if defined(TOVEX_BENCH_WIDGETS) || defined(TOVEX_BENCH_DISPLAY)
    RunOnVirtualDisplay(argc, argv);
#endif
#ifdef TOVEX_BENCH_WEB
    InitMovieHostBeforeApplication();
#endif
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
