/*
 * Works out the strip's geometry as plain values. LayOutStrip fills a StripLayout for one client
 * size, page count and scroll position. That layout then answers hit tests, drop points and caret
 * pieces from its stored values alone. Each slot is a gap of drawBoxOffset followed by a thumbnail
 * box, so x positions step by slotWidth.
 */
#include "app/strip/strip_layout.h"

#include "common/fitting.h"
#include "model/page_order.h"

#include <algorithm>

QRect StripLayout::slotBox(int k) const
{
    return QRect(k * metrics.slotWidth() + metrics.drawBoxOffset, top, metrics.thumbWidth, metrics.thumbHeight);
}

QRect StripLayout::captionRect(const QRect &box) const
{
    return QRect(box.left(), box.top() + metrics.thumbHeight - metrics.textHeight, metrics.thumbWidth,
                 metrics.textHeight);
}

int StripLayout::pageAt(const QPoint &point) const
{
    for (int k = 0; k < slotCount && k < pageCount; ++k) {
        const QRect box = slotBox(k);
        // The first slot whose following gap reaches the pointer decides, and a pointer in that
        // gap gets -1 rather than the next page. With the defaults, x 120 stops at slot 0 (28 +
        // 106 >= 120) and misses its box at 28..105.
        if (box.left() + metrics.slotWidth() < point.x())
            continue;
        const int page = firstVisible + k;
        return box.contains(point) && page < pageCount ? page : -1;
    }
    return -1;
}

StripInsertion StripLayout::insertionAt(int x) const
{
    const int c = std::clamp(x, 0, client.width());
    const int half = metrics.drawBoxOffset / 2;
    const int slotWidth = metrics.slotWidth();
    int n = 1;
    if (c != 0) {
        // Division toward zero: a pointer left of the first gap's middle still counts for slot 0.
        const int offset = c - half;
        // With the defaults (half 14, slot width 106), x 100 gives offset 86, n 1 and caret 14,
        // before slot 0's page. x 130 gives offset 116, n 2 and caret 120, before slot 1's page.
        n = offset / slotWidth + (offset % slotWidth != 0 ? 1 : 0);
    }
    StripInsertion insertion;
    insertion.index = firstVisible + n - 1;
    // Past the last page the drop goes to the end. With 3 pages shown from page 0, n becomes 4 and
    // the caret stands at 332, in the gap after page 2.
    if (insertion.index >= pageCount) {
        insertion.index = pageCount;
        n = pageCount - firstVisible + 1;
    }
    insertion.caretX = half + (n - 1) * slotWidth;
    return insertion;
}

bool StripLayout::caretOnConnector(int caretX) const
{
    return std::any_of(connectors.begin(), connectors.end(),
                       [&](const StripConnector &c) { return c.caretLow < caretX && caretX < c.caretHigh; });
}

std::vector<QRect> StripLayout::caretPieces(int caretX, int caretWidth) const
{
    const int x = caretX - caretWidth / 2;
    if (!caretOnConnector(caretX))
        return {QRect(x, (client.height() - metrics.caretHeight) / 2, caretWidth, metrics.caretHeight)};
    // The gaps leave out the three rings of the connector picture (drawn from top - 1), whatever
    // the caret's own height.
    static const int pieces[][2] = {{0, 17}, {23, 52}, {58, 87}, {94, 108}};
    const int y0 = top + 1;
    std::vector<QRect> result;
    for (const auto &piece : pieces)
        result.emplace_back(x, y0 + piece[0], caretWidth, piece[1] - piece[0]);
    return result;
}

StripScrollRange ScrollRangeFor(int pageCount, int wholeSlots)
{
    StripScrollRange range;
    if (pageCount <= wholeSlots)
        return range;
    range.enabled = true;
    range.pageStep = std::max(wholeSlots, 1);
    // With 10 pages and 4 whole slots the step is 4 and the maximum 6, so the last position shows
    // pages 6 to 9.
    range.maximum = std::max(pageCount - range.pageStep, 0);
    return range;
}

StripLayout LayOutStrip(const StripMetrics &metrics, QSize client, int pageCount, int scrollPosition)
{
    StripLayout layout;
    layout.metrics = metrics;
    layout.client = client;
    layout.pageCount = std::max(pageCount, 0);
    const int slotWidth = std::max(metrics.slotWidth(), 1);
    const int width = std::max(client.width(), 0);
    layout.wholeSlots = width / slotWidth;
    // A partial slot counts only when some of its thumbnail shows. Width 500 leaves 76 beyond four
    // slots of 106, which is more than 28, so there are 5 slots; width 450 leaves 26, so there are
    // 4.
    layout.slotCount = layout.wholeSlots + (width % slotWidth > metrics.drawBoxOffset ? 1 : 0);
    const StripScrollRange range = ScrollRangeFor(layout.pageCount, layout.wholeSlots);
    layout.scrolling = range.enabled;
    layout.firstVisible = layout.scrolling ? std::clamp(scrollPosition, 0, range.maximum) : 0;
    layout.top = (client.height() - metrics.thumbHeight) / 2;

    const int lastPage = layout.pageCount - 1;
    for (int k = 0; k < layout.slotCount; ++k) {
        StripSlot slot;
        slot.box = layout.slotBox(k);
        const int d = layout.firstVisible + k;
        slot.page = d < layout.pageCount ? d : -1;
        layout.visibleSlots.push_back(slot);

        // Page 0 stands alone, then the pages pair as (1, 2), (3, 4) ...: the connector stands in
        // the gap before the second page of a pair, or after the last slot when that page is
        // scrolled out on the right.
        const int left = slot.box.left();
        const int y = layout.top - 1;
        if (d % 2 == 0 && d != 0) {
            // Here the pair's first page is scrolled out, so the connector goes into the gap
            // before slot 0, at x 1.
            if (d == layout.firstVisible)
                layout.connectors.push_back({QPoint(1, y), 1, metrics.drawBoxOffset});
            else
                layout.connectors.push_back({QPoint(left - metrics.drawBoxOffset + 1, y),
                                             left - metrics.drawBoxOffset + 1, left + metrics.thumbWidth});
        } else if (layout.scrolling && k == layout.slotCount - 1 && d < lastPage) {
            const int x = left + metrics.thumbWidth + 1;
            layout.connectors.push_back({QPoint(x, y), x, x + metrics.drawBoxOffset});
        }
    }
    return layout;
}

QSize FitThumbnailSize(QSize imageSize, QSize available)
{
    if (imageSize.width() <= available.width() && imageSize.height() <= available.height())
        return imageSize;
    const QSize fitted =
        FitSizeInBox(imageSize.width(), imageSize.height(), available.width(), available.height()).size();
    // A side that the fit rounds down to 0 becomes 1, so the thumbnail size is never empty.
    return QSize(std::max(fitted.width(), 1), std::max(fitted.height(), 1));
}

std::vector<int> OrderAfterMove(int pageCount, const std::vector<int> &sortedSelection, int insertIndex)
{
    std::vector<int> order(static_cast<std::size_t>(std::max(pageCount, 0)));
    // Writing each old index i at its new position inverts MovedPageIndex into the new-to-old
    // order that TPageItems::Reorder takes.
    for (int i = 0; i < pageCount; ++i)
        order[static_cast<std::size_t>(MovedPageIndex(i, sortedSelection, insertIndex))] = i;
    return order;
}
