/*
 * Tests the trackbar in two layers: the free functions that lay out its rectangles and map values
 * to pixels and back, checked with worked numbers, and a shown TQorTrackbar driven by simulated
 * presses, moves, hovers and keys. The fixture sets the bar at 179 x 40 with its track from pixel
 * 11 to 168, and records each emitted signal by name in log. Each test can therefore compare both
 * the resulting values and the exact order of signals. setValues clears log, so it runs after any
 * range change and before the step being checked.
 */
#include "app/controls/trackbar.h"

#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TrackbarLayout, RectanglesFromSizeAndMargin)
{
    // The handles are 11 x 19, the cuts 11 x 9, and the track's height of 7 matches the second
    // entry.
    const TrackbarSizes sizes{{10, 17}, {120, 7}, {11, 19}, {11, 19}, {11, 9}, {11, 9}};
    const struct
    {
        int width, margin;
        QRect track, start, end, startCut, endCut;
    } cases[] = {
        {179, 0, {11, 18, 157, 7}, {0, 17, 11, 19}, {168, 17, 11, 19}, {0, 0, 11, 9}, {168, 0, 11, 9}},
        {400, 5, {16, 18, 368, 7}, {5, 17, 11, 19}, {384, 17, 11, 19}, {5, 0, 11, 9}, {384, 0, 11, 9}},
    };
    // Worked for width 179, margin 0: the track starts after the margin and an 11-pixel handle, at
    // 11, and is 179 - 2*11 = 157 wide, and the end handle sits at 179 - 11 = 168. For width 400,
    // margin 5, the same gives x 16, width 400 - 10 - 22 = 368 and the end handle at 384.
    for (const auto &c : cases) {
        // The third argument becomes the handles' y of 17 and the fourth the track's y of 18.
        const TrackbarLayout layout = LayoutTrackbar(c.width, c.margin, 17, 18, sizes);
        EXPECT_EQ(layout.trackOffsetX, 11);
        EXPECT_EQ(layout.track, c.track) << c.width;
        EXPECT_EQ(layout.segmentStart, c.start) << c.width;
        EXPECT_EQ(layout.segmentEnd, c.end) << c.width;
        EXPECT_EQ(layout.startCut, c.startCut) << c.width;
        EXPECT_EQ(layout.endCut, c.endCut) << c.width;
    }
}

TEST(TrackbarMapping, ValueToPixelRoundsHalvesToEven)
{
    const struct
    {
        qint64 value, min, max;
        int left, offset, usable, pixel;
    } cases[] = {
        {0, 0, 100, 11, 0, 157, 11},
        {100, 0, 100, 11, 0, 157, 168},
        {50, 0, 100, 11, 0, 157, 90},
        {25, 0, 100, 11, 0, 157, 50},
        {1, 0, 100, 11, 0, 157, 13},
        {0, -50, 50, 11, 0, 157, 90},
        {1, 0, 4, 0, 0, 10, 2},
        {3, 0, 4, 0, 0, 10, 8},
        {2, 0, 4, 10, 5, 10, 20},
        {7, 7, 7, 11, 3, 157, 14},
        {500'000'000'000'000, 0, 1'000'000'000'000'000, 0, 0, 1000, 500},
    };
    // Each pixel is left + offset + (value - min) * usable / (max - min), with exact halves going
    // to the even pixel. For example, 50 of 0..100 over 157 gives 11 + 78.5, so 90, and 1 of 0..4
    // over 10 gives 2.5, so 2, while 3 gives 7.5, so 8. When min equals max the pixel is left +
    // offset, 14 here. The last case keeps values near 10^15 exact.
    for (const auto &c : cases)
        EXPECT_EQ(TrackbarValueToPixel(c.value, c.min, c.max, c.left, c.offset, c.usable), c.pixel)
            << c.value << " in " << c.min << ".." << c.max;
}

TEST(TrackbarMapping, PixelToValueRoundsHalvesToEvenInsideTheRange)
{
    const struct
    {
        int x;
        qint64 min, max;
        int left, offset, usable;
        qint64 value;
    } cases[] = {
        {11, 0, 100, 11, 0, 157, 0},  {168, 0, 100, 11, 0, 157, 100},
        {89, 0, 100, 11, 0, 157, 50}, {12, 0, 100, 11, 0, 157, 1},
        {1, 0, 4, 0, 0, 8, 0},        {3, 0, 4, 0, 0, 8, 2},
        {5, 0, 100, 11, 0, 157, 0},   {300, 0, 100, 11, 0, 157, 100},
        {50, 7, 7, 11, 0, 157, 7},    {500, 0, 1'000'000'000'000'000, 0, 0, 1000, 500'000'000'000'000},
    };
    // The inverse mapping is clamped to min..max. Pixel 89 is 78 past the left edge, and 78 * 100
    // / 157 = 49.7, so 50. Pixel 1 over 8 pixels of 0..4 is exactly 0.5 and goes to the even 0,
    // and pixel 3 is 1.5 and goes to 2. Pixels 5 and 300, off the track's two ends, give 0 and
    // 100.
    for (const auto &c : cases)
        EXPECT_EQ(TrackbarPixelToValue(c.x, c.min, c.max, c.left, c.offset, c.usable), c.value) << c.x;
}

// The trackbar as the music dialog sets it up: 179 x 40, the track from 11 to 168.
class TrackbarTest : public ::testing::Test
{
protected:
    // With these offsets the track covers rows 18 to 24 and the handles start at row 17. Waiting
    // for exposure lets the simulated mouse events reach a mapped window.
    void SetUp() override
    {
        bar.TickOffsetY = 17;
        bar.SetTrackOffsetY(18);
        bar.SetSegOffsetY(17);
        bar.resize(179, 40);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // record builds one slot per signal that appends that signal's name, so log keeps the
        // emission order across all of them.
        const auto record = [this](const char *name) { return [this, name] { log << QString::fromLatin1(name); }; };
        QObject::connect(&bar, &TQorTrackbar::OnChange, record("Change"));
        QObject::connect(&bar, &TQorTrackbar::OnStartChange, record("StartChange"));
        QObject::connect(&bar, &TQorTrackbar::OnEndChange, record("EndChange"));
        QObject::connect(&bar, &TQorTrackbar::OnTickChange, record("TickChange"));
        QObject::connect(&bar, &TQorTrackbar::OnTickMouseDown, record("TickMouseDown"));
        QObject::connect(&bar, &TQorTrackbar::OnTickMouseUp, record("TickMouseUp"));
        QObject::connect(&bar, &TQorTrackbar::OnSegStartMouseDown, record("SegStartMouseDown"));
        QObject::connect(&bar, &TQorTrackbar::OnSegStartMouseUp, record("SegStartMouseUp"));
        QObject::connect(&bar, &TQorTrackbar::OnSegendMouseDown, record("SegendMouseDown"));
        QObject::connect(&bar, &TQorTrackbar::OnSegEndMouseUp, record("SegEndMouseUp"));
        QObject::connect(&bar, &TQorTrackbar::OnMouseDown, record("MouseDown"));
        QObject::connect(&bar, &TQorTrackbar::OnMouseUp, record("MouseUp"));
        // Consecutive MouseMove emissions are folded into one entry, and a move after any other
        // signal starts a new one.
        QObject::connect(&bar, &TQorTrackbar::OnMouseMove, [this] {
            if (log.isEmpty() || log.constLast() != QLatin1String("MouseMove"))
                log << QStringLiteral("MouseMove");
        });
    }

    // Segment 20..80, playhead at 50, log cleared.
    void setValues(qint64 start = 20, qint64 end = 80, qint64 position = 50)
    {
        bar.SetSegStartPos(start);
        bar.SetSegEndPos(end);
        bar.SetPosition(position);
        log.clear();
    }
    // This is the expected pixel on this bar's track (left 11, no offset, 157 usable pixels) under
    // the bar's current range.
    int pixelOf(qint64 value) const { return TrackbarValueToPixel(value, bar.Min(), bar.Max(), 11, 0, 157); }

    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(&bar, button, {}, at); }
    void move(QPoint at) { QTest::mouseMove(&bar, at); }
    // With no button held QTest would move the display's pointer, and on an X server that move comes
    // back whenever the server sends it. The window's input takes the move at once instead, the way
    // the platform hands a move over.
    void hover(QPoint at) { QTest::mouseMove(bar.windowHandle(), at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(&bar, button, {}, at); }

    TQorTrackbar bar;
    QStringList log;
};

TEST_F(TrackbarTest, PositionLandsInsideTheSegmentAndTheRange)
{
    setValues();
    const struct
    {
        qint64 asked, position;
    } cases[] = {{50, 50}, {10, 20}, {90, 80}, {-5, 20}, {500, 80}, {20, 20}, {80, 80}};
    // Each SetPosition clamps into the segment 20..80 and emits TickChange once, even when the
    // asked value already is the position, as the first case shows.
    for (const auto &c : cases) {
        log.clear();
        bar.SetPosition(c.asked);
        EXPECT_EQ(bar.Position(), c.position) << c.asked;
        EXPECT_EQ(bar.TickX(), pixelOf(c.position)) << c.asked;
        EXPECT_EQ(log, QStringList{QStringLiteral("TickChange")}) << c.asked;
    }
    // With the segment hidden its bounds read as the whole range 0..100, and the playhead is
    // clamped to the range alone.
    bar.SetShowSegment(false);
    EXPECT_EQ(bar.SegStartPos(), 0);
    EXPECT_EQ(bar.SegEndPos(), 100);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetPosition(105);
    EXPECT_EQ(bar.Position(), 100);
}

TEST_F(TrackbarTest, SegmentSettersKeepTheirOrderAndPushThePlayhead)
{
    setValues();
    bar.SetSegStartPos(90); // beyond the end: stops there, pushing the playhead along
    EXPECT_EQ(bar.SegStartPos(), 80);
    EXPECT_EQ(bar.Position(), 80);
    EXPECT_EQ(log, QStringList{QStringLiteral("TickChange")});
    setValues();
    bar.SetSegEndPos(10);
    EXPECT_EQ(bar.SegEndPos(), 20);
    EXPECT_EQ(bar.Position(), 20);
    setValues();
    // Clamping the segment to the range leaves the playhead at 50, so no signal is emitted, and
    // the handles end at the track's two ends.
    bar.SetSegStartPos(-10);
    EXPECT_EQ(bar.SegStartPos(), 0);
    bar.SetSegEndPos(1000);
    EXPECT_EQ(bar.SegEndPos(), 100);
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(bar.SegStartX(), 11);
    EXPECT_EQ(bar.SegEndX(), 168);
}

TEST_F(TrackbarTest, ClickOnTheTrackMovesTheTickOnRelease)
{
    setValues();
    // Row 21 lies inside the track's rows 18 to 24, so the press targets the track rather than the
    // tick or a handle.
    const QPoint at(pixelOf(70), 21);
    press(at);
    EXPECT_EQ(bar.DragTarget(), TQorTrackbar::Target::Track);
    EXPECT_EQ(bar.Position(), 50); // pressing alone moves nothing
    release(at);
    EXPECT_EQ(bar.Position(), 70);
    EXPECT_EQ(log, QStringList({"MouseDown", "MouseUp", "TickChange"}));
    // A click beyond the segment stops at its end.
    log.clear();
    press(QPoint(pixelOf(95), 21));
    release(QPoint(pixelOf(95), 21));
    EXPECT_EQ(bar.Position(), 80);
}

TEST_F(TrackbarTest, PressingAndMovingOnTheTrackOnlyReportsAChange)
{
    setValues();
    press(QPoint(pixelOf(70), 21));
    // A move while pressed on the track reports Change but leaves Position at 50.
    move(QPoint(pixelOf(72), 22));
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(log, QStringList({"MouseDown", "MouseMove", "Change"}));
}

TEST_F(TrackbarTest, DraggingTheTick)
{
    setValues();
    const int x = bar.TickX();
    press(QPoint(x + 3, 25)); // the tick is centred on the pointer before any move
    EXPECT_EQ(bar.TickX(), x + 3);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(bar.TickPictureState(), TQorTrackbar::TickState::Down);
    // Each move with the tick held sets Position from the pointer, clamped into the segment, and
    // emits TickChange before Change.
    move(QPoint(pixelOf(60), 25));
    EXPECT_EQ(bar.Position(), 60);
    move(QPoint(160, 25)); // beyond the segment's end
    EXPECT_EQ(bar.Position(), 80);
    EXPECT_EQ(bar.TickX(), pixelOf(80));
    release(QPoint(160, 25));
    EXPECT_EQ(bar.TickPictureState(), TQorTrackbar::TickState::Up);
    EXPECT_EQ(log, QStringList({"MouseDown", "TickMouseDown", "MouseMove", "TickChange", "Change", "MouseMove",
                                "TickChange", "Change", "MouseUp", "TickMouseUp"}));
}

TEST_F(TrackbarTest, DraggingTheStartHandlePushesThePlayheadSilently)
{
    setValues();
    // The start handle lies left of SegStartX, as the layout's handle at x 0..10 lies left of a
    // start at 11.
    const QPoint handle(bar.SegStartX() - 3, 30);
    press(handle);
    EXPECT_EQ(bar.DragTarget(), TQorTrackbar::Target::SegStart);
    // The start passing the playhead pushes it to 60, yet the log shows only StartChange for each
    // move, with no TickChange.
    move(QPoint(pixelOf(60), 30));
    EXPECT_EQ(bar.SegStartPos(), 60);
    EXPECT_EQ(bar.Position(), 60);
    move(QPoint(175, 30)); // cannot pass the end handle
    EXPECT_EQ(bar.SegStartPos(), 80);
    move(QPoint(0, 30)); // nor leave the track
    EXPECT_EQ(bar.SegStartPos(), 0);
    EXPECT_EQ(bar.SegStartX(), 11);
    release(QPoint(0, 30));
    EXPECT_EQ(log, QStringList({"MouseDown", "SegStartMouseDown", "MouseMove", "StartChange", "MouseMove",
                                "StartChange", "MouseMove", "StartChange", "MouseUp", "SegStartMouseUp"}));
    EXPECT_EQ(bar.Position(), 80); // pushed along, never pulled back
}

TEST_F(TrackbarTest, DraggingTheEndHandle)
{
    setValues();
    press(QPoint(bar.SegEndX() + 3, 30));
    EXPECT_EQ(bar.DragTarget(), TQorTrackbar::Target::SegEnd);
    move(QPoint(pixelOf(40), 30));
    EXPECT_EQ(bar.SegEndPos(), 40);
    EXPECT_EQ(bar.Position(), 40);
    // x 2 is left of the track, and the end stops at the start, 20, not at the range's minimum.
    move(QPoint(2, 30));
    EXPECT_EQ(bar.SegEndPos(), 20);
    move(QPoint(178, 30));
    EXPECT_EQ(bar.SegEndPos(), 100);
    EXPECT_EQ(bar.SegEndX(), 168);
    release(QPoint(178, 30));
    EXPECT_EQ(log, QStringList({"MouseDown", "SegendMouseDown", "MouseMove", "EndChange", "MouseMove", "EndChange",
                                "MouseMove", "EndChange", "MouseUp", "SegEndMouseUp"}));
}

TEST_F(TrackbarTest, OtherButtonsAndTheLockedTickTargetNothing)
{
    setValues();
    const QPoint tick(bar.TickX(), 25);
    // Only the left button picks a drag target, and a right press on the tick still emits
    // MouseDown and MouseUp.
    press(tick, Qt::RightButton);
    EXPECT_EQ(bar.DragTarget(), TQorTrackbar::Target::None);
    release(tick, Qt::RightButton);
    EXPECT_EQ(log, QStringList({"MouseDown", "MouseUp"}));
    bar.CanDragTick = false;
    log.clear();
    press(QPoint(bar.TickX(), 30)); // below the track, on the tick's stem
    EXPECT_EQ(bar.DragTarget(), TQorTrackbar::Target::None);
    release(QPoint(bar.TickX(), 30));
    // Above the track nothing is a target: a drag from there moves nothing.
    log.clear();
    press(QPoint(120, 12));
    move(QPoint(60, 12));
    release(QPoint(60, 12));
    // No Change appears here, unlike after a press on the track, because nothing is targeted.
    EXPECT_EQ(log, QStringList({"MouseDown", "MouseMove", "MouseUp"}));
    EXPECT_EQ(bar.Position(), 50);
}

TEST_F(TrackbarTest, HoverMarksTheTickAndTheHandles)
{
    setValues();
    // Each hover only sets hot marks, and the four moves fold into one MouseMove because no other
    // signal comes between them.
    hover(QPoint(bar.TickX(), 30));
    EXPECT_EQ(bar.TickPictureState(), TQorTrackbar::TickState::Hot);
    hover(QPoint(bar.SegStartX() - 2, 30));
    EXPECT_TRUE(bar.StartHot());
    EXPECT_FALSE(bar.EndHot());
    hover(QPoint(bar.SegEndX() + 2, 30));
    EXPECT_TRUE(bar.EndHot());
    EXPECT_FALSE(bar.StartHot());
    hover(QPoint(120, 2));
    EXPECT_FALSE(bar.EndHot());
    EXPECT_EQ(bar.TickPictureState(), TQorTrackbar::TickState::Up);
    EXPECT_EQ(log, QStringList({"MouseMove"}));
}

TEST_F(TrackbarTest, ResizeKeepsTheMarkersAtTheirValues)
{
    setValues();
    // 257 = 279 - 2*11: the track grows with the width, the stored values stay, and the markers
    // are placed anew from them.
    bar.resize(279, 40);
    const auto at = [](qint64 v) { return TrackbarValueToPixel(v, 0, 100, 11, 0, 257); };
    EXPECT_EQ(bar.SegStartX(), at(20));
    EXPECT_EQ(bar.SegEndX(), at(80));
    EXPECT_EQ(bar.TickX(), at(50));
    EXPECT_EQ(bar.Position(), 50);
}

TEST_F(TrackbarTest, EqualMinAndMaxNeitherDividesByZeroNorLosesTheHandles)
{
    // With min and max both 0 the playhead and start map to the track's left edge, but the end
    // handle stays at the right end, 168, so the two handles remain apart.
    bar.SetMax(0);
    setValues(0, 0, 0);
    EXPECT_EQ(bar.TickX(), 11);
    EXPECT_EQ(bar.SegStartX(), 11);
    EXPECT_EQ(bar.SegEndX(), 168);
    // After the resize the end handle follows the track's end at 200 - 11 = 189, and neither the
    // drag nor the click moves any value off 0.
    bar.resize(200, 40);
    press(QPoint(bar.SegEndX() + 3, 30));
    move(QPoint(60, 30));
    release(QPoint(60, 30));
    press(QPoint(100, 21));
    release(QPoint(100, 21));
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.SegStartPos(), 0);
    EXPECT_EQ(bar.SegEndPos(), 0);
    EXPECT_EQ(bar.SegEndX(), 189);
    bar.grab(); // paints without failing
}

TEST_F(TrackbarTest, ArrowKeysDoNothing)
{
    setValues();
    bar.setFocus();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(&bar, key);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(TrackbarTest, ColourKeyedPicturesLeaveTheirBackgroundOut)
{
    // With UseBGImage off the control shows the white set here wherever the key removes the tick
    // picture's black.
    bar.UseBGImage = false;
    bar.SetBGColor(Qt::white);
    setValues();
    const QImage shot = bar.grab().toImage();
    // The tick's picture has a black background, which the key leaves out: the corner of its
    // rectangle shows the control's white.
    const QRect tick = bar.CurrentGeometry().tick;
    EXPECT_EQ(shot.pixelColor(tick.right(), tick.bottom()), QColor(Qt::white));
    // Its head is drawn.
    EXPECT_NE(shot.pixelColor(tick.center().x(), tick.top() + 2), QColor(Qt::white));
    // With the background picture on and none given, nothing is painted over the window.
    TQorTrackbar bare;
    bare.UseBGImage = true;
    EXPECT_NO_THROW(bare.grab());
}

} // namespace
