// The page strip with 2,000 pages: adding them from thumbnail files, painting once, and scrolling
// from one end to the other one page at a time, each step repainted. The reference is what a Qt
// developer would pick for a row of thumbnails: a QListView in icon mode, one row without
// wrapping, uniform items, over a QStandardItemModel whose icons are the same files decoded at
// the same size; it is measured the same way in the same run.
//
// Counters: add_s (all pages added), paint_ms (one full repaint), scroll_ms_mean / _p99 / _max
// (one scroll step with its repaint), heap_MB (heap in use by the view and its pages after adding);
// the same with the prefix "qlistview_" for the reference. decode_s is the floor both pay: the
// same files decoded at the shown size with QImageReader alone. peak_rss_MB is the whole program's
// peak at the end. A scroll step of the strip is timed with two paints (its own on the bar's
// change and the explicit one every view gets here).
#include "app/strip/book_viewer.h"
#include "page_pictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int PageCount = 2000;
constexpr QSize StripSize(1200, 169);
constexpr QSize ThumbnailFileSize(200, 283);
constexpr QSize IconSize(74, 92);

double heapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double peakRssMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Thumbnail files as the import leaves them: one PNG page picture a page, each different.
QStringList makeThumbnails(const QTemporaryDir &folder)
{
    QStringList files;
    for (int i = 0; i < PageCount; ++i) {
        const QString name = folder.filePath(QStringLiteral("thumb_%1.png").arg(i, 4, 10, QLatin1Char('0')));
        samplePagePicture(i, ThumbnailFileSize).save(name);
        files << name;
    }
    return files;
}

QImage readAtIconSize(const QString &file)
{
    QImageReader reader(file);
    reader.setScaledSize(reader.size().scaled(IconSize, Qt::KeepAspectRatio));
    return reader.read();
}

struct Figures
{
    double addSeconds = 0;
    double paintMs = 0;
    double scrollMeanMs = 0;
    double scrollP99Ms = 0;
    double scrollMaxMs = 0;
    double heapMB = 0;
};

Figures average(const Figures &a, const Figures &b)
{
    Figures f;
    f.addSeconds = (a.addSeconds + b.addSeconds) / 2;
    f.paintMs = (a.paintMs + b.paintMs) / 2;
    f.scrollMeanMs = (a.scrollMeanMs + b.scrollMeanMs) / 2;
    f.scrollP99Ms = (a.scrollP99Ms + b.scrollP99Ms) / 2;
    f.scrollMaxMs = std::max(a.scrollMaxMs, b.scrollMaxMs);
    f.heapMB = (a.heapMB + b.heapMB) / 2;
    return f;
}

// Repaints the view at every position of its horizontal bar, one step apart.
void scrollThrough(QAbstractScrollArea &view, Figures &figures)
{
    QScrollBar *bar = view.horizontalScrollBar();
    bar->setValue(bar->minimum());
    QCoreApplication::processEvents();
    const int step = std::max(bar->singleStep(), 1);
    std::vector<double> times;
    QElapsedTimer clock;
    for (int position = bar->minimum() + step; position <= bar->maximum(); position += step) {
        clock.start();
        bar->setValue(position);
        view.viewport()->repaint();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    figures.scrollMeanMs = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
    figures.scrollP99Ms = times[times.size() * 99 / 100];
    figures.scrollMaxMs = times.back();
}

double timeRepaint(QAbstractScrollArea &view)
{
    QElapsedTimer clock;
    clock.start();
    view.viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
}

// Shows the view that create makes, fills it with add (false: a page could not be added) and
// measures it. The heap is counted from before the view is made.
Figures measure(const std::function<std::unique_ptr<QAbstractScrollArea>()> &create,
                const std::function<bool(QAbstractScrollArea &)> &add)
{
    Figures figures;
    const double heapBefore = heapMB();
    const std::unique_ptr<QAbstractScrollArea> view = create();
    view->resize(StripSize);
    view->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    if (!add(*view))
        return {};
    QCoreApplication::processEvents(); // the view lays out and paints what was added
    figures.addSeconds = clock.nsecsElapsed() / 1e9;
    figures.heapMB = heapMB() - heapBefore;
    figures.paintMs = timeRepaint(*view);
    scrollThrough(*view, figures);
    return figures;
}

Figures measureStrip(const QStringList &files)
{
    return measure([] { return std::make_unique<TBookViewer>(); },
                   [&](QAbstractScrollArea &view) {
                       auto &strip = static_cast<TBookViewer &>(view);
                       return std::all_of(files.begin(), files.end(),
                                          [&](const QString &file) { return strip.AddPage(file) != nullptr; });
                   });
}

// The reference: icons decoded at the shown size once, as a careful Qt developer would.
Figures measureListView(const QStringList &files)
{
    return measure(
        [] {
            auto view = std::make_unique<QListView>();
            view->setViewMode(QListView::IconMode);
            view->setFlow(QListView::LeftToRight);
            view->setWrapping(false);
            view->setUniformItemSizes(true);
            view->setMovement(QListView::Static);
            view->setIconSize(IconSize);
            view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            view->setModel(new QStandardItemModel(view.get()));
            return view;
        },
        [&](QAbstractScrollArea &area) {
            auto &view = static_cast<QListView &>(area);
            auto *model = static_cast<QStandardItemModel *>(view.model());
            for (int i = 0; i < files.size(); ++i) {
                model->appendRow(new QStandardItem(QIcon(QPixmap::fromImage(readAtIconSize(files[i]))),
                                                   QStringLiteral("Page %1").arg(i + 1)));
                view.scrollToBottom();
            }
            return true;
        });
}

double decodeSeconds(const QStringList &files)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString &file : files)
        benchmark::DoNotOptimize(readAtIconSize(file));
    return clock.nsecsElapsed() / 1e9;
}

void report(benchmark::State &state, const std::string &prefix, const Figures &figures)
{
    state.counters[prefix + "add_s"] = figures.addSeconds;
    state.counters[prefix + "paint_ms"] = figures.paintMs;
    state.counters[prefix + "scroll_ms_mean"] = figures.scrollMeanMs;
    state.counters[prefix + "scroll_ms_p99"] = figures.scrollP99Ms;
    state.counters[prefix + "scroll_ms_max"] = figures.scrollMaxMs;
    state.counters[prefix + "heap_MB"] = figures.heapMB;
}

void BM_PageStripAgainstQListView(benchmark::State &state)
{
    QTemporaryDir folder;
    const QStringList files = makeThumbnails(folder);
    Figures strip;
    Figures list;
    double decode = 0;
    for (auto _ : state) {
        // Whichever view runs later in the process runs faster (warm allocator and caches), so
        // each runs twice, in the order reference, strip, strip, reference, and the two runs are
        // averaged; the decoding floor is measured in the middle.
        const Figures list1 = measureListView(files);
        const Figures strip1 = measureStrip(files);
        decode = decodeSeconds(files);
        const Figures strip2 = measureStrip(files);
        const Figures list2 = measureListView(files);
        if (strip1.addSeconds == 0 || strip2.addSeconds == 0) {
            state.SkipWithError("a thumbnail could not be added");
            return;
        }
        strip = average(strip1, strip2);
        list = average(list1, list2);
        state.SetIterationTime(strip.addSeconds);
    }
    report(state, "", strip);
    report(state, "qlistview_", list);
    state.counters["decode_s"] = decode;
    state.counters["peak_rss_MB"] = peakRssMB();
}
BENCHMARK(BM_PageStripAgainstQListView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
