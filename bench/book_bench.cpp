// A book of 2,000 pages with 10 elements each: saving and loading book.xml and writing mag.xml,
// each against pugixml alone doing the same work on the same document in the same run (parsing it,
// or building it node by node and serialising it to a file). The counter "vs_pugi" is our time
// divided by pugixml's. BM_BookMemory reports what the book occupies.
//
// Both sides of a save write the file the same durable way: under a temporary name, flushed to the
// disk (fdatasync) and renamed into place, as QSaveFile does; the program saves every book so, and
// pugixml's own save_file, which neither syncs nor renames, would compare an unsafe write with a
// safe one. The saves report "durable_write=1" to say so.
#include "common/xml_file.h"
#include "model/book.h"
#include "model/page_elements.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr int PageCount = 2000;

// Per page: four pictures, two texts, two areas, a sound and a video, with the values an edited
// book holds.
void fillBook(TMBook &book)
{
    book.title = QStringLiteral("Benchmark book");
    TMPages &pages = book.Chapters.Add()->Pages;
    for (int i = 0; i < PageCount; ++i) {
        TMPage *page = pages.Add();
        const QString base = QStringLiteral("res/pages/doc_%1_{0F8FAD5B-D9CB-469F-A165-70867728950E}").arg(i + 1);
        page->print = base + QStringLiteral(".swf");
        page->searchtxt = base + QStringLiteral(".txt");
        page->pagethumb = QStringLiteral("res/thumbnails/thumb_%1.png").arg(i + 1);
        for (int e = 0; e < 4; ++e) {
            auto img = std::make_unique<TMImg>(nullptr);
            img->SetSrc(QStringLiteral("res/images/picture_%1_%2.jpg").arg(i).arg(e));
            img->left = 20 + 100 * e;
            img->top = 40;
            img->width = img->orgwd = 320;
            img->height = img->orght = 240;
            img->scaleX = img->scaleY = 0.75;
            img->linktype = QStringLiteral("page");
            img->page = i + 2;
            page->elem.Add(std::move(img));
        }
        for (int e = 0; e < 2; ++e) {
            auto txt = std::make_unique<TMTxt>(nullptr);
            txt->left = 30;
            txt->top = 300 + 50 * e;
            txt->width = 400;
            txt->height = 40;
            txt->content = QStringLiteral("<p>Text %1 of page %2, set in the page editor.</p>").arg(e).arg(i + 1);
            txt->bold = e == 0;
            page->elem.Add(std::move(txt));
        }
        for (int e = 0; e < 2; ++e) {
            auto area = std::make_unique<TMArea>(nullptr);
            area->left = 500;
            area->top = 100 * e;
            area->width = area->height = 80;
            area->linktype = QStringLiteral("url");
            area->url = QStringLiteral("https://example.com/page/%1").arg(i);
            page->elem.Add(std::move(area));
        }
        auto snd = std::make_unique<TMSnd>(nullptr);
        snd->SetSrc(QStringLiteral("res/sounds/sound_%1.mp3").arg(i));
        page->elem.Add(std::move(snd));
        auto vid = std::make_unique<TMVid>(nullptr);
        vid->SetSrc(QStringLiteral("res/videos/video_%1.flv").arg(i));
        vid->width = 640;
        vid->height = 360;
        page->elem.Add(std::move(vid));
    }
}

const TMBook &sampleBook()
{
    static const TMBook *book = [] {
        auto *b = new TMBook;
        fillBook(*b);
        return b;
    }();
    return *book;
}

void touchValues(pugi::xml_node node, std::size_t &total)
{
    for (pugi::xml_attribute a : node.attributes())
        total += std::strlen(a.value());
    for (pugi::xml_node child : node.children())
        touchValues(child, total);
}

// pugixml's share of a load: parse the file and read every value once.
double pugiLoad(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    pugi::xml_document doc;
    if (!doc.load_file(path.toLocal8Bit().constData()))
        throw std::runtime_error("pugixml cannot parse " + path.toStdString());
    std::size_t total = 0;
    touchValues(doc.document_element(), total);
    benchmark::DoNotOptimize(total);
    return timer.nsecsElapsed() / 1e9;
}

void copyNode(pugi::xml_node from, pugi::xml_node to)
{
    for (pugi::xml_attribute a : from.attributes())
        to.append_attribute(a.name()).set_value(a.value());
    for (pugi::xml_node child : from.children())
        copyNode(child, to.append_child(child.name()));
}

// pugixml's share of a save: build the document of source node by node and write it to a file
// the durable way our saves write (see the top of this file).
double pugiSave(const pugi::xml_document &source, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    copyNode(source.document_element(), doc.append_child(source.document_element().name()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    XmlDeviceWriter writer(file);
    doc.save(writer, "  ");
    if (!file.commit())
        throw std::runtime_error("pugixml cannot write " + path.toStdString());
    return timer.nsecsElapsed() / 1e9;
}

void loadDocument(pugi::xml_document &doc, const QString &path)
{
    if (!doc.load_file(path.toLocal8Bit().constData()))
        throw std::runtime_error("pugixml cannot parse " + path.toStdString());
}

void reportRatio(benchmark::State &state, double ours, double pugi)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["pugi_ms"] = pugi / runs * 1e3;
    state.counters["vs_pugi"] = ours / pugi;
}

// Saving the book as book.xml (publish false) or mag.xml (publish true).
void saveBench(benchmark::State &state, bool publish)
{
    const TMBook &book = sampleBook();
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.xml"));
    const QString theirs = dir.filePath(QStringLiteral("pugi.xml"));
    publish ? book.SaveToFileForPublish(ours) : book.SaveToFile(ours);
    pugi::xml_document source;
    loadDocument(source, ours);
    double oursTotal = 0, pugiTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        publish ? book.SaveToFileForPublish(ours) : book.SaveToFile(ours);
        oursTotal += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        pugiTotal += pugiSave(source, theirs);
        state.ResumeTiming();
    }
    state.counters["MB"] = QFileInfo(ours).size() / 1e6;
    state.counters["durable_write"] = 1;
    reportRatio(state, oursTotal, pugiTotal);
}

void BM_BookSave(benchmark::State &state)
{
    saveBench(state, false);
}

void BM_MagWrite(benchmark::State &state)
{
    saveBench(state, true);
}

void BM_BookLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xml"));
    sampleBook().SaveToFile(path);
    double oursTotal = 0, pugiTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TMBook book;
        book.LoadFromFile(path);
        benchmark::DoNotOptimize(book.Chapters[0]->Pages.Count());
        oursTotal += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        pugiTotal += pugiLoad(path);
        state.ResumeTiming();
    }
    reportRatio(state, oursTotal, pugiTotal);
}

double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

// Heap in use for the book (every object, string and list), built in memory and loaded from its
// book.xml; load_peak_MB is the heap at its highest during the load (parsed document and book).
void BM_BookMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xml"));
    sampleBook().SaveToFile(path);
    double built = 0, loaded = 0, loadPeak = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        {
            TMBook book;
            fillBook(book);
            built = heapMegabytes() - before;
        }
        {
            TMBook book;
            pugi::xml_document doc;
            LoadXmlDocument(doc, path);
            loadPeak = heapMegabytes() - before;
            book.LoadFromXML(doc.document_element());
            loadPeak = std::max(loadPeak, heapMegabytes() - before);
            doc.reset();
            loaded = heapMegabytes() - before;
        }
    }
    state.counters["built_MB"] = built;
    state.counters["loaded_MB"] = loaded;
    state.counters["load_peak_MB"] = loadPeak;
}

} // namespace

BENCHMARK(BM_BookSave)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BookLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MagWrite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BookMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
