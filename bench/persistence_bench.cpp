// Writing and reading a book-like tree of 100,000 objects through the property tables, against
// pugixml alone parsing and serialising the same document.
#include "common/xml_file.h"
#include "model/book_object.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

// The names are listed in the enum's order, Text then Image, and are handed to enumeration()
// together with the kind field below, so a new Kind needs its name at the same place.
enum class Kind { Text, Image };
const char *const KindNames[] = {"Text", "Image"};

// Every item carries the same non-zero values except x and rotation, which sampleTree varies, so
// each object writes a full row of attributes.
class TMBenchItem : public TMBasicObject
{
public:
    TOVEX_PERSISTENT(TMBenchItem)
    explicit TMBenchItem(PersistentNode *owner) : TMBasicObject(owner) {}
    qint32 x = 10;
    qint32 y = 20;
    quint32 color = 0xFF336699u;
    double rotation = 12.5;
    double alpha = 0.75;
    bool visible = true;
    Kind kind = Kind::Image;
    // A path-length text value, so every item also carries a string attribute of realistic size.
    QString src = QStringLiteral("res/pages/page_{0F8FAD5B-D9CB-469F-A165-70867728950E}.jpg");
    qint64 stamp = 1234567890123LL;
};

class TMBenchItems : public TMObjectList<TMBenchItem>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMBenchItems)
};

class TMBenchRoot : public TMBasicObject
{
public:
    TOVEX_PERSISTENT(TMBenchRoot)
    explicit TMBenchRoot(PersistentNode *owner = nullptr) : TMBasicObject(owner) {}
    QString title = QStringLiteral("Benchmark");
    TMBenchItems items{this};
};

// The table is built once, on the first call, as a copy of the base class's table with this
// class's fields chained on after it.
const PropTable &TMBenchItem::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TMBasicObject::staticProps());
        t.field("x", &TMBenchItem::x)
            .field("y", &TMBenchItem::y)
            .field("color", &TMBenchItem::color)
            .field("rotation", &TMBenchItem::rotation)
            .field("alpha", &TMBenchItem::alpha)
            .field("visible", &TMBenchItem::visible)
            .enumeration("kind", &TMBenchItem::kind, KindNames)
            .field("src", &TMBenchItem::src)
            .field("stamp", &TMBenchItem::stamp);
        return t;
    }();
    return t;
}

const PropTable &TMBenchRoot::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TMBasicObject::staticProps());
        // items is registered as an owned list under the name "items"; PugiWrite and PugiRead look
        // for a child element of that name.
        t.field("title", &TMBenchRoot::title).owned("items", &TMBenchRoot::items);
        return t;
    }();
    return t;
}

// The tree size, and also the multiplier of the objects/s counters.
constexpr int ObjectCount = 100000;

// Built once, on the first call, and shared by the benchmarks, so building the tree is never
// timed. Item i gets x = i and rotation = i * 0.5, for example x = 3 and rotation 1.5 for the
// fourth.
const TMBenchRoot &sampleTree()
{
    static const TMBenchRoot *root = [] {
        auto *r = new TMBenchRoot;
        for (int i = 0; i < ObjectCount; ++i) {
            TMBenchItem *item = r->items.Add();
            item->x = i;
            item->rotation = i * 0.5;
        }
        return r;
    }();
    return *root;
}

// The tree saved exactly as TreeWrite saves it, with two-space indentation. It is the input of
// both read benchmarks and the source that PugiWrite copies.
std::string sampleText()
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    sampleTree().SaveToXML(doc.append_child("book"), BookWriteMode::Project);
    std::ostringstream out;
    doc.save(out, "  ");
    return out.str();
}

// Each iteration builds a new document and fills it through the property tables. It then
// serialises it to a string, and DoNotOptimize keeps that string's size alive.
void TreeWrite(benchmark::State &state)
{
    const TMBenchRoot &root = sampleTree();
    for (auto _ : state) {
        pugi::xml_document doc;
        ResetXmlDocument(doc);
        root.SaveToXML(doc.append_child("book"), BookWriteMode::Project);
        std::ostringstream out;
        doc.save(out, "  ");
        benchmark::DoNotOptimize(out.str().size());
    }
    // kIsRate divides by the elapsed time: 3 iterations × 100,000 objects in 1.5 s give 200,000
    // objects/s.
    state.counters["objects/s"] =
        benchmark::Counter(double(ObjectCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Parsing and loading are both inside the loop, and the fresh root is destroyed at the end of each
// iteration, so freeing the tree is timed too.
void TreeRead(benchmark::State &state)
{
    const std::string text = sampleText();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        TMBenchRoot root;
        root.LoadFromXML(doc.document_element());
        benchmark::DoNotOptimize(root.items.Count());
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(ObjectCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same document, copied node by node and serialised by pugixml: the cost of the XML work alone.
void PugiWrite(benchmark::State &state)
{
    // Parsed once, outside the timed loop.
    pugi::xml_document source;
    const std::string text = sampleText();
    source.load_buffer(text.data(), text.size());
    for (auto _ : state) {
        pugi::xml_document doc;
        ResetXmlDocument(doc);
        pugi::xml_node book = doc.append_child("book");
        // Only the root's attributes and each item's attributes are copied, one level deep, which
        // matches what the tree writes for its items.
        for (pugi::xml_attribute a : source.document_element().attributes())
            book.append_attribute(a.name()).set_value(a.value());
        pugi::xml_node items = book.append_child("items");
        for (pugi::xml_node item : source.document_element().child("items").children()) {
            pugi::xml_node copy = items.append_child(item.name());
            for (pugi::xml_attribute a : item.attributes())
                copy.append_attribute(a.name()).set_value(a.value());
        }
        std::ostringstream out;
        doc.save(out, "  ");
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(ObjectCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void PugiRead(benchmark::State &state)
{
    const std::string text = sampleText();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        // Summing the value lengths touches every attribute, as loading the tree reads every
        // value.
        std::size_t total = 0;
        for (pugi::xml_node item : doc.document_element().child("items").children())
            for (pugi::xml_attribute a : item.attributes())
                total += std::strlen(a.value());
        benchmark::DoNotOptimize(total);
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(ObjectCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(TreeWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(PugiWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(PugiRead)->Unit(benchmark::kMillisecond);
