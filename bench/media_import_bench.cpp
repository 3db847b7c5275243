// Importing 200 JPEG photos of 12 megapixels as pages, against decoding and scaling the same photos
// with QImage alone in one thread.
#include "engine/import/media_import.h"

#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PhotoCount = 200;
constexpr QSize PhotoSize(4000, 3000);

// A photo-like picture (gradients and fine noise, so that the JPEG is not trivially small) saved once;
// the others link to it, so the run reads 200 files without filling the disk with copies.
QStringList makePhotos(const QTemporaryDir &folder)
{
    QImage photo(PhotoSize, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x / 16 + noise) & 0xFF, (y / 12 + noise) & 0xFF, ((x + y) / 28 + noise) & 0xFF);
        }
    }
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    photo.save(original, "JPG", 90);
    QStringList photos;
    for (int i = 0; i < PhotoCount; ++i) {
        const QString name = folder.filePath(QStringLiteral("in/photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QDir().mkpath(QFileInfo(name).path());
        QFile::link(original, name);
        photos << name;
    }
    return photos;
}

void BM_MediaImportAgainstQImage(benchmark::State &state)
{
    QTemporaryDir folder;
    const QStringList photos = makePhotos(folder);
    QDir().mkpath(folder.filePath(QStringLiteral("tmp")));
    SetTempDir(folder.filePath(QStringLiteral("tmp")));
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        TMBook book;
        TFBProject project;
        QElapsedTimer clock;
        clock.start();
        // No windows: the messages are dropped.
        TImportImageThread(WindowHandle(), WindowHandle(), photos, &project, &book).execute();
        const double seconds = clock.nsecsElapsed() / 1e9;
        ours += seconds;
        state.SetIterationTime(seconds);
        if (book.Chapters.isEmpty() || book.Chapters[0]->Pages.Count() != PhotoCount) {
            state.SkipWithError("the import left out photos");
            break;
        }
        QDir(GetWorkRoot(true)).removeRecursively();

        clock.restart();
        for (const QString &photo : photos) {
            const QImage image(photo);
            benchmark::DoNotOptimize(image.scaled(2000, 2000, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        baseline += clock.nsecsElapsed() / 1e9;
    }
    SetTempDir(QString());
    const double runs = double(state.iterations());
    state.counters["s_per_photo"] = ours / runs / PhotoCount;
    state.counters["qimage_s_per_photo"] = baseline / runs / PhotoCount;
    state.counters["ratio"] = ours / baseline;
}
BENCHMARK(BM_MediaImportAgainstQImage)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
