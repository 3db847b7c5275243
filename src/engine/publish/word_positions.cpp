#include "engine/publish/word_positions.h"

#include "common/paths.h"
#include "engine/import/page_words.h"
#include "engine/publish/text_output.h"
#include "model/book.h"
#include "model/page_elements.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

double tenth(double value)
{
    return std::round(value * 10) / 10;
}

} // namespace

QByteArray PageWordsJson(const TMBook &book, const TWorkFolder &work)
{
    nlohmann::ordered_json pages = nlohmann::ordered_json::object();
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
            // The word boxes measure the document's page, which the picture shows whole.
            const double sx = picture.width / words->size.width();
            const double sy = picture.height / words->size.height();
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const PageWord &word : words->words)
                list.push_back({JsonText(word.text), tenth(picture.left + word.box.left() * sx),
                                tenth(picture.top + word.box.top() * sy), tenth(word.box.width() * sx),
                                tenth(word.box.height() * sy)});
            pages[std::to_string(p + 1)] = std::move(list);
        }
    }
    const nlohmann::ordered_json document = {{"pages", std::move(pages)}};
    return QByteArray::fromStdString(document.dump(-1, ' ', true));
}

void WritePageWords(const QString &filesFolder, const TMBook &book, const TWorkFolder &work)
{
    SaveFileBytes(filesFolder + GetOtherDir(false) + QStringLiteral("words.json"), PageWordsJson(book, work));
}
