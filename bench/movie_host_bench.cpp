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
#include "virtual_display.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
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

// Runs the event loop until the first of the sender's signal for which accept() holds; the loop ends
// in that very signal, so nothing but the page's own work is timed.
template <typename Sender, typename Signal>
void waitFor(Sender *sender, Signal signal, const std::function<bool(const QString &)> &accept)
{
    QEventLoop loop;
    bool arrived = false;
    const QMetaObject::Connection connection = QObject::connect(sender, signal, [&](const QString &text) {
        if (!arrived && accept(text)) {
            arrived = true;
            loop.quit();
        }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    if (!arrived)
        throw std::runtime_error("the page did not answer");
}

// A bare view whose page reports its console messages.
class ConsolePage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    void console(const QString &message);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        emit console(message);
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
        timer.start();
        control.SetMovie(movie.path);
        waitFor(&control, &TShockwaveFlashEx::FlashCall, [](const QString &) { return true; });
        ours.push_back(timer.nsecsElapsed() / 1e6);

        bare.setUrl(QUrl(QStringLiteral("about:blank")));
        timer.start();
        bare.setUrl(pageUrl);
        waitFor(page, &ConsolePage::console, [](const QString &message) { return message == QLatin1String("loaded"); });
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["ours_median_ms"] = median(ours);
    state.counters["bare_median_ms"] = median(reference);
    state.counters["vs_bare"] = median(ours) / median(reference);
}
BENCHMARK(BM_MovieToFirstCallbackVsBareView)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_CallFunctionRoundTrip(benchmark::State &state)
{
    EchoMovie movie;
    TShockwaveFlashEx control;
    control.resize(400, 300);
    control.show();
    control.SetMovie(movie.path);
    waitFor(&control, &TShockwaveFlashEx::FlashCall, [](const QString &) { return true; });
    const QString request =
        QStringLiteral("<invoke name=\"echo\" "
                       "returntype=\"xml\"><arguments><number>3</number><string>a</string></arguments></invoke>");
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        control.CallFunction(request);
        waitFor(&control, &TShockwaveFlashEx::FlashCall, [&](const QString &echoed) { return echoed == request; });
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
    RunOnVirtualDisplay(argc, argv);
    InitMovieHostBeforeApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "movie_host_bench.moc"
