// Publishing a 300-page book as an HTML folder, against copying the same work folder with "cp -r"
// plus making the same pictures (thumbnail, two mobile images per page) with QImage alone, in the
// same run. The counter "vs_baseline" is our time divided by the baseline's. TOVEX_BENCH_PAGES
// sets another page count.
#include "engine/publish/publish_thread.h"
#include "common/folders.h"
#include "common/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int PageWidth = 595;
constexpr int PageHeight = 842;
constexpr double ThumbScale = 0.2;

int pageCount()
{
    const char *value = std::getenv("TOVEX_BENCH_PAGES");
    const int pages = value ? std::atoi(value) : 0;
    return pages > 0 ? pages : 300;
}

// A work folder as the import leaves it: one JPEG page picture per page, and its book.
class WorkFolder
{
public:
    WorkFolder()
    {
        SetTempDir(m_dir.filePath(QStringLiteral("tmp")));
        const QString pages = GetPagesDir(true);
        QDir().mkpath(pages);
        QDir().mkpath(GetOtherDir(true));
        QImage picture(PageWidth, PageHeight, QImage::Format_RGB32);
        for (int y = 0; y < PageHeight; ++y)
            for (int x = 0; x < PageWidth; ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        const QString first = pages + QStringLiteral("page_0.jpg");
        if (!picture.save(first, "JPEG", 85))
            throw std::runtime_error("cannot write the page picture");
        m_book.pagewidth = PageWidth;
        m_book.pageheight = PageHeight;
        m_book.thumbscale = ThumbScale;
        TMPages &list = m_book.Chapters.Add()->Pages;
        for (int i = 0; i < pageCount(); ++i) {
            const QString file = pages + QStringLiteral("page_%1.jpg").arg(i);
            if (i > 0)
                QFile::copy(first, file);
            auto image = std::make_unique<TMImg>(nullptr);
            image->SetSrc(file);
            image->orgwd = PageWidth;
            image->orght = PageHeight;
            list.Add()->elem.Add(std::move(image));
        }
    }

    QString scratch(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    QTemporaryDir m_dir;
    TMBook m_book;
    TFBProject m_project;
};

WorkFolder &workFolder()
{
    static WorkFolder folder;
    return folder;
}

QSize longSide(int size)
{
    return PageWidth >= PageHeight ? QSize(size, size * PageHeight / PageWidth) : QSize(size * PageWidth / PageHeight, size);
}

// cp -r of the work folder, then per page the thumbnail and the two mobile pictures with QImage.
double baseline(const WorkFolder &work, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), GetWorkRoot(true), target});
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
        throw std::runtime_error("cp -r failed");
    const QSize thumb(static_cast<int>(std::nearbyint(PageWidth * ThumbScale)),
                      static_cast<int>(std::nearbyint(PageHeight * ThumbScale)));
    for (int i = 0; i < work.m_book.Chapters[0]->Pages.Count(); ++i) {
        const QImage page(GetPagesDir(true) + QStringLiteral("page_%1.jpg").arg(i));
        page.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(target + QStringLiteral("/t%1.png").arg(i));
        page.scaled(longSide(800), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(target + QStringLiteral("/m%1_1.jpg").arg(i));
        page.scaled(longSide(1600), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(target + QStringLiteral("/m%1_2.jpg").arg(i));
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_PublishHtmlVsCopyAndThumbnails(benchmark::State &state)
{
    WorkFolder &work = workFolder();
    TPublishOptions options;
    options.openOutput = false;
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteFolder(work.scratch(QString()));
        QDir().mkpath(work.scratch(QStringLiteral("theirs")));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        TPublishThread job(WindowHandle(), work.m_project, work.m_book, work.scratch(QString()), QStringLiteral("Book"), options);
        job.Publish();
        oursTotal += timer.nsecsElapsed() / 1e9;
        if (!job.ErrorText().isEmpty())
            state.SkipWithError(job.ErrorText().toUtf8().constData());
        state.PauseTiming();
        theirsTotal += baseline(work, work.scratch(QStringLiteral("theirs/copy")));
        state.ResumeTiming();
    }
    state.counters["vs_baseline"] = oursTotal / theirsTotal;
    state.counters["pages"] = pageCount();
}
BENCHMARK(BM_PublishHtmlVsCopyAndThumbnails)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
