// Saving and opening a project whose work folder holds 300 MB in 2,000 files, against the Info-ZIP
// programs "zip -r -9" and "unzip" on the same folder in the same run. The counter "vs_tool" is our
// time divided by the program's. TOVEX_BENCH_MB sets a smaller size. The disk is synced (untimed)
// before each step, so that neither side pays for writing back what the other left in the cache.
// The Info-ZIP programs are the reference because they are what a user would reach for to pack or
// unpack the same folder by hand, at the same compression level.
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/project_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int FileCount = 2000;

int totalMegabytes()
{
    const char *value = std::getenv("TOVEX_BENCH_MB");
    const int mb = value ? std::atoi(value) : 0;
    return mb > 0 ? mb : 300;
}

// A work folder like an imported book: per page a picture (does not compress) or page text (compresses
// well), spread over a few folders.
class WorkFolder
{
public:
    WorkFolder()
    {
        SetTempDir(m_dir.filePath(QStringLiteral("tmp")));
        TMPages &pages = m_book.Chapters.Add()->Pages;
        for (int i = 0; i < FileCount / 2; ++i)
            pages.Add();
        const qint64 fileSize = qint64(totalMegabytes()) * 1024 * 1024 / FileCount;
        quint32 seed = 1;
        for (int i = 0; i < FileCount; ++i) {
            const QString folder = path() + QStringLiteral("files/res/pages%1").arg(i % 8);
            QDir().mkpath(folder);
            QByteArray bytes;
            if (i % 2 == 0) {
                bytes.resize(fileSize);
                for (char &c : bytes) {
                    seed = seed * 1103515245u + 12345u;
                    c = static_cast<char>(seed >> 24);
                }
            } else {
                const QByteArray line = "<page number=\"" + QByteArray::number(i) + "\">text of the page</page>\n";
                bytes = line.repeated(fileSize / line.size() + 1).left(fileSize);
            }
            QFile file(folder + QStringLiteral("/page%1.bin").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write the work folder");
        }
    }

    QString path() const { return GetWorkRoot(true); }
    QString scratch(const QString &name) const { return m_dir.filePath(name); }

    TMBook m_book;
    TFBProject m_project;

private:
    QTemporaryDir m_dir;
};

WorkFolder &workFolder()
{
    static WorkFolder folder;
    return folder;
}

// Writes back everything earlier steps left in the page cache, outside the timed part.
void flushDisk(benchmark::State &state)
{
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

// Runs a program to its end and returns the seconds it took.
double timeProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error(("running " + program + " failed").toStdString());
    return timer.nsecsElapsed() / 1e9;
}

void BM_SaveProjectVsZip(benchmark::State &state)
{
    WorkFolder &work = workFolder();
    const QString ours = work.scratch(QStringLiteral("ours.tovex"));
    const QString theirs = work.scratch(QStringLiteral("theirs.zip"));
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        QFile::remove(ours);
        QFile::remove(theirs);
        flushDisk(state);
        QElapsedTimer timer;
        timer.start();
        TProjectSaver(&work.m_project, &work.m_book).Save(ours, work.path());
        oursTotal += timer.nsecsElapsed() / 1e9;
        flushDisk(state);
        state.PauseTiming();
        theirsTotal +=
            timeProgram(QStringLiteral("zip"),
                        {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-9"), theirs, QStringLiteral(".")},
                        work.path());
        state.ResumeTiming();
    }
    state.counters["vs_tool"] = oursTotal / theirsTotal;
    state.SetBytesProcessed(state.iterations() * qint64(totalMegabytes()) * 1024 * 1024);
}
BENCHMARK(BM_SaveProjectVsZip)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenProjectVsUnzip(benchmark::State &state)
{
    WorkFolder &work = workFolder();
    const QString archive = work.scratch(QStringLiteral("source.tovex"));
    if (!QFile::exists(archive))
        TProjectSaver(&work.m_project, &work.m_book).Save(archive, work.path());
    const QString theirsTarget = work.scratch(QStringLiteral("theirs"));
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(theirsTarget).removeRecursively();
        QDir().mkpath(theirsTarget);
        state.ResumeTiming();
        flushDisk(state);
        QElapsedTimer timer;
        timer.start();
        TProjectOpener(&work.m_project, &work.m_book).Open(archive);
        oursTotal += timer.nsecsElapsed() / 1e9;
        flushDisk(state);
        state.PauseTiming();
        theirsTotal += timeProgram(
            QStringLiteral("unzip"),
            {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), theirsTarget}, theirsTarget);
        state.ResumeTiming();
    }
    state.counters["vs_tool"] = oursTotal / theirsTotal;
    state.SetBytesProcessed(state.iterations() * qint64(totalMegabytes()) * 1024 * 1024);
}
BENCHMARK(BM_OpenProjectVsUnzip)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
