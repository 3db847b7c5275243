// Geometry of the page strip: where its slots, connectors, captions and caret stand for a given
// size, page count and scroll position. Painting, hit tests and tests all use it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// The property values the strip's geometry depends on (defaults of the control).
struct StripMetrics
{
    int thumbWidth = 78;
    int thumbHeight = 111;
    int drawBoxOffset = 28; // the gap before each slot, holding the connectors and the caret
    int textHeight = 15;    // caption band at the bottom of a slot
    int caretHeight = 114;
    QSize connectorSize{26, 113};

    int slotWidth() const { return thumbWidth + drawBoxOffset; }
};

// The range the strip gives its scroll bar. In Qt terms: positions 0..maximum, a page of
// pageStep slots; disabled (and 0..0) while all pages fit.
struct StripScrollRange
{
    bool enabled = false;
    int maximum = 0;
    int pageStep = 1;
};

// One slot in view.
struct StripSlot
{
    int page = -1; // the page shown, -1 for an empty slot
    QRect box;     // thumbWidth x thumbHeight at the slot's left and the slots' top
};

// A connector picture between two facing pages.
struct StripConnector
{
    QPoint topLeft;
    // The caret stands on this connector when caretLow < caret x < caretHigh.
    int caretLow = 0;
    int caretHigh = 0;
};

// Where dropped pages would go: before the page at index (index == page count: at the end), the
// caret's x in the gap before that page's slot. index is -1 with a caret out of view when the
// pointer is exactly in the middle of the first gap of an unscrolled strip.
struct StripInsertion
{
    int index = -1;
    int caretX = 0;
};

// The strip's geometry for one client size (the area above the scroll bar), page count and
// scroll position.
struct StripLayout
{
    StripMetrics metrics;
    QSize client;
    int pageCount = 0;
    int wholeSlots = 0;                     // slots that fit entirely
    int slotCount = 0;                      // whole slots, plus one partly visible when the rest is wider than the gap
    bool scrolling = false;                 // more pages than whole slots
    int firstVisible = 0;                   // the page in slot 0
    int top = 0;                            // top of every slot
    std::vector<StripSlot> visibleSlots;    // slot 0 .. slotCount - 1
    std::vector<StripConnector> connectors; // in the order they are painted

    // The thumbnail rectangle of slot k (also beyond the slots in view, as the band needs).
    QRect slotBox(int k) const;
    // The caption band of a page box at box.
    QRect captionRect(const QRect &box) const;
    // The page under point, or -1.
    int pageAt(const QPoint &point) const;
    // The insertion point for a pointer at x.
    StripInsertion insertionAt(int x) const;
    // Whether a caret at caretX stands on a connector picture.
    bool caretOnConnector(int caretX) const;
    // The pieces of the caret at caretX: one line, or four that leave out the rings of a connector.
    std::vector<QRect> caretPieces(int caretX, int caretWidth) const;
};

// Lays the strip out. scrollPosition is the first visible page while scrolling; it is clamped to
// the range the scroll bar allows.
StripLayout LayOutStrip(const StripMetrics &metrics, QSize client, int pageCount, int scrollPosition);

// The scroll bar's range for a page count and a number of whole slots.
StripScrollRange ScrollRangeFor(int pageCount, int wholeSlots);

// The size a thumbnail of an image of imageSize gets inside available: the image's shape, fitted
// by the larger of the two ratios, never enlarged, never thinner than one pixel.
QSize FitThumbnailSize(QSize imageSize, QSize available);

// The order of a strip of pageCount pages after the pages at sortedSelection were dropped before
// the page at insertIndex: result[newIndex] = old index. The book and the table of contents move
// their pages by the same rule.
std::vector<int> OrderAfterMove(int pageCount, const std::vector<int> &sortedSelection, int insertIndex);
