/*
 * Implements a media-style trackbar: a track, a playhead tick and an optional segment between two
 * handles, with cut flags and shaded outer parts. Each picture is kept twice, as its source and as
 * a keyed copy in which the key colour turned transparent. Layout derives fixed rectangles from
 * the pictures' sizes. The markers' columns (m_tickX, m_startX, m_endX) follow their values
 * through ValueToPixel, while drags go the other way through PixelToValue. A press picks one
 * target, moves drag it, and release finishes it; the Do* methods emit the signals.
 */
#include "app/controls/trackbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Key colour of both cut flags, slots 0 and 1 of m_keys; the handles and ticks are keyed on black.
const QColor CutKey(231, 231, 231);
// Opaque ARGB colour of the one-pixel lines drawn at the segment's edges while cuts are shown.
const QRgb LinePen = 0xFF930000;

int rightOf(const QRect &r)
{
    // The first column past r, unlike QRect::right, which returns the last column inside it.
    return r.x() + r.width();
}

// A rectangle from its left, top, right and bottom edges (right and bottom outside it).
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

QImage keyedCopy(const QImage &source, const QColor &key)
{
    if (source.isNull())
        return {};
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Each pixel whose RGB equals the key's becomes fully transparent (0). Alpha is ignored in the
    // comparison, and every other pixel keeps the alpha of the ARGB32 conversion.
    const QRgb rgb = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == rgb)
                line[x] = 0;
    }
    return image;
}

QImage canvas(int width, int height, const QColor &key, const std::function<void(QPainter &)> &draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The ground is filled with the key colour so that keyedCopy later clears exactly the undrawn
    // pixels; draw is always called.
    image.fill(key);
    QPainter p(&image);
    draw(p);
    return image;
}

// The playhead: a pointer on a thin stem. Drawn without smoothing so that no blended pixel borders
// the key colour.
QImage tickPicture(int width, int height, const QColor &fill)
{
    return canvas(width, height, Qt::black, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // For width 10, mid is 5. The head spans columns 0..9 and narrows to columns 4..5 at row
        // 10. The two-wide stem covers those same columns from row 9 down to the bottom, rows
        // 9..16 at height 17.
        const int mid = width / 2;
        QPolygon head;
        head << QPoint(0, 0) << QPoint(width - 1, 0) << QPoint(width - 1, 5) << QPoint(mid, 10) << QPoint(mid - 1, 10)
             << QPoint(0, 5);
        p.drawPolygon(head);
        p.fillRect(mid - 1, 9, 2, height - 9, fill);
    });
}

// A handle: a bracket standing on the track, open towards the kept segment.
QImage handlePicture(bool start, const QColor &fill)
{
    return canvas(11, 19, Qt::black, [&](QPainter &p) {
        // The two handles mirror each other. The upright covers columns 8..10 for the start and
        // 0..2 for the end. The foot fills rows 16..18 over eight columns on the upright's side,
        // and the triangle points away from the upright.
        const int bar = start ? 8 : 0;
        p.fillRect(bar, 0, 3, 19, fill);
        p.fillRect(start ? 3 : 0, 16, 8, 3, fill);
        QPolygon flag;
        if (start)
            flag << QPoint(8, 3) << QPoint(2, 7) << QPoint(8, 11);
        else
            flag << QPoint(2, 3) << QPoint(8, 7) << QPoint(2, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(flag);
    });
}

// A cut marker: a small flag pointing out of the segment.
QImage cutPicture(bool start, const QColor &fill)
{
    return canvas(11, 9, CutKey, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        QPolygon flag;
        // The start flag's tip points left to column 2 from a base at column 10; the end flag
        // points right to column 8 from a base at column 0.
        if (start)
            flag << QPoint(10, 0) << QPoint(10, 8) << QPoint(2, 4);
        else
            flag << QPoint(0, 0) << QPoint(0, 8) << QPoint(8, 4);
        p.drawPolygon(flag);
    });
}

} // namespace

QImage DrawTrackbarPicture(TrackbarPicture which, const TrackbarPalette &palette)
{
    switch (which) {
    case TrackbarPicture::TickUp:
        return tickPicture(10, 17, palette.tick);
    case TrackbarPicture::TickDown:
        return tickPicture(10, 17, palette.tickDown);
    case TrackbarPicture::TickHot:
        return tickPicture(10, 17, palette.tickHot);
    case TrackbarPicture::TickDisable:
        // The disabled tick has a fixed grey and is one pixel larger each way than the other
        // ticks.
        return tickPicture(11, 18, QColor(0xa0, 0xa0, 0xa0));
    case TrackbarPicture::Track:
        return canvas(120, 7, palette.track, [&](QPainter &p) {
            // A one-pixel pen on drawRect(0, 0, 119, 6) covers columns 0..119 and rows 0..6, the
            // whole picture's border. The fills in paintEvent stay one row inside it.
            p.setPen(palette.trackEdge);
            p.drawRect(0, 0, 119, 6);
        });
    case TrackbarPicture::SegmentStart:
        return handlePicture(true, palette.handle);
    case TrackbarPicture::SegmentEnd:
        return handlePicture(false, palette.handle);
    case TrackbarPicture::BGImage:
        // A plain white ground. The constructor leaves this picture unset.
        return canvas(179, 40, Qt::white, [](QPainter &) {});
    case TrackbarPicture::StartCut:
        return cutPicture(true, palette.cut);
    case TrackbarPicture::EndCut:
        return cutPicture(false, palette.cut);
    }
    // Reached only for values outside the enumeration; a null image is returned.
    return {};
}

TrackbarLayout LayoutTrackbar(int width, int marginOffsetX, int segOffsetY, int trackOffsetY,
                              const TrackbarSizes &sizes)
{
    TrackbarLayout layout;
    // With 11-wide handles, margin 5 and width 400, the track starts at 16 and is 400 - 22 - 10 =
    // 368 wide, ending before column 384. The start handle covers 5..15 and the end handle
    // 384..394.
    layout.trackOffsetX = sizes.segmentStart.width();
    const int trackWidth = width - 2 * layout.trackOffsetX - 2 * marginOffsetX;
    layout.segmentStart = QRect(marginOffsetX, segOffsetY, sizes.segmentStart.width(), sizes.segmentStart.height());
    const int left = marginOffsetX + sizes.segmentStart.width();
    layout.track = QRect(left, trackOffsetY, trackWidth, sizes.track.height());
    layout.segmentEnd = edges(width - sizes.segmentEnd.width() - marginOffsetX, segOffsetY, width - marginOffsetX,
                              segOffsetY + sizes.segmentEnd.height());
    // The start cut's right edge meets the track's left edge, and the end cut starts where the end
    // handle does. Both sit on the top row.
    layout.startCut = edges(left - sizes.startCut.width(), 0, left, sizes.startCut.height());
    layout.endCut = QRect(layout.segmentEnd.x(), 0, sizes.endCut.width(), sizes.endCut.height());
    return layout;
}

int TrackbarValueToPixel(qint64 value, qint64 min, qint64 max, int trackLeft, int leftOffset, int usable)
{
    // An empty range puts every value at the first usable column.
    if (max == min)
        return trackLeft + leftOffset;
    // long double keeps (value - min) * usable from overflowing 64 bits on long ranges. For
    // example, value 250 of 0..1000, usable 368, trackLeft 16 and leftOffset 5 give 92 + 21 = 113.
    const long double product = static_cast<long double>(value - min) * usable;
    return static_cast<int>(std::nearbyintl(product / static_cast<long double>(max - min) + trackLeft + leftOffset));
}

qint64 TrackbarPixelToValue(int x, qint64 min, qint64 max, int trackLeft, int leftOffset, int usable)
{
    if (max == min || usable == 0)
        return min;
    const long double value =
        static_cast<long double>(x - trackLeft - leftOffset) / usable * static_cast<long double>(max - min) + min;
    const qint64 rounded = static_cast<qint64>(std::nearbyintl(value));
    // Column 113 maps back to (113 - 21) / 368 * 1000 = 250. Columns outside the usable span are
    // clamped into the range, whichever of min and max is larger.
    return std::clamp(rounded, std::min(min, max), std::max(min, max));
}

TQorTrackbar::TQorTrackbar(QWidget *parent) : QWidget(parent)
{
    // The slots match refreshDrawn: 0 start cut, 1 end cut, 2 start handle, 3 end handle, 4 every
    // tick picture.
    m_keys = {CutKey, CutKey, Qt::black, Qt::black, Qt::black};
    // BGImage stays null here, so with UseBGImage on nothing is painted until a background is set.
    for (int i = 0; i < TrackbarPictureCount; ++i)
        if (TrackbarPicture(i) != TrackbarPicture::BGImage)
            SetPicture(TrackbarPicture(i), DrawTrackbarPicture(TrackbarPicture(i)));
    // Tracking delivers moves without a button, which the hover states in mouseMoveEvent need.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    resize(400, 40);
    Layout();
}

TQorTrackbar::~TQorTrackbar() = default;

void TQorTrackbar::SetPicture(TrackbarPicture which, const QImage &image)
{
    // Only the source and its keyed copy change. The sizes Layout reads are refreshed at the next
    // Layout, for example on resize.
    m_pictures[size_t(which)] = image;
    refreshDrawn(which);
}

void TQorTrackbar::refreshDrawn(TrackbarPicture which)
{
    const QImage &source = m_pictures[size_t(which)];
    QColor key;
    switch (which) {
    case TrackbarPicture::StartCut:
        key = m_keys[0];
        break;
    case TrackbarPicture::EndCut:
        key = m_keys[1];
        break;
    case TrackbarPicture::SegmentStart:
        key = m_keys[2];
        break;
    case TrackbarPicture::SegmentEnd:
        key = m_keys[3];
        break;
    case TrackbarPicture::TickUp:
    case TrackbarPicture::TickDown:
    case TrackbarPicture::TickHot:
    case TrackbarPicture::TickDisable:
        key = m_keys[4];
        break;
    case TrackbarPicture::Track:
    case TrackbarPicture::BGImage:
        // The track and the background have no key and are used as given.
        m_drawn[size_t(which)] = source;
        return;
    }
    m_drawn[size_t(which)] = keyedCopy(source, key);
}

void TQorTrackbar::setKey(int index, const QColor &color)
{
    // The colour is stored opaque, since keyedCopy compares RGB only. Every picture is refreshed,
    // not just those using this slot.
    m_keys[size_t(index)] = QColor(color.rgb());
    for (int i = 0; i < TrackbarPictureCount; ++i)
        refreshDrawn(TrackbarPicture(i));
}

void TQorTrackbar::Layout()
{
    const auto keep = [](QSize &size, const QImage &image) {
        // A null picture keeps the size recorded before, so clearing a picture does not collapse
        // the layout.
        if (!image.isNull())
            size = image.size();
    };
    keep(m_sizes.tick, Picture(TrackbarPicture::TickUp));
    keep(m_sizes.track, Picture(TrackbarPicture::Track));
    keep(m_sizes.segmentStart, Picture(TrackbarPicture::SegmentStart));
    keep(m_sizes.segmentEnd, Picture(TrackbarPicture::SegmentEnd));
    keep(m_sizes.startCut, Picture(TrackbarPicture::StartCut));
    keep(m_sizes.endCut, Picture(TrackbarPicture::EndCut));
    m_layout = LayoutTrackbar(width(), m_marginOffsetX, m_segOffsetY, m_trackOffsetY, m_sizes);
    TrackOffsetX = m_layout.trackOffsetX;
    // The markers stay at their values' places, so a new size never makes them jump.
    PlaceMarkers();
}

int TQorTrackbar::ValueToPixel(qint64 value) const
{
    // Columns are placed only between TrackLeftOffset and TrackRightOffset inside the track.
    const int usable = m_layout.track.width() - TrackLeftOffset - TrackRightOffset;
    return TrackbarValueToPixel(value, m_min, m_max, m_layout.track.x(), TrackLeftOffset, usable);
}

qint64 TQorTrackbar::PixelToValue(int x) const
{
    const int usable = m_layout.track.width() - TrackLeftOffset - TrackRightOffset;
    return TrackbarPixelToValue(x, m_min, m_max, m_layout.track.x(), TrackLeftOffset, usable);
}

void TQorTrackbar::PlaceMarkers()
{
    if (m_max == m_min) {
        // Nothing to choose between: the segment spans the whole track, the tick at its start.
        m_startX = m_layout.track.x();
        m_endX = rightOf(m_layout.track);
        m_tickX = m_layout.track.x() + TrackLeftOffset;
        return;
    }
    m_tickX = ValueToPixel(m_position);
    // A computed column of 0 is replaced by the first usable column, as SetPosition also does.
    if (m_tickX == 0)
        m_tickX = m_layout.track.x() + TrackLeftOffset;
    m_startX = ValueToPixel(m_segStart);
    m_endX = ValueToPixel(m_segEnd);
}

TQorTrackbar::Geometry TQorTrackbar::CurrentGeometry() const
{
    Geometry g;
    g.layout = m_layout;
    // The tick picture is centred on m_tickX: width 10 at column 113 spans 108..117.
    g.tick = QRect(m_tickX - m_sizes.tick.width() / 2, TickOffsetY, m_sizes.tick.width(), m_sizes.tick.height());
    const QSize start = m_sizes.segmentStart, end = m_sizes.segmentEnd;
    // At m_min the start handle is pinned to its layout place beside the track; otherwise its
    // right edge sits at m_startX. With the numbers above, that is 5..15 rather than 10..20.
    g.segmentStart = m_segStart == m_min
                         ? QRect(m_marginOffsetX, m_segOffsetY, start.width(), start.height())
                         : edges(m_startX - start.width(), m_segOffsetY, m_startX, m_segOffsetY + start.height());
    // At m_max the end handle starts just past the track instead of at m_endX.
    const int endLeft = m_segEnd == m_max ? rightOf(m_layout.track) : m_endX;
    g.segmentEnd = QRect(endLeft, m_segOffsetY, end.width(), end.height());
    // The cut flags follow the segment's columns, not the pinned handles.
    g.startCut = edges(m_startX - m_sizes.startCut.width(), 0, m_startX, m_sizes.startCut.height());
    g.endCut = QRect(m_endX, 0, m_sizes.endCut.width(), m_sizes.endCut.height());
    return g;
}

void TQorTrackbar::SetShowSegment(bool show)
{
    m_showSegment = show;
    // Showing and hiding both reset the segment to the full range.
    m_segStart = m_min;
    m_segEnd = m_max;
    PlaceMarkers();
    update();
}

void TQorTrackbar::SetShowCut(bool show)
{
    m_showCut = show;
    update();
}

void TQorTrackbar::SetShowTick(bool show)
{
    m_showTick = show;
    update();
}

void TQorTrackbar::SetMin(qint64 value)
{
    // Only the position is pulled up; marker columns are recomputed at the next PlaceMarkers, for
    // example through Layout.
    m_min = value;
    if (m_position < m_min)
        m_position = m_min;
}

void TQorTrackbar::SetTrackOffsetY(int value)
{
    m_trackOffsetY = value;
    // Only the track's rectangle moves; no layout or repaint is requested.
    m_layout.track.moveTop(value);
}

void TQorTrackbar::SetSegOffsetY(int value)
{
    m_segOffsetY = value;
    Layout();
}

void TQorTrackbar::SetMarginOffsetX(int value)
{
    m_marginOffsetX = value;
    Layout();
    update();
}

void TQorTrackbar::SetPosition(qint64 value)
{
    // std::max keeps the clamp's bounds ordered, so with max below min the position becomes min.
    qint64 position = std::clamp(value, m_min, std::max(m_min, m_max));
    if (m_showSegment) {
        // The requested value, not the clamped one, is compared with the segment. With segment
        // 200..800, 900 becomes 800 and 100 becomes 200.
        if (value < m_segStart)
            position = m_segStart;
        else if (value > m_segEnd)
            position = m_segEnd;
    }
    m_position = position;
    m_tickX = m_max == m_min ? 0 : ValueToPixel(m_position);
    if (m_tickX == 0)
        m_tickX = m_layout.track.x() + TrackLeftOffset;
    update();
    // The tick-change signal is sent on every call, even when the position did not change.
    DoTickChange();
}

void TQorTrackbar::SetSegStartPos(qint64 value)
{
    if (value < m_min)
        value = m_min;
    else if (value > m_segEnd)
        value = m_segEnd;
    // The new start is stored before SetPosition so that its segment clamp pulls the position to
    // that start.
    m_segStart = value;
    if (m_position < m_segStart)
        SetPosition(m_segStart);
    m_startX = m_max == m_min ? m_layout.track.x() : ValueToPixel(m_segStart);
    update();
}

void TQorTrackbar::SetSegEndPos(qint64 value)
{
    if (value >= m_max)
        value = m_max;
    else if (value < m_segStart)
        value = m_segStart;
    // Stored first for the same reason as in SetSegStartPos.
    m_segEnd = value;
    if (m_position > m_segEnd)
        SetPosition(m_segEnd);
    m_endX = m_max == m_min ? rightOf(m_layout.track) : ValueToPixel(m_segEnd);
    update();
}

void TQorTrackbar::DragTickTo(int x)
{
    const int left = m_layout.track.x() + TrackLeftOffset;
    const int right = rightOf(m_layout.track) - TrackRightOffset;
    if (x > right)
        x = right;
    else if (x < left)
        x = left;
    // The segment's columns are applied after the track's bounds, so the tick never leaves the
    // segment.
    if (x > m_endX)
        x = m_endX;
    else if (x < m_startX)
        x = m_startX;
    m_tickX = x;
    m_position = PixelToValue(x);
}

void TQorTrackbar::DragStartTo(int x)
{
    // The start never passes the end, and a start dragged over the tick pushes the tick and
    // position along. The column is then kept at or right of the track's first column, where
    // PixelToValue clamps the value to m_min.
    m_startX = std::min(x, m_endX);
    if (m_startX > m_tickX) {
        m_tickX = m_startX;
        m_position = PixelToValue(m_tickX);
    }
    if (m_startX < m_layout.track.x())
        m_startX = m_layout.track.x();
    m_segStart = PixelToValue(m_startX);
}

void TQorTrackbar::DragEndTo(int x)
{
    // Mirrors DragStartTo. The end may reach the column past the track, where PixelToValue clamps
    // the value to m_max.
    m_endX = std::max(x, m_startX);
    if (m_endX < m_tickX) {
        m_tickX = m_endX;
        m_position = PixelToValue(m_tickX);
    }
    if (m_endX > rightOf(m_layout.track))
        m_endX = rightOf(m_layout.track);
    m_segEnd = PixelToValue(m_endX);
}

void TQorTrackbar::DoChange()
{
    // Each Do* method only emits its signal with this control as sender.
    emit OnChange(this);
}
void TQorTrackbar::DoStartChange()
{
    emit OnStartChange(this);
}
void TQorTrackbar::DoEndChange()
{
    emit OnEndChange(this);
}
void TQorTrackbar::DoTickChange()
{
    emit OnTickChange(this);
}
void TQorTrackbar::DoTickMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnTickMouseDown(this, button, shift, x, y);
}
void TQorTrackbar::DoTickMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnTickMouseUp(this, button, shift, x, y);
}
void TQorTrackbar::DoSegStartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnSegStartMouseDown(this, button, shift, x, y);
}
void TQorTrackbar::DoSegStartMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnSegStartMouseUp(this, button, shift, x, y);
}
void TQorTrackbar::DoSegEndMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnSegendMouseDown(this, button, shift, x, y);
}
void TQorTrackbar::DoSegEndMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    emit OnSegEndMouseUp(this, button, shift, x, y);
}

void TQorTrackbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Layout recomputes the columns from the stored values, so markers keep their values across a
    // resize.
    Layout();
    update();
}

void TQorTrackbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (UseBGImage) {
        // With UseBGImage set but no background picture, the whole paint is skipped, track and
        // markers included.
        if (drawn(TrackbarPicture::BGImage).isNull())
            return;
        p.drawImage(rect(), drawn(TrackbarPicture::BGImage));
    } else {
        p.fillRect(rect(), m_bgColor);
    }
    const Geometry g = CurrentGeometry();
    const QRect &track = m_layout.track;
    if (!drawn(TrackbarPicture::Track).isNull())
        p.drawImage(track, drawn(TrackbarPicture::Track));
    const auto fill = [&](int left, int width, QRgb argb) {
        // Fills stay one row inside the track's border, and a non-positive width draws nothing.
        if (width > 0)
            p.fillRect(QRect(left, track.y() + 1, width, track.height() - 2), QColor::fromRgba(argb));
    };
    const auto picture = [&](TrackbarPicture which, const QRect &at) {
        if (!drawn(which).isNull())
            p.drawImage(at.topLeft(), drawn(which));
    };
    if (m_showTick) {
        const TrackbarPicture tick = m_tickState == TickState::Down  ? TrackbarPicture::TickDown
                                     : m_tickState == TickState::Hot ? TrackbarPicture::TickHot
                                                                     : TrackbarPicture::TickUp;
        picture(tick, g.tick);
        if (ShowTickColor)
            fill(track.x() + 1, g.tick.x() - track.x() - 1, TickBrushColor);
    }
    if (m_showSegment) {
        const QPen line(QColor::fromRgba(LinePen), 1);
        p.setOpacity(0.8);
        picture(TrackbarPicture::SegmentStart, g.segmentStart);
        p.setOpacity(1);
        if (m_showCut) {
            p.setOpacity(0.8);
            picture(TrackbarPicture::StartCut, g.startCut);
            p.setOpacity(1);
            p.setPen(line);
            // The line is at the last column before the segment starts.
            p.drawLine(m_startX - 1, 3, m_startX - 1, 14);
            // Shades up to the start handle's left edge. With the track at 16, m_startX 108 and an
            // 11-wide handle, that is columns 17..96.
            fill(track.x() + 1, m_startX - m_sizes.segmentStart.width() - track.x() - 1, LeftBrushColor);
        }
        p.setOpacity(0.8);
        picture(TrackbarPicture::SegmentEnd, g.segmentEnd);
        p.setOpacity(1);
        if (m_showCut) {
            p.setOpacity(0.8);
            picture(TrackbarPicture::EndCut, g.endCut);
            p.setOpacity(1);
            p.setPen(line);
            p.drawLine(m_endX, 3, m_endX, 14);
            // Shades from past the end handle to the column before the track's right border.
            fill(m_endX + m_sizes.segmentEnd.width(), rightOf(track) - m_endX - m_sizes.segmentEnd.width() - 1,
                 RightBrushColor);
        }
    }
}

void TQorTrackbar::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Sent for any button, before a target is chosen.
    emit OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
    m_buttonDown = true;
    setFocus(Qt::MouseFocusReason);
    m_target = Target::None;
    const Geometry g = CurrentGeometry();
    if (event->button() == Qt::LeftButton) {
        // The targets are tried in this order: start handle, end handle, tick, then bare track.
        // Only the left button picks one.
        if (g.segmentStart.contains(at) && m_showSegment) {
            m_target = Target::SegStart;
            DoSegStartMouseDown(event->button(), event->modifiers(), at.x(), at.y());
        } else if (g.segmentEnd.contains(at) && m_showSegment) {
            m_target = Target::SegEnd;
            DoSegEndMouseDown(event->button(), event->modifiers(), at.x(), at.y());
        } else if (g.tick.contains(at) && CanDragTick) {
            m_target = Target::Tick;
            m_tickState = TickState::Down;
            // The tick's column follows the press at once. m_position is recomputed only by
            // DragTickTo on a later move.
            m_tickX = at.x();
            DoTickMouseDown(event->button(), event->modifiers(), at.x(), at.y());
        } else if (m_layout.track.contains(at)) {
            // A track press moves the tick only on release, to the release column.
            m_target = Target::Track;
        }
    }
    update();
}

void TQorTrackbar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit OnMouseMove(this, event->modifiers(), at.x(), at.y());
    if (m_buttonDown) {
        switch (m_target) {
        case Target::Tick:
            DragTickTo(at.x());
            DoTickChange();
            DoChange();
            break;
        case Target::SegStart:
            DragStartTo(at.x());
            // With an empty range, PlaceMarkers returns both segment columns to the full track.
            if (m_max == m_min)
                PlaceMarkers();
            DoStartChange();
            break;
        case Target::SegEnd:
            DragEndTo(at.x());
            if (m_max == m_min)
                PlaceMarkers();
            DoEndChange();
            break;
        case Target::Track:
            // Dragging on the bare track only reports a change; nothing moves until release.
            DoChange();
            break;
        case Target::None:
            break;
        }
    } else {
        const Geometry g = CurrentGeometry();
        // Without a button, only hover states change. The tick's state is updated only while no
        // handle is hovered.
        m_startHot = m_endHot = false;
        if (g.segmentStart.contains(at)) {
            m_startHot = true;
        } else if (g.segmentEnd.contains(at)) {
            m_endHot = true;
        } else {
            m_tickState = g.tick.contains(at) ? TickState::Hot : TickState::Up;
        }
    }
    update();
}

void TQorTrackbar::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    // m_target stays set until the next press; clearing m_buttonDown is what stops the dragging.
    m_buttonDown = false;
    switch (m_target) {
    case Target::Tick:
        m_tickState = TickState::Up;
        DoTickMouseUp(event->button(), event->modifiers(), at.x(), at.y());
        break;
    case Target::SegStart:
        DoSegStartMouseUp(event->button(), event->modifiers(), at.x(), at.y());
        break;
    case Target::SegEnd:
        DoSegEndMouseUp(event->button(), event->modifiers(), at.x(), at.y());
        break;
    case Target::Track:
        // DragTickTo clamps the release column into the usable track and the segment before the
        // value is taken.
        DragTickTo(at.x());
        update();
        DoTickChange();
        break;
    case Target::None:
        break;
    }
    update();
}

namespace {
bool isArrowKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}
} // namespace

void TQorTrackbar::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys neither change the control nor move the focus.
    if (isArrowKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQorTrackbar::keyReleaseEvent(QKeyEvent *event)
{
    // Releases are swallowed like presses, so the parent sees neither half of an arrow key.
    if (isArrowKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
