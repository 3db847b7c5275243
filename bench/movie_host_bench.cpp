// The movie host control against a bare web view, in the same run:
// - from setting Movie to the movie page's first call, against a bare QWebEngineView loading the same
//   page from file:// and saying its first call on the console (the cheapest way a page can tell its
//   view anything, with no scheme, script injection or channel). Both views are made once and reload
//   for every iteration, as the program's controls do. The counter "vs_bare" is our median divided by
//   the bare view's.
// - the round trip of one CallFunction through the movie page and back as its FlashCall.
#include "app/flash/movie_scheme.h"
#include "app/flash/shockwave_flash.h"
#include "common/paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const QString kPageFolder = QStringLiteral(TOVEX_TEST_DATA_DIR "/movie_host");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until done() holds, checking it on every event the loop handles.
void waitFor(const std::function<bool()> &done)
{
    bool satisfied = done();
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        satisfied = done();
        if (satisfied || clock.elapsed() > 30000)
            loop.quit();
    });
    poll.start(0);
    if (!satisfied)
        loop.exec();
    if (!satisfied)
        throw std::runtime_error("the page did not answer");
}

// A bare view whose page reports its console messages.
class ConsolePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList messages;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        messages.append(message);
    }
};

// The host's echo movie in a folder of its own.
struct EchoMovie
{
    EchoMovie()
    {
        RegisterMoviePage(QStringLiteral("echo.swf"), TMoviePage{kPageFolder, QStringLiteral("echo.html")});
        path = dir.path() + QStringLiteral("/echo.swf");
        if (!QFile::copy(GetAppBookSwf(true), path))
            throw std::runtime_error("no movie to copy");
    }
    QTemporaryDir dir;
    QString path;
};

void BM_MovieToFirstCallbackVsBareView(benchmark::State &state)
{
    EchoMovie movie;
    TShockwaveFlashEx control;
    control.resize(400, 300);
    control.show();
    int calls = 0;
    QObject::connect(&control, &TShockwaveFlashEx::FlashCall, [&](const QString &) { ++calls; });

    QWebEngineView bare;
    auto *page = new ConsolePage(&bare);
    bare.setPage(page);
    QWebEngineScript shim;
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setSourceCode(QStringLiteral("window.flashHost = { addCallback() {}, ready() {}, movieBase: '', "
                                      "resolve(p) { return p; }, call(name) { console.log(name); } };"));
    page->scripts().insert(shim);
    bare.resize(400, 300);
    bare.show();
    const QUrl pageUrl = QUrl::fromLocalFile(kPageFolder + QStringLiteral("/echo.html"));

    std::vector<double> ours, reference;
    for (auto _ : state) {
        QElapsedTimer timer;
        control.SetMovie(QStringLiteral("none.swf"));
        calls = 0;
        timer.start();
        control.SetMovie(movie.path);
        waitFor([&] { return calls > 0; });
        ours.push_back(timer.nsecsElapsed() / 1e6);

        bare.setUrl(QUrl(QStringLiteral("about:blank")));
        page->messages.clear();
        timer.start();
        bare.setUrl(pageUrl);
        waitFor([&] { return page->messages.contains(QStringLiteral("loaded")); });
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["ours_median_ms"] = median(ours);
    state.counters["bare_median_ms"] = median(reference);
    state.counters["vs_bare"] = median(ours) / median(reference);
}
BENCHMARK(BM_MovieToFirstCallbackVsBareView)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_CallFunctionRoundTrip(benchmark::State &state)
{
    EchoMovie movie;
    TShockwaveFlashEx control;
    control.resize(400, 300);
    control.show();
    QString last;
    QObject::connect(&control, &TShockwaveFlashEx::FlashCall, [&](const QString &request) { last = request; });
    control.SetMovie(movie.path);
    waitFor([&] { return control.MovieReady(); });
    const QString request =
        QStringLiteral("<invoke name=\"echo\" returntype=\"xml\"><arguments><number>3</number><string>a</string></arguments></invoke>");
    std::vector<double> times;
    for (auto _ : state) {
        last.clear();
        QElapsedTimer timer;
        timer.start();
        control.CallFunction(request);
        waitFor([&] { return last == request; });
        const double seconds = timer.nsecsElapsed() / 1e9;
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_CallFunctionRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char **argv)
{
    InitMovieHostBeforeApplication();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
