/*
 * Streams words.json as a head, then one "page":[...] member for each page that has a sized first
 * element and a word file, then the tail, keeping a byte budget that holds the file within
 * MaxBookWordsBytes.
 */
#include "engine/publish/word_positions.h"

#include "common/log.h"
#include "common/paths.h"
#include "engine/import/page_words.h"
#include "engine/publish/text_output.h"
#include "model/book.h"
#include "model/page_elements.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>

namespace {

// Rounds to one decimal: 12.345 becomes 123.45, rounds to 123, and gives 12.3.
double tenth(double value)
{
    return std::round(value * 10) / 10;
}

// One page's words as the members of its JSON array, each written as the JSON library writes it.
std::string pageWordsText(const PageWords &words, const TBasicVisualPageElement &picture)
{
    // The word boxes measure the document's page, which the picture shows whole.
    const double sx = picture.width / words.size.width();
    const double sy = picture.height / words.size.height();
    std::string text;
    for (size_t w = 0; w < words.words.size(); ++w) {
        const PageWord &word = words.words[w];
        // Each box is scaled from the document page to the picture and offset by its place. A
        // 600-wide page shown 300 wide gives sx 0.5, so a word at x 100 lands at picture.left +
        // 50.
        const nlohmann::ordered_json entry = {JsonText(word.text), tenth(picture.left + word.box.left() * sx),
                                              tenth(picture.top + word.box.top() * sy), tenth(word.box.width() * sx),
                                              tenth(word.box.height() * sy)};
        if (w > 0)
            text += ',';
        text += entry.dump(-1, ' ', true);
    }
    return text;
}

} // namespace

void WritePageWords(const QString &filesFolder, const TMBook &book, const TWorkFolder &work)
{
    TFileOutput out(filesFolder + GetOtherDir(false) + QStringLiteral("words.json"));
    constexpr std::string_view head = R"({"pages":{)";
    constexpr std::string_view tail = "}}";
    out.Write(head);
    // The head and tail are paid for up front, so the written total never passes the limit.
    qint64 room = MaxBookWordsBytes - qint64(head.size() + tail.size());
    bool first = true;
    if (book.PageCount() > 0) {
        const TMPages &list = *book.Pages();
        for (int p = 0; p < list.Count(); ++p) {
            const TMPage &page = *list[p];
            if (page.elem.Count() == 0)
                continue;
            const TBasicVisualPageElement &picture = *page.elem[0];
            if (picture.width <= 0 || picture.height <= 0)
                continue;
            const std::optional<PageWords> words = LoadPageWords(PageWordsFile(work.BookFilePath(page.searchtxt)));
            if (!words || words->words.empty())
                continue;
            const std::string text =
                (first ? "\"" : ",\"") + std::to_string(p + 1) + "\":[" + pageWordsText(*words, picture) + "]";
            // The first page that does not fit ends the loop, so later pages are left out even if
            // they would fit. This matches the range the log names.
            if (qint64(text.size()) > room) {
                AppLog().Write(
                    QStringLiteral("The word positions of pages %1 to %2 are left out: the book's words.json "
                                   "is at its limit of %3 MB.")
                        .arg(p + 1)
                        .arg(list.Count())
                        .arg(MaxBookWordsBytes >> 20));
                break;
            }
            out.Write(text);
            room -= qint64(text.size());
            first = false;
        }
    }
    // The tail is written even when no page was, giving {"pages":{}}.
    out.Write(tail);
    out.Commit();
}
