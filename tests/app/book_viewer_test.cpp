/*
 * Tests the page strip in two layers. The first calls the pure geometry functions (LayOutStrip,
 * ScrollRangeFor, FitThumbnailSize and the StripLayout queries for hits, insertion points,
 * connectors and caret pieces) with default metrics and a height of 153, checking hand-worked
 * pixel numbers. The second drives a TBookViewer through QTest mouse and key events on its
 * viewport: the fixture saves fifty generated page pictures once per suite, builds a strip
 * configured like the main window's for each test, and records every handler call in a Recorder.
 * After each simulated input and in TearDown it checks that SelCount equals the pages actually
 * marked; drag tests also replay the reported move on a TMPages book to check that both end in the
 * same order.
 */
#include "app/strip/book_viewer.h"

#include "app/strip/strip_layout.h"
#include "app/ui_paths.h"
#include "common/error.h"
#include "model/book.h"
#include "page_pictures.h"
#include "test_support.h"

#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Pictures p00 to p49 are generated once per suite and added to every fixture strip.
constexpr int PageCount = 50;

// ---- geometry ----

StripLayout layoutFor(int width, int pageCount, int position = 0)
{
    // Lays out a strip of the given width with default metrics and a height of 153, scrolled so
    // that page position would come first.
    return LayOutStrip(StripMetrics(), QSize(width, 153), pageCount, position);
}

TEST(StripLayout, SlotCountsFromTheWidth)
{
    // Worked examples: 700 / 106 gives 6 whole slots with 64 left, more than the 28 gap, so 7
    // slots; 134 leaves exactly 28, no extra slot; 135 leaves 29, one more; 29 alone already shows
    // one slot in part.
    struct Case
    {
        int width, wholeSlots, slotCount;
    };
    // A slot is 78 + 28 = 106 wide; a rest wider than the gap shows one more slot in part.
    const Case cases[] = {{0, 0, 0},   {28, 0, 0},  {29, 0, 1},  {105, 0, 1}, {106, 1, 1},
                          {134, 1, 1}, {135, 1, 2}, {450, 4, 4}, {636, 6, 6}, {700, 6, 7}};
    for (const Case &c : cases) {
        const StripLayout layout = layoutFor(c.width, 3);
        EXPECT_EQ(layout.wholeSlots, c.wholeSlots) << c.width;
        EXPECT_EQ(layout.slotCount, c.slotCount) << c.width;
        EXPECT_EQ(int(layout.visibleSlots.size()), c.slotCount) << c.width;
    }
}

// At 700 wide there are 6 whole slots: six pages fit, so position 3 is ignored and the first
// visible page is 0. Seven pages give a range of 7 - 6 = 1 with a page step of 6, and position 5
// is clamped to 1.
TEST(StripLayout, ScrollsOnlyWithMorePagesThanWholeSlots)
{
    EXPECT_FALSE(layoutFor(700, 6, 3).scrolling);
    EXPECT_EQ(layoutFor(700, 6, 3).firstVisible, 0);
    EXPECT_FALSE(ScrollRangeFor(6, 6).enabled);
    const StripScrollRange range = ScrollRangeFor(7, 6);
    EXPECT_TRUE(range.enabled);
    EXPECT_EQ(range.maximum, 1);
    EXPECT_EQ(range.pageStep, 6);
    EXPECT_TRUE(layoutFor(700, 7, 0).scrolling);
    EXPECT_EQ(layoutFor(700, 7, 5).firstVisible, 1); // clamped to the last full range
    // Two pages and one whole slot scroll between page 0 and page 1.
    EXPECT_EQ(ScrollRangeFor(2, 1).maximum, 1);
    EXPECT_EQ(layoutFor(120, 2, 1).firstVisible, 1);
    EXPECT_EQ(layoutFor(120, 2, 1).visibleSlots[0].page, 1);
}

TEST(StripLayout, SlotsStandAfterTheirGapsCentredInHeight)
{
    // The slot height 111 is centred in 153, so top is 21; slot k's box starts at 28 + k * 106
    // (gap first, then the 78-wide thumbnail), and the caption is the bottom 15 rows of the box,
    // starting 96 rows down.
    const StripLayout layout = layoutFor(700, 50, 10);
    ASSERT_EQ(layout.visibleSlots.size(), 7u);
    EXPECT_EQ(layout.top, (153 - 111) / 2);
    EXPECT_EQ(layout.visibleSlots[0].box, QRect(28, 21, 78, 111));
    EXPECT_EQ(layout.visibleSlots[2].box, QRect(28 + 2 * 106, 21, 78, 111));
    EXPECT_EQ(layout.visibleSlots[0].page, 10);
    EXPECT_EQ(layout.visibleSlots[6].page, 16);
    EXPECT_EQ(layout.captionRect(layout.visibleSlots[1].box), QRect(134, 21 + 96, 78, 15));
    // Pages past the last are empty slots.
    EXPECT_EQ(layoutFor(700, 2).visibleSlots[2].page, -1);
}

// Collects each connector's x and checks on the way that every connector starts one row above the
// slots' top.
std::vector<int> connectorXs(const StripLayout &layout)
{
    std::vector<int> xs;
    for (const StripConnector &c : layout.connectors) {
        EXPECT_EQ(c.topLeft.y(), layout.top - 1);
        xs.push_back(c.topLeft.x());
    }
    return xs;
}

// A connector stands at 1 + k * 106, just inside the gap before slot k; the last case puts one
// after slot 6 at 6 * 106 + 28 + 78 + 1 = 743.
TEST(StripLayout, ConnectorsPairPagesOneAndTwoThreeAndFour)
{
    // Empty strip: connectors in the gaps before slots 2, 4 and 6, by slot index.
    EXPECT_EQ(connectorXs(layoutFor(700, 0)), (std::vector<int>{1 + 2 * 106, 1 + 4 * 106, 1 + 6 * 106}));
    // Scrolled so that page 2 is first: its connector stands in the left margin.
    EXPECT_EQ(connectorXs(layoutFor(700, 50, 2)), (std::vector<int>{1, 1 + 2 * 106, 1 + 4 * 106, 1 + 6 * 106}));
    // Page 3 first: nothing in the margin (page 3 pairs with page 4 to its right); page 9 in the
    // last slot pairs with page 10 out of view, so its connector stands after the slot.
    EXPECT_EQ(connectorXs(layoutFor(700, 50, 3)),
              (std::vector<int>{1 + 106, 1 + 3 * 106, 1 + 5 * 106, 6 * 106 + 28 + 78 + 1}));
    // The last page in the last slot has no partner after it.
    EXPECT_EQ(connectorXs(layoutFor(700, 10, 3)), (std::vector<int>{1 + 106, 1 + 3 * 106, 1 + 5 * 106}));
}

// A slot box covers x 28 to 105 and y 21 to 131 inclusive; the first pixel past either edge hits
// nothing.
TEST(StripLayout, HitTestFindsThePageUnderThePoint)
{
    const StripLayout layout = layoutFor(700, 50, 4);
    EXPECT_EQ(layout.pageAt(QPoint(28, 21)), 4);   // top left corner inside
    EXPECT_EQ(layout.pageAt(QPoint(105, 131)), 4); // last pixel inside
    EXPECT_EQ(layout.pageAt(QPoint(106, 60)), -1); // right edge outside
    EXPECT_EQ(layout.pageAt(QPoint(60, 132)), -1); // bottom edge outside
    EXPECT_EQ(layout.pageAt(QPoint(120, 60)), -1); // in a gap
    EXPECT_EQ(layout.pageAt(QPoint(28 + 106 * 3 + 5, 60)), 7);
    EXPECT_EQ(layout.pageAt(QPoint(60, 10)), -1);                          // above the slots
    EXPECT_EQ(layoutFor(700, 2).pageAt(QPoint(28 + 2 * 106 + 5, 60)), -1); // empty slot
    EXPECT_EQ(layoutFor(700, 0).pageAt(QPoint(30, 60)), -1);
}

// The caret sits in the middle of a gap, x 14 + k * 106. A pointer past the middle of gap k, up to
// the middle of gap k + 1, gives index position + k (121 and 226 give 1, 227 gives 2); any x left
// of the first middle gives index position (0, 13, -40). Exactly on the first middle gives the gap
// before the first visible page, index position - 1, so -1 at position 0. Past the last page the
// index is the page count (500 with 3 pages gives 3, caret 332).
TEST(StripLayout, InsertionPointIsTheGapBeforeTheSlotUnderThePointer)
{
    struct Case
    {
        int x, pageCount, position, index, caretX;
    };
    const Case cases[] = {
        {0, 10, 0, 0, 14},
        {13, 10, 0, 0, 14},
        {15, 10, 0, 0, 14},
        {120, 10, 0, 0, 14},
        {121, 10, 0, 1, 120},
        {226, 10, 0, 1, 120},
        {227, 10, 0, 2, 226},
        {14, 10, 0, -1, 14 - 106}, // exactly the middle of the first gap: out of view
        {121, 50, 5, 6, 120},
        {14, 50, 5, 4, 14 - 106},
        {500, 3, 0, 3, 14 + 3 * 106}, // past the last page: at the end, after it
        {-40, 10, 0, 0, 14},
        {900, 50, 44, 50, 14 + 6 * 106},
    };
    for (const Case &c : cases) {
        const StripInsertion insertion = layoutFor(700, c.pageCount, c.position).insertionAt(c.x);
        EXPECT_EQ(insertion.index, c.index) << "x " << c.x;
        EXPECT_EQ(insertion.caretX, c.caretX) << "x " << c.x;
    }
}

TEST(StripLayout, CaretLeavesOutTheRingsOnAConnector)
{
    // Before page 1 the caret is one rectangle: 2 wide at 119, just left of caretX 120, and 114
    // high (the default caret height) centred from (153 - 114) / 2 = 19. Before page 2 it stands
    // on a connector and is cut into four pieces that skip the ring rows, running from top + 1 to
    // top + 108.
    const StripLayout layout = layoutFor(700, 50);
    EXPECT_FALSE(layout.caretOnConnector(14 + 106));    // before page 1: no connector
    EXPECT_TRUE(layout.caretOnConnector(14 + 2 * 106)); // before page 2
    const auto plain = layout.caretPieces(14 + 106, 2);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], QRect(119, (153 - 114) / 2, 2, 114));
    const auto pieces = layout.caretPieces(14 + 2 * 106, 2);
    ASSERT_EQ(pieces.size(), 4u);
    // The rings stand on rows 21-22, 57-58 and 92-93 of the picture drawn from top - 1.
    for (int ringRow : {21, 22, 57, 58, 92, 93}) {
        const int y = layout.top - 1 + ringRow;
        for (const QRect &piece : pieces)
            EXPECT_FALSE(piece.top() <= y && y <= piece.bottom()) << ringRow;
    }
    EXPECT_EQ(pieces.front().top(), layout.top + 1);
    EXPECT_EQ(pieces.back().bottom(), layout.top + 1 + 107);
}

// Both sides are divided by the larger of the two ratios, so 300 x 400 in 74 x 92 divides by 400 /
// 92 = 4.35 and gives 69 x 92; pictures already inside the space keep their size, and a side never
// shrinks below 1 pixel (10000 x 10 gives 74 x 1).
TEST(StripLayout, ThumbnailsFitByTheLargerRatioAndNeverGrow)
{
    struct Case
    {
        QSize image, expected;
    };
    const QSize available(74, 92);
    const Case cases[] = {
        {{300, 400}, {69, 92}},   {{740, 460}, {74, 46}}, {{74, 92}, {74, 92}},
        {{40, 30}, {40, 30}},     {{10000, 10}, {74, 1}}, {{3, 5000}, {1, 92}},
        {{148, 184}, {74, 92}},   {{75, 10}, {74, 10}}, // 9.87 rounds to 10
        {{1000, 1000}, {74, 74}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitThumbnailSize(c.image, available), c.expected) << c.image.width() << "x" << c.image.height();
}

// ---- the control ----

struct Recorder
{
    // Every list keeps the handler calls in the order they came, so a test can check both what was
    // reported and when.
    QList<int> changes; // the page reported, -1 for none
    // Per OnPageMoveStart call: the indexes of the pages to move and the index they are to be
    // inserted at.
    QList<QPair<QList<int>, int>> moves;
    int moveEnds = 0;
    QList<int> deletions;
    // Per OnPageDblClick call: the page index (-1 for none) and the x and y passed along.
    QList<std::tuple<int, int, int>> pageDoubleClicks;
    int doubleClicks = 0;
};

class PageStrip : public ::testing::Test
{
protected:
    // The pictures are 150 x 212; a failing ASSERT here leaves only the suite set-up.
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        for (int i = 0; i < PageCount; ++i)
            ASSERT_TRUE(samplePagePicture(i, QSize(150, 212)).save(pictureFile(i)));
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    static QString pictureFile(int i)
    {
        // Two-digit names with a leading zero, so order() can read each page's number back from
        // its base name after the "p".
        return s_folder->filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
    }

    void SetUp() override
    {
        // Every test gets a fresh strip holding all fifty pages.
        strip = std::make_unique<TBookViewer>();
        // The main window's configuration.
        strip->SetBorderStyle(TCustomBookViewer::bsSingle);
        strip->SetColor(QColor(238, 238, 238));
        strip->SetSelectColor(QColor(217, 1, 0));
        strip->SetCaretColor(QColor(217, 1, 0));
        strip->SetPageBgColor(QColor(219, 219, 219));
        strip->SetCaretHeight(109);
        strip->SetAutoScrollInterval(5);
        // 900 / 106 gives 8 whole slots with 52 left, more than the 28 gap.
        strip->resize(900 + 2 * strip->frameWidth(), 169); // eight whole slots and one in part
        strip->show();
        for (int i = 0; i < PageCount; ++i)
            ASSERT_NE(strip->AddPage(pictureFile(i)), nullptr);
        // Adding the last page scrolls it into view, so the view is put back at page 0 before the
        // test starts.
        bar()->setValue(0);
        // The handlers are connected after the pages are added, so nothing from the set-up reaches
        // the Recorder.
        strip->OnChange = [this](TCustomBookViewer *sender, TPageItem *item) {
            EXPECT_EQ(sender, strip.get());
            events.changes.append(item ? item->Index() : -1);
        };
        // Checks that every page handed over is marked, records the move and answers false when
        // refuseMoves is set.
        strip->OnPageMoveStart = [this](TCustomBookViewer *, const QList<TPageItem *> &list, int insertIndex) {
            QList<int> indexes;
            for (const TPageItem *item : list) {
                EXPECT_TRUE(item->Selected());
                indexes.append(item->Index());
            }
            events.moves.append({indexes, insertIndex});
            return !refuseMoves;
        };
        strip->OnPageMoveEnd = [this](TCustomBookViewer *) { ++events.moveEnds; };
        strip->OnDeletion = [this](TCustomBookViewer *, TPageItem *item) { events.deletions.append(item->Index()); };
        strip->OnPageDblClick = [this](TCustomBookViewer *, TPageItem *item, int x, int y) {
            events.pageDoubleClicks.append({item ? item->Index() : -1, x, y});
        };
        strip->OnDblClick = [this](TCustomBookViewer *) { ++events.doubleClicks; };
    }

    void TearDown() override { expectMarksCounted(); }

    QScrollBar *bar() const { return strip->horizontalScrollBar(); }
    QWidget *viewport() const { return strip->viewport(); }

    // The strip's own count of marked pages must equal the count found by walking the items.
    void expectMarksCounted() const { EXPECT_EQ(strip->SelCount(), int(marked().size())); }

    std::vector<int> marked() const
    {
        std::vector<int> result;
        for (int i = 0; i < strip->Items().Count(); ++i)
            if (strip->Items()[i]->Selected())
                result.push_back(i);
        return result;
    }

    // The pages in strip order, by the picture they were made from.
    std::vector<int> order() const
    {
        std::vector<int> result;
        for (int i = 0; i < strip->Items().Count(); ++i)
            result.push_back(QFileInfo(strip->Items()[i]->FileName).baseName().mid(1).toInt());
        return result;
    }

    // The page must be in a whole slot of the current view; when it is not, the failure is
    // recorded but a point is still returned.
    QPoint pageCentre(int page) const
    {
        const StripLayout layout = strip->CurrentLayout();
        const int k = page - layout.firstVisible;
        EXPECT_TRUE(k >= 0 && k < layout.wholeSlots) << "page " << page << " is not in view";
        return layout.slotBox(k).center();
    }

    // A point in the gap before slot k, off its middle.
    QPoint gapBefore(int k) const
    {
        const StripLayout layout = strip->CurrentLayout();
        return QPoint(layout.slotBox(k).left() - 6, layout.top + 50);
    }

    void click(const QPoint &pos, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, pos);
        expectMarksCounted();
    }

    void clickPage(int page, Qt::KeyboardModifiers modifiers = {}) { click(pageCentre(page), modifiers); }

    void press(const QPoint &pos, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, pos);
    }
    void moveTo(const QPoint &pos)
    {
        QTest::mouseMove(viewport(), pos);
        expectMarksCounted();
    }
    void release(const QPoint &pos, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, pos);
        expectMarksCounted();
    }

    // A double click as the platform delivers it: press, release, double click, release.
    void doubleClick(const QPoint &pos, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, pos);
        QTest::mouseDClick(viewport(), Qt::LeftButton, modifiers, pos);
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, pos);
        expectMarksCounted();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(strip.get(), key, modifiers);
        expectMarksCounted();
    }

    static QTemporaryDir *s_folder;
    std::unique_ptr<TBookViewer> strip;
    Recorder events;
    // The move handler answers that the pages may not move.
    bool refuseMoves = false;
};

QTemporaryDir *PageStrip::s_folder = nullptr;

// The indexes 0 to count - 1 in order, i.e. the untouched page order or all pages marked.
std::vector<int> identity(int count)
{
    std::vector<int> result(std::size_t(count), 0);
    std::iota(result.begin(), result.end(), 0);
    return result;
}

TEST_F(PageStrip, StartsWithThePropertyDefaults)
{
    // A strip built outside the fixture, with no pages and no configuration.
    TBookViewer fresh;
    EXPECT_EQ(fresh.size(), QSize(450, 169));
    EXPECT_EQ(fresh.BorderStyle(), TCustomBookViewer::bsNone);
    EXPECT_EQ(fresh.SelectColor(), QColor(0, 0, 255));
    EXPECT_EQ(fresh.CaretColor(), QColor(0, 0, 255));
    EXPECT_EQ(fresh.PlaneFrameColor(), QColor(0, 0, 0));
    EXPECT_EQ(fresh.PageBgColor(), QColor(255, 255, 255));
    EXPECT_EQ(fresh.TextBgColor(), QColor(255, 255, 255));
    EXPECT_EQ(fresh.Thumbheight(), 111);
    EXPECT_EQ(fresh.ThumbWidth(), 78);
    EXPECT_EQ(fresh.ThumbOffset(), 2);
    EXPECT_EQ(fresh.TextHeight(), 15);
    EXPECT_EQ(fresh.DrawBoxOffset(), 28);
    EXPECT_EQ(fresh.CaretHeight(), 114);
    EXPECT_TRUE(fresh.MultiSelect());
    EXPECT_EQ(fresh.AutoScrollInterval(), 100);
    EXPECT_EQ(fresh.ItemIndex(), -1);
    EXPECT_EQ(fresh.SelCount(), 0);
    EXPECT_EQ(fresh.PageBGPic().size(), QSize(76, 109));
    EXPECT_EQ(fresh.PageConnectPic().size(), QSize(26, 113));
    // Published: the property table is walked by name.
    EXPECT_EQ(fresh.property("Thumbheight").toInt(), 111);
    EXPECT_TRUE(fresh.setProperty("SelectColor", QColor(217, 1, 0)));
    EXPECT_EQ(fresh.SelectColor(), QColor(217, 1, 0));
    // A larger interval is clamped to 1000.
    fresh.SetAutoScrollInterval(5000);
    EXPECT_EQ(fresh.AutoScrollInterval(), 1000);
}

TEST_F(PageStrip, AddingFitsTheThumbnailOnceAndBringsTheLastPageIntoView)
{
    EXPECT_EQ(strip->Items().Count(), PageCount);
    // A 150 x 212 picture in 74 x 92.
    EXPECT_EQ(strip->Items()[0]->Thumbnail().size(), QSize(65, 92));
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(strip->SelCount(), 0);
    EXPECT_TRUE(bar()->isEnabled());
    // Fifty pages and eight whole slots give a range of 50 - 8 = 42 with a page step of 8.
    EXPECT_EQ(bar()->maximum(), PageCount - 8);
    EXPECT_EQ(bar()->pageStep(), 8);

    // 450 wide: four whole slots. Four pages fit, the fifth turns scrolling on.
    TBookViewer fresh;
    // 450 / 106 leaves 26, less than the 28 gap, so exactly four slots and no slot in part.
    fresh.resize(450, 169);
    for (int i = 0; i < 4; ++i)
        fresh.AddPage(pictureFile(i));
    EXPECT_FALSE(fresh.horizontalScrollBar()->isEnabled());
    fresh.AddPage(pictureFile(4));
    EXPECT_TRUE(fresh.horizontalScrollBar()->isEnabled());
    // Five pages in four whole slots give a range of 1, and adding the fifth page scrolled to it.
    EXPECT_EQ(fresh.horizontalScrollBar()->maximum(), 1);
    EXPECT_EQ(fresh.horizontalScrollBar()->value(), 1);
}

// The pages of an opened project all start with one placeholder picture: they share one thumbnail,
// so that thousands of pages cost the strip one, and a picture of its own (or a change of the page
// colour) still gets a thumbnail of its own.
TEST_F(PageStrip, PagesAddedWithOnePictureShareOneThumbnail)
{
    QImage placeholder(84, 118, QImage::Format_ARGB32);
    placeholder.fill(Qt::transparent);
    TBookViewer fresh;
    fresh.resize(450, 169);
    const TPageItem *first = fresh.AddPage(QString(), placeholder);
    const TPageItem *second = fresh.AddPage(QString(), placeholder);
    // The same placeholder gives the same pixmap cache key, i.e. one shared thumbnail.
    EXPECT_EQ(second->Thumbnail().cacheKey(), first->Thumbnail().cacheKey());
    const TPageItem *own = fresh.AddPage(pictureFile(0));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->Thumbnail().cacheKey(), first->Thumbnail().cacheKey());
    fresh.SetPageBgColor(QColor(10, 20, 30));
    const TPageItem *recoloured = fresh.AddPage(QString(), placeholder);
    EXPECT_NE(recoloured->Thumbnail().cacheKey(), first->Thumbnail().cacheKey());
    // The placeholder is fully transparent, so its thumbnail's corner shows the new page colour.
    EXPECT_EQ(QColor(recoloured->Thumbnail().toImage().pixel(0, 0)), QColor(10, 20, 30));
}

TEST_F(PageStrip, TransparentPartsOfAPictureShowThePageColour)
{
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(39, 39, qRgb(10, 20, 30));
    const QString file = s_folder->filePath(QStringLiteral("clear.png"));
    ASSERT_TRUE(picture.save(file));
    const TPageItem *item = strip->AddPage(file);
    ASSERT_NE(item, nullptr);
    const QImage thumbnail = item->Thumbnail().toImage();
    EXPECT_EQ(thumbnail.size(), QSize(40, 40)); // small pictures keep their size
    // The transparent corner takes the fixture's page colour 219, 219, 219; the one opaque pixel
    // keeps its own colour.
    EXPECT_EQ(QColor(thumbnail.pixel(0, 0)), QColor(219, 219, 219));
    EXPECT_EQ(QColor(thumbnail.pixel(39, 39)), QColor(10, 20, 30));
}

TEST_F(PageStrip, WithoutMultiSelectAClickSelectsOnePageAndNoBandStarts)
{
    // With multi-select off a Ctrl click replaces the mark, and a press in the gap above the slots
    // followed by a drag marks nothing; the release clears the current page, reported as -1.
    strip->SetMultiSelect(false);
    clickPage(2);
    clickPage(4, Qt::ControlModifier);
    EXPECT_EQ(marked(), (std::vector<int>{4}));
    const StripLayout layout = strip->CurrentLayout();
    press(QPoint(layout.slotBox(1).left() - 10, 5));
    moveTo(QPoint(layout.slotBox(3).center().x(), layout.top + 40));
    release(QPoint(layout.slotBox(3).center().x(), layout.top + 40));
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(events.changes, (QList<int>{2, 4, -1}));
}

TEST_F(PageStrip, RightClickSelectsAnUnmarkedPageAndKeepsAMarkedSelection)
{
    clickPage(1);
    clickPage(3, Qt::ShiftModifier);
    // A right click inside the marked range keeps all three marks and reports nothing; on an
    // unmarked page it marks that page alone and reports it.
    QTest::mouseClick(viewport(), Qt::RightButton, {}, pageCentre(2));
    EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3}));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, pageCentre(5));
    EXPECT_EQ(marked(), (std::vector<int>{5}));
    EXPECT_EQ(strip->ItemIndex(), 5);
    EXPECT_EQ(events.changes, (QList<int>{1, 5}));
}

TEST_F(PageStrip, AFileThatIsNoPictureAddsNothing)
{
    const QString text = s_folder->filePath(QStringLiteral("notes.png"));
    writeFileBytes(text, "not a picture");
    // A text file under a picture name and a file that does not exist both give null and add no
    // page.
    EXPECT_EQ(strip->AddPage(text), nullptr);
    EXPECT_EQ(strip->AddPage(s_folder->filePath(QStringLiteral("missing.png"))), nullptr);
    EXPECT_EQ(strip->Items().Count(), PageCount);
    EXPECT_TRUE(events.changes.isEmpty());
}

TEST_F(PageStrip, ClicksMarkPagesAndReportTheCurrentOne)
{
    clickPage(3);
    EXPECT_EQ(marked(), (std::vector<int>{3}));
    EXPECT_EQ(strip->ItemIndex(), 3);
    clickPage(5, Qt::ControlModifier);
    EXPECT_EQ(marked(), (std::vector<int>{3, 5}));
    EXPECT_EQ(strip->ItemIndex(), 5);
    clickPage(3, Qt::ControlModifier); // unmarks, the current page stays
    EXPECT_EQ(marked(), (std::vector<int>{5}));
    EXPECT_EQ(strip->ItemIndex(), 5);
    clickPage(1, Qt::ShiftModifier); // the range from the anchor
    EXPECT_EQ(marked(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(strip->ItemIndex(), 5);
    clickPage(4, Qt::ShiftModifier);
    EXPECT_EQ(marked(), (std::vector<int>{4, 5}));
    // A plain click on one of several marked pages leaves it alone and reports it.
    clickPage(4);
    EXPECT_EQ(marked(), (std::vector<int>{4}));
    EXPECT_EQ(strip->ItemIndex(), 4);
    // Only the plain and Ctrl clicks that made a new current page were reported; the unmarking
    // Ctrl click and the Shift ranges kept the current page and reported nothing.
    EXPECT_EQ(events.changes, (QList<int>{3, 5, 4}));
}

TEST_F(PageStrip, ShiftClickWithoutACurrentPageMarksJustThatPage)
{
    clickPage(2, Qt::ShiftModifier);
    EXPECT_EQ(marked(), (std::vector<int>{2}));
    EXPECT_EQ(strip->ItemIndex(), 2);
    EXPECT_EQ(events.changes, (QList<int>{2}));
}

TEST_F(PageStrip, ClickOnEmptySpaceClearsTheCurrentPageAndSaysSo)
{
    clickPage(2);
    clickPage(4, Qt::ControlModifier);
    // y 5 is above the slots, where no page is hit.
    click(QPoint(pageCentre(1).x(), 5)); // above the slots
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(events.changes, (QList<int>{2, 4, -1}));

    // Ctrl held: the press keeps the marks, the release without a band clears them and the
    // current page, which the owner hears of.
    clickPage(6);
    click(QPoint(pageCentre(1).x(), 5), Qt::ControlModifier);
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(events.changes, (QList<int>{2, 4, -1, 6, -1}));
}

TEST_F(PageStrip, RubberBandMarksTheSlotsItCrossesAndScrollsPastTheRightEdge)
{
    const StripLayout layout = strip->CurrentLayout();
    // The band starts in the gap before slot 2 at y 5, above the slots, so the press hits no page.
    const QPoint start(layout.slotBox(2).left() - 10, 5);
    press(start);
    moveTo(QPoint(layout.slotBox(4).center().x(), layout.top + 40));
    EXPECT_EQ(marked(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(strip->ItemIndex(), 2);
    moveTo(QPoint(layout.slotBox(3).center().x(), layout.top + 40)); // shrinks again
    EXPECT_EQ(marked(), (std::vector<int>{2, 3}));

    // Past the right edge the strip scrolls while the pointer stays, and the band keeps its start.
    const int edge = viewport()->width() - 2;
    moveTo(QPoint(edge, layout.top + 40));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->value() >= 5, 5000);
    release(QPoint(edge, layout.top + 40));
    const int position = bar()->value();
    const std::vector<int> marks = marked();
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front(), 2);
    EXPECT_GE(marks.back(), position + 5);
    // The marks start at page 2 and run without holes, so there are back - 2 + 1 = back - 1 of
    // them.
    EXPECT_EQ(int(marks.size()), marks.back() - 1); // one block
    EXPECT_EQ(strip->ItemIndex(), 2);
    EXPECT_TRUE(events.changes.isEmpty()); // the band reports no page
    // The scrolling stopped with the button.
    const int stopped = bar()->value();
    QTest::qWait(40);
    EXPECT_EQ(bar()->value(), stopped);
}

TEST_F(PageStrip, RubberBandScrollsBackPastTheLeftEdge)
{
    bar()->setValue(20);
    const StripLayout layout = strip->CurrentLayout();
    // Scrolled to 20, slot 1 shows page 21; the band from there to the left edge scrolls back to 0
    // and marks pages 0 to 20 with the lowest current.
    press(QPoint(layout.slotBox(1).left() - 10, 5)); // before page 21
    moveTo(QPoint(-5, layout.top + 40));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->value() == 0, 5000);
    release(QPoint(-5, layout.top + 40));
    EXPECT_EQ(marked(), identity(21)); // pages 0 .. 20
    EXPECT_EQ(strip->ItemIndex(), 0);
}

TEST_F(PageStrip, BandThatShrinksToNothingClearsTheCurrentPageAndSaysSo)
{
    // Page 5 stays in the first whole slot's view at position 0, so slot 5 shows page 5.
    clickPage(5);
    const StripLayout layout = strip->CurrentLayout();
    // Ctrl keeps page 5 marked at the press; the band over it then lets it go again.
    press(QPoint(layout.slotBox(5).left() - 10, 5), Qt::ControlModifier);
    moveTo(QPoint(layout.slotBox(5).center().x(), layout.top + 40));
    moveTo(QPoint(layout.slotBox(5).left() - 5, layout.top + 40));
    release(QPoint(layout.slotBox(5).left() - 5, layout.top + 40));
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(events.changes, (QList<int>{5, -1}));
}

TEST_F(PageStrip, CtrlAMarksEveryPage)
{
    clickPage(2);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(strip->SelCount(), PageCount);
    EXPECT_EQ(marked(), identity(PageCount));
    EXPECT_EQ(strip->ItemIndex(), 2);
}

TEST_F(PageStrip, LeftAndRightMoveTheCurrentPageAndScrollIt)
{
    clickPage(0);
    // Each Right moves the mark and the current page one page on and is reported, giving 0, 1 to
    // 10 and then 9 for the Left.
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(strip->ItemIndex(), 10);
    EXPECT_EQ(marked(), (std::vector<int>{10}));
    const StripLayout layout = strip->CurrentLayout();
    EXPECT_GE(10, layout.firstVisible);
    EXPECT_LT(10, layout.firstVisible + layout.wholeSlots);
    key(Qt::Key_Left);
    EXPECT_EQ(strip->ItemIndex(), 9);
    QList<int> expected{0};
    for (int i = 1; i <= 10; ++i)
        expected.append(i);
    expected.append(9);
    EXPECT_EQ(events.changes, expected);

    // Several marks: the lowest marked page is the one that moves.
    clickPage(6, Qt::ControlModifier);
    // Pages 6 and 9 are marked; Right moves from 6, the lowest, to 7 and drops the other mark.
    key(Qt::Key_Right);
    EXPECT_EQ(marked(), (std::vector<int>{7}));
    EXPECT_EQ(strip->ItemIndex(), 7);
}

TEST_F(PageStrip, LeftOnPageZeroOnlyScrollsItIntoViewAndRightOnTheLastDoesNothing)
{
    clickPage(0);
    // Page 0 is current but scrolled out of view; Left only brings it back to position 0 without
    // reporting a change.
    bar()->setValue(30);
    events.changes.clear();
    key(Qt::Key_Left);
    EXPECT_EQ(strip->ItemIndex(), 0);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(events.changes.isEmpty());

    bar()->setValue(bar()->maximum());
    clickPage(PageCount - 1);
    events.changes.clear();
    key(Qt::Key_Right);
    EXPECT_EQ(strip->ItemIndex(), PageCount - 1);
    EXPECT_EQ(marked(), (std::vector<int>{PageCount - 1}));
    EXPECT_TRUE(events.changes.isEmpty());
}

TEST_F(PageStrip, DeleteKeyThroughTheOwnerDeletesTheMarkedPages)
{
    // The strip does not delete on its own here: the key handler deletes the marked pages when the
    // Delete key comes with marks.
    strip->OnKeyDown = [](TCustomBookViewer *sender, QKeyEvent *event) {
        if (event->key() == Qt::Key_Delete && sender->SelCount() > 0)
            sender->DeleteSelected();
    };
    clickPage(5);
    clickPage(7, Qt::ControlModifier);
    clickPage(3, Qt::ControlModifier);
    events.changes.clear();
    key(Qt::Key_Delete);
    // The deletions are reported from the highest index down.
    EXPECT_EQ(events.deletions, (QList<int>{7, 5, 3}));
    EXPECT_EQ(strip->Items().Count(), PageCount - 3);
    // The nearest page left takes the lowest deleted one's place.
    EXPECT_EQ(strip->ItemIndex(), 3);
    EXPECT_EQ(marked(), (std::vector<int>{3}));
    EXPECT_EQ(events.changes, (QList<int>{3}));
    // After deleting 3, 5 and 7, page 4 has moved to index 3 and is the current page.
    EXPECT_EQ(order()[3], 4);

    // A block at the end: the new last page becomes current.
    bar()->setValue(bar()->maximum());
    const int last = strip->Items().Count() - 1;
    clickPage(last - 1);
    clickPage(last, Qt::ShiftModifier);
    events.changes.clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(strip->ItemIndex(), last - 2);
    EXPECT_EQ(events.changes, (QList<int>{last - 2}));

    // Every page: none is current.
    key(Qt::Key_A, Qt::ControlModifier);
    events.changes.clear();
    events.deletions.clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(strip->Items().Count(), 0);
    // After the two earlier deletions there were 50 - 5 = 45 = last - 1 pages, and each was
    // reported.
    EXPECT_EQ(events.deletions.size(), last - 1);
    EXPECT_EQ(events.changes, (QList<int>{-1}));
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_FALSE(bar()->isEnabled());
}

TEST_F(PageStrip, DoubleClickOnAnEmptySlotReportsNoPage)
{
    // At the maximum position pages 42 to 49 fill the eight whole slots and the ninth slot, page
    // 50, is empty.
    bar()->setValue(bar()->maximum());
    clickPage(PageCount - 1);
    events.changes.clear();
    const StripLayout layout = strip->CurrentLayout();
    ASSERT_EQ(layout.visibleSlots.back().page, -1);
    const QPoint empty = layout.visibleSlots.back().box.center();
    // The double click reports the empty slot as page -1 with its point, fires the plain
    // double-click handler once, and clears the current page.
    doubleClick(empty);
    EXPECT_EQ(events.doubleClicks, 1);
    ASSERT_EQ(events.pageDoubleClicks.size(), 1);
    EXPECT_EQ(events.pageDoubleClicks[0], std::make_tuple(-1, empty.x(), empty.y()));
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(events.changes.last(), -1);

    doubleClick(pageCentre(PageCount - 2));
    ASSERT_EQ(events.pageDoubleClicks.size(), 2);
    EXPECT_EQ(std::get<0>(events.pageDoubleClicks[1]), PageCount - 2);
    EXPECT_EQ(strip->ItemIndex(), PageCount - 2);
    // Ctrl + double click: the first click marks the page, the second does not unmark it.
    doubleClick(pageCentre(PageCount - 4), Qt::ControlModifier);
    EXPECT_EQ(marked(), (std::vector<int>{PageCount - 4, PageCount - 2}));
    EXPECT_EQ(strip->ItemIndex(), PageCount - 4);
}

// Drags the marked pages from pressing on page `from` to the gap before slot `slot`.
struct DropCase
{
    // A DropCase names the marks to set, the target slot, the expected insertion index and the
    // expected start of the new order.
    const char *name;
    std::vector<int> marks;
    int slot; // in view from page 0
    int insertIndex;
    std::vector<int> expectedPrefix; // the first pages after the move; the rest keep their order
};

TEST_F(PageStrip, DraggingMovesTheMarkedPagesWhereTheBookMovesThem)
{
    const DropCase cases[] = {
        {"pair forward", {1, 2}, 6, 6, {0, 3, 4, 5, 1, 2, 6}},
        {"pair backward", {5, 6}, 2, 2, {0, 1, 5, 6, 2, 3, 4, 7}},
        {"apart, forward", {0, 2, 4}, 6, 6, {1, 3, 5, 0, 2, 4, 6}},
        {"apart, backward", {3, 5}, 1, 1, {0, 3, 5, 1, 2, 4, 6}},
        {"apart, around the drop", {1, 5}, 3, 3, {0, 2, 1, 5, 3, 4, 6}},
        {"between the marks", {2, 4}, 3, 3, {0, 1, 2, 4, 3, 5}},
        {"to the front", {3, 4}, 0, 0, {3, 4, 0, 1, 2, 5}},
    };
    for (const DropCase &c : cases) {
        // Calling SetUp again replaces the strip with a fresh one holding all fifty pages, so each
        // case starts from the original order; the Recorder is reset at the end of each case.
        SetUp();
        bar()->setValue(0);
        clickPage(c.marks.front());
        for (std::size_t i = 1; i < c.marks.size(); ++i)
            clickPage(c.marks[i], Qt::ControlModifier);
        const int grab = c.marks.back();
        // The drag starts on the last marked page; a move of (5, 5) stays within the 10-pixel
        // threshold, so no insertion point is shown yet.
        press(pageCentre(grab));
        moveTo(pageCentre(grab) + QPoint(5, 5)); // within 10 pixels: not yet a drag
        EXPECT_EQ(strip->Insertion().index, -1) << c.name;
        // The drag reaches the gap in two moves, and the insertion point checked is the one of the
        // last.
        moveTo(gapBefore(c.slot) + QPoint(0, 20));
        moveTo(gapBefore(c.slot));
        EXPECT_EQ(strip->Insertion().index, c.insertIndex) << c.name;
        release(gapBefore(c.slot));

        std::vector<int> expected = c.expectedPrefix;
        for (int i = int(expected.size()); i < PageCount; ++i)
            expected.push_back(i);
        EXPECT_EQ(order(), expected) << c.name;
        ASSERT_EQ(events.moves.size(), 1) << c.name;
        EXPECT_EQ(events.moves[0].first, QList<int>(c.marks.begin(), c.marks.end())) << c.name;
        EXPECT_EQ(events.moves[0].second, c.insertIndex) << c.name;
        EXPECT_EQ(events.moveEnds, 1) << c.name;
        // The marks travel with the pages; the first moved page is current.
        std::vector<int> marks;
        for (int page : c.marks)
            marks.push_back(int(std::find(expected.begin(), expected.end(), page) - expected.begin()));
        EXPECT_EQ(marked(), marks) << c.name;
        EXPECT_EQ(strip->ItemIndex(), marks.front()) << c.name;

        // The book, given what the event carried, puts its pages in the same order.
        TMPages pages(nullptr);
        for (int i = 0; i < PageCount; ++i)
            pages.Add()->searchtxt = QString::number(i);
        pages.MovePages(events.moves[0].first, events.moves[0].second);
        std::vector<int> bookOrder;
        for (int i = 0; i < pages.Count(); ++i)
            bookOrder.push_back(pages[i]->searchtxt.toInt());
        EXPECT_EQ(bookOrder, order()) << c.name;
        events = Recorder();
    }
}

TEST_F(PageStrip, DragPastTheRightEdgeScrollsAndDropsAtTheEnd)
{
    clickPage(0);
    clickPage(3, Qt::ControlModifier);
    press(pageCentre(3));
    const int edge = viewport()->width() - 2;
    // Held past the right edge, the drag keeps scrolling the strip until the last position, where
    // the last slot shows no page.
    moveTo(QPoint(edge, 80));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->value() == bar()->maximum(), 10000);
    const StripLayout layout = strip->CurrentLayout();
    ASSERT_EQ(layout.visibleSlots.back().page, -1);
    // The gap before the empty slot follows page 49, so the insertion index is the page count and
    // the moved pages go to the end.
    const QPoint end = gapBefore(layout.slotCount - 1);
    moveTo(end);
    EXPECT_EQ(strip->Insertion().index, PageCount);
    release(end);
    std::vector<int> expected;
    for (int i = 0; i < PageCount; ++i)
        if (i != 0 && i != 3)
            expected.push_back(i);
    expected.push_back(0);
    expected.push_back(3);
    EXPECT_EQ(order(), expected);
    ASSERT_EQ(events.moves.size(), 1);
    EXPECT_EQ(events.moves[0].second, PageCount);
    // Page 0, the first moved, lands at 50 - 2 = 48 and becomes current.
    EXPECT_EQ(strip->ItemIndex(), PageCount - 2);
}

TEST_F(PageStrip, DropOnAMarkedPageOrTheFirstGapsMiddleMovesNothing)
{
    clickPage(1);
    clickPage(2, Qt::ControlModifier);
    press(pageCentre(2));
    moveTo(gapBefore(2) + QPoint(0, 30));
    // The insertion before a marked page moves nothing: no move is reported, yet the end of the
    // drag still is.
    moveTo(gapBefore(2)); // the gap before page 2, marked itself
    release(gapBefore(2));
    EXPECT_EQ(order(), identity(PageCount));
    EXPECT_TRUE(events.moves.isEmpty());
    EXPECT_EQ(events.moveEnds, 1);

    press(pageCentre(2));
    // Exactly the middle of the first gap gives no insertion point at position 0, so this drop
    // moves nothing either.
    const QPoint middle(strip->DrawBoxOffset() / 2, 80);
    moveTo(middle);
    EXPECT_EQ(strip->Insertion().index, -1);
    release(middle);
    EXPECT_EQ(order(), identity(PageCount));
    EXPECT_TRUE(events.moves.isEmpty());
    EXPECT_EQ(events.moveEnds, 2);
}

TEST_F(PageStrip, AMoveItsHandlerRefusesLeavesThePagesAndMarksInPlace)
{
    refuseMoves = true;
    clickPage(1);
    clickPage(2, Qt::ControlModifier);
    press(pageCentre(2));
    moveTo(gapBefore(6) + QPoint(0, 20));
    moveTo(gapBefore(6));
    release(gapBefore(6));
    // The handler was asked and refused: the end of the drag is still reported, and order and
    // marks stay.
    ASSERT_EQ(events.moves.size(), 1);
    EXPECT_EQ(events.moveEnds, 1);
    EXPECT_EQ(order(), identity(PageCount));
    EXPECT_EQ(marked(), (std::vector<int>{1, 2}));
}

TEST_F(PageStrip, DestroyingTheStripCallsNoHandler)
{
    clickPage(2);
    events = Recorder();
    bool called = false;
    strip->OnDeletion = [&](TCustomBookViewer *, TPageItem *) { called = true; };
    strip->OnChange = [&](TCustomBookViewer *, TPageItem *) { called = true; };
    // Destroying the strip with a current page must call neither the deletion nor the change
    // handler.
    strip.reset();
    EXPECT_FALSE(called);
    // A fresh strip so that TearDown has one to check.
    strip = std::make_unique<TBookViewer>(); // for TearDown
}

TEST_F(PageStrip, ClearDeletesEveryPageThenReportsNone)
{
    clickPage(2);
    events = Recorder();
    strip->Clear();
    EXPECT_EQ(events.deletions.size(), PageCount);
    // Clear reports every page, starting from the last, and only then one change to -1.
    EXPECT_EQ(events.deletions.first(), PageCount - 1);
    EXPECT_EQ(events.changes, (QList<int>{-1}));
    EXPECT_EQ(strip->ItemIndex(), -1);
    EXPECT_EQ(strip->SelCount(), 0);
}

TEST_F(PageStrip, WritingItemIndexMarksThePageAndReportsIt)
{
    strip->SetItemIndex(4);
    // Writing the same index twice reports it once.
    strip->SetItemIndex(4);
    EXPECT_EQ(marked(), (std::vector<int>{4}));
    strip->Items()[9]->SetSelected(true);
    strip->SetItemIndex(7);
    // Writing ItemIndex marks the page and keeps the other marks, here 4 and 9.
    EXPECT_EQ(marked(), (std::vector<int>{4, 7, 9}));
    strip->Items()[4]->SetSelected(false);
    EXPECT_EQ(strip->SelCount(), 2);
    EXPECT_EQ(events.changes, (QList<int>{4, 7}));
    // An index past the last page throws TovexError.
    EXPECT_THROW(strip->SetItemIndex(PageCount), TovexError);
}

TEST_F(PageStrip, ShowingAPageScrollsAsLittleAsItTakes)
{
    const struct
    {
        int page, firstBefore, firstAfter;
    } cases[] = {
        {3, 0, 0},                         // in view
        {7, 0, 0},                         // in the last whole slot
        {8, 0, 1},                         // in the slot shown in part: it comes in whole at the right
        {PageCount - 1, 0, PageCount - 8}, // far right
        {2, 5, 2},                         // left of the view: it becomes the first
        {0, PageCount - 8, 0},             // far left
        {-1, 5, 5},                        // no page
        {PageCount, 5, 5},
    };
    for (const auto &c : cases) {
        bar()->setValue(c.firstBefore);
        ASSERT_EQ(strip->CurrentLayout().firstVisible, c.firstBefore);
        strip->ShowPage(c.page);
        EXPECT_EQ(strip->CurrentLayout().firstVisible, c.firstAfter) << c.page << " from " << c.firstBefore;
    }
    EXPECT_TRUE(events.changes.isEmpty());
    EXPECT_EQ(strip->SelCount(), 0);
}

TEST_F(PageStrip, PaintsMarksConnectorsAndCaptions)
{
    clickPage(2);
    const StripLayout layout = strip->CurrentLayout();
    // Converted to RGB32 so that pixels compare as opaque colours.
    const QImage shot = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect marked = layout.slotBox(2);
    // Three rows below the top of the marked slot the select colour shows; the unmarked neighbour
    // shows none.
    EXPECT_EQ(QColor(shot.pixel(marked.center().x(), marked.top() + 3)), QColor(217, 1, 0));
    EXPECT_NE(QColor(shot.pixel(layout.slotBox(1).center().x(), layout.slotBox(1).top() + 3)), QColor(217, 1, 0));
    // The connector's spine before page 2 stands out from the strip's colour.
    const QPoint spine = layout.connectors.front().topLeft + QPoint(13, 40);
    EXPECT_LT(QColor(shot.pixel(spine)).lightness(), 225);
    // The caption band is white with dark text.
    const QRect caption = layout.captionRect(marked);
    int dark = 0;
    for (int x = caption.left(); x <= caption.right(); ++x)
        dark += QColor(shot.pixel(x, caption.center().y())).lightness() < 128;
    // More than three dark pixels across the caption's middle row show that text was drawn there.
    EXPECT_GT(dark, 3);
}

// The strip as the main window shows it, during a drag: thumbnails with captions, marked pages,
// connectors between facing pages, the caret standing on a connector, an empty slot.
TEST(PageStripLook, Screenshot)
{
    QTemporaryDir folder;
    TBookViewer strip;
    strip.SetBorderStyle(TCustomBookViewer::bsSingle);
    strip.SetColor(QColor(238, 238, 238));
    strip.SetSelectColor(QColor(217, 1, 0));
    strip.SetCaretColor(QColor(217, 1, 0));
    strip.SetPageBgColor(QColor(219, 219, 219));
    strip.SetCaretHeight(109);
    QPixmap emptySlot;
    ASSERT_TRUE(emptySlot.load(SkinDir() + QStringLiteral("common/page_empty_files.png")));
    strip.SetPageBGPic(emptySlot);
    // 960 / 106 gives 9 whole slots with 6 left, so eight pages leave the last slot empty.
    strip.resize(960 + 2 * strip.frameWidth(), 169);
    strip.show();
    for (int i = 0; i < 8; ++i) {
        const QString file = folder.filePath(QStringLiteral("page%1.png").arg(i));
        // Page 5 is landscape, the others portrait.
        ASSERT_TRUE(samplePagePicture(i, i == 5 ? QSize(424, 300) : QSize(300, 424)).save(file));
        ASSERT_NE(strip.AddPage(file), nullptr);
    }
    QWidget *viewport = strip.viewport();
    const StripLayout layout = strip.CurrentLayout();
    // Marks pages 4 and 5 with a Shift range and adds 7 with Ctrl, then drags from page 7 to the
    // gap before page 2, where a connector stands.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, layout.slotBox(4).center());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, layout.slotBox(5).center());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, layout.slotBox(7).center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, layout.slotBox(7).center());
    const QPoint drop(layout.slotBox(2).left() - 8, layout.top + 60);
    QTest::mouseMove(viewport, drop);
    ASSERT_EQ(strip.Insertion().index, 2);
    ASSERT_TRUE(layout.caretOnConnector(strip.Insertion().caretX));
    // Grabbed before the release so that the picture shows the drag with its caret.
    const QImage shot = strip.grab().toImage();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, drop);
    EXPECT_EQ(strip.SelCount(), 3);
    // The picture is saved only when TOVEX_ARTIFACT_DIR is set, into that folder.
    const QByteArray artifacts = qgetenv("TOVEX_ARTIFACT_DIR");
    if (!artifacts.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(artifacts));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(artifacts) + QStringLiteral("/page_strip.png")));
    }
}

} // namespace
