// Start-up: the time from starting the program to the first paint of its main window, against the
// same for a bare Qt program that shows one empty QMainWindow of the same size (startup_reference,
// which links Qt Widgets alone), the least any Qt Widgets program pays to show a window, in the same
// run, alternating. The counter "vs_qmainwindow" is our time divided by the bare window's.
// "same_libraries_ms" is the bare window in a program that loads every library ours loads
// (startup_reference_linked): the part of our time the libraries take before our own start-up work.
// Each program reports its first paint on standard output; every start gets fresh per-user folders,
// so the program starts as on a first run (configuration written, work folder built). All run on the
// platform in QT_QPA_PLATFORM (a virtual X server when unset).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

QString programPath(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

// Seconds from the start of program to its "first paint" line.
double timeToFirstPaint(const QString &program, const QStringList &arguments)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    env.insert(QStringLiteral("TOVEX_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    // The web engine's sandbox cannot run as the superuser.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    double seconds = -1;
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("first paint")) {
            seconds = timer.nsecsElapsed() / 1e9;
            break;
        }
    }
    process.kill();
    process.waitForFinished(10000);
    if (seconds < 0)
        throw std::runtime_error("no first paint from " + program.toStdString());
    return seconds;
}

void BM_StartupToFirstPaint(benchmark::State &state)
{
    const QString tovex = programPath("Tovex");
    const QString reference = programPath("startup_reference");
    const QString linked = programPath("startup_reference_linked");
    // One start of each first, so that no program pays for loading the libraries from disk.
    for (const QString &program : {reference, linked, tovex})
        timeToFirstPaint(program, {});
    double ours = 0, bare = 0, sameLibraries = 0;
    for (auto _ : state) {
        bare += timeToFirstPaint(reference, {});
        sameLibraries += timeToFirstPaint(linked, {});
        const double seconds = timeToFirstPaint(tovex, {});
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["qmainwindow_ms"] = bare * 1000 / state.iterations();
    state.counters["same_libraries_ms"] = sameLibraries * 1000 / state.iterations();
    state.counters["vs_qmainwindow"] = ours / bare;
}
BENCHMARK(BM_StartupToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace
