/*
 * Writes links.json. Each page with usable links gets its 1-based number as a key, holding the
 * links' boxes and first addresses, in page order.
 */
#include "engine/publish/page_links.h"

#include "common/paths.h"
#include "engine/publish/text_output.h"
#include "model/book.h"

#include <nlohmann/json.hpp>

QByteArray PageLinksJson(const TMBook &book)
{
    nlohmann::ordered_json pages = nlohmann::ordered_json::object();
    // Pages() is dereferenced only when the book has pages; a book without pages gives
    // {"pages":{}}.
    if (book.PageCount() > 0) {
        const TMPages &list = *book.Pages();
        for (int p = 0; p < list.Count(); ++p) {
            nlohmann::ordered_json links = nlohmann::ordered_json::array();
            const TMLinks &pageLinks = list[p]->links;
            for (int i = 0; i < pageLinks.Count(); ++i) {
                const TMLink &link = *pageLinks[i];
                // A link is kept only with a non-blank first address and a positive width and
                // height. Its other addresses are dropped.
                if (link.urls.Count() == 0 || link.urls[0]->src.trimmed().isEmpty() || link.width <= 0 ||
                    link.height <= 0)
                    continue;
                links.push_back({{"x", link.x},
                                 {"y", link.y},
                                 {"width", link.width},
                                 {"height", link.height},
                                 {"src", JsonText(link.urls[0]->src.trimmed())}});
            }
            // Pages whose links were all skipped get no key. The first page's links go under "1".
            if (!links.empty())
                pages[std::to_string(p + 1)] = std::move(links);
        }
    }
    const nlohmann::ordered_json document = {{"pages", std::move(pages)}};
    return QByteArray::fromStdString(document.dump(-1, ' ', true));
}

void WritePageLinks(const QString &filesFolder, const TMBook &book)
{
    SaveFileBytes(filesFolder + GetOtherDir(false) + QStringLiteral("links.json"), PageLinksJson(book));
}
