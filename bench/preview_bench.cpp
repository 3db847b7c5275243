// Building the preview of a 500-page book (both passes of the preview worker) against "cp -r" of the
// files that build reads (the runtime files of the program folder and the pages' search texts), in
// the same run. The counter "vs_cp" is our time divided by cp's.
#include "common/folders.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// Used both for the book's pages and for the search texts staged for cp.
constexpr int PageCount = 500;

// The parent folder is taken from the text before the last '/', so paths must use '/': "a/b/c.txt"
// creates "a/b". It throws on a failed open or a short write.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The copy function is chosen by whether the source is a folder; a false result from it becomes an
// exception.
void copyInto(const QString &from, const QString &to)
{
    if (QFileInfo(from).isDir() ? !CopyFolderOverwrite(from, to) : !CopyFileOverwrite(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}

// A book as an import leaves it: every page with its picture element and its search text.
class ImportedBook
{
public:
    ImportedBook()
    {
        // The temp folder lives inside m_dir and is set before the work folders are created and
        // the runtime files copied.
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        SetTempDir(m_dir.filePath(QStringLiteral("tmp")));
        if (!CreateWorkFolders())
            throw std::runtime_error("cannot create the work folder");
        CopyPreviewRuntimeFiles();
        TMPages &pages = book.Chapters.Add()->Pages;
        const QByteArray line = "Words of a page as the text tool writes them, line after line.\r\n";
        for (int i = 0; i < PageCount; ++i) {
            TMPage *page = pages.Add();
            // Page 1 gets doc_1_..., up to doc_500_.... Only the .txt search text is written; the
            // .swf name is just set on the page and its picture.
            const QString base =
                GetPagesDir(true) + QStringLiteral("doc_%1_{0F8FAD5B-D9CB-469F-A165-70867728950E}").arg(i + 1);
            page->print = base + QStringLiteral(".swf");
            page->searchtxt = base + QStringLiteral(".txt");
            // 64 bytes a line × 50 lines makes 3,200 bytes of search text per page.
            writeFile(page->searchtxt, line.repeated(50));
            auto picture = std::make_unique<TMImg>(nullptr);
            picture->SetSrc(page->print);
            page->elem.Add(std::move(picture));
        }
        // The same inputs laid out for cp.
        const QString stage = scratch(QStringLiteral("stage/"));
        // The stage holds the same inputs the build reads: the languages and flags folders, the
        // three runtime files and every page's text.
        copyInto(GetAppLanguagesDir(true), stage + QStringLiteral("languages"));
        copyInto(GetAppFlagsDir(true), stage + QStringLiteral("flags"));
        for (const QString &file : {GetAppBookSwf(true), GetAppStyleFile(true), GetAppFrameworkFile(true)})
            copyInto(file, stage + QFileInfo(file).fileName());
        QDir().mkpath(stage + QStringLiteral("pages"));
        for (int i = 0; i < PageCount; ++i)
            copyInto(pages[i]->searchtxt, stage + QStringLiteral("pages/") + QFileInfo(pages[i]->searchtxt).fileName());
    }

    QString scratch(const QString &name) const { return m_dir.filePath(name); }

    TMBook book;
    TFBProject project;

private:
    QTemporaryDir m_dir;
};

// The target is removed first so that cp -r creates it, instead of copying the stage into a
// subfolder of an existing copy. The time includes starting cp.
double timeCopy(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error("cp failed");
    return timer.nsecsElapsed() / 1e9;
}

// Both sides are timed by their own timers. Library timing is paused around cp, so the reported
// time is the build only. vs_cp is the ratio of the totals: 2.0 s of builds against 0.5 s of cp
// gives 4.0.
void BM_PreviewBuildVsCp(benchmark::State &state)
{
    ImportedBook imported;
    double oursTotal = 0, cpTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A new maker for each iteration, which copies the runtime files and then builds the book:
        // both passes are timed.
        TFlashMaker maker(imported.project, imported.book);
        maker.CopyRuntimeFiles();
        maker.BuildBook();
        oursTotal += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        cpTotal += timeCopy(imported.scratch(QStringLiteral("stage")), imported.scratch(QStringLiteral("copy")));
        state.ResumeTiming();
    }
    state.counters["vs_cp"] = oursTotal / cpTotal;
}
// A fixed five iterations, because each one builds 500 pages and runs cp.
BENCHMARK(BM_PreviewBuildVsCp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
