// The time-line control of the music dialog: a track, a playhead tick and a kept segment between a
// start and an end handle, each handle with a cut marker. Values are signed 64-bit in the caller's
// unit; the user drags the tick and the handles or clicks the track.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>

// The pictures of the control, in the order of their properties.
enum class TrackbarPicture {
    TickUp,
    TickDown,
    TickHot,
    TickDisable,
    Track,
    SegmentStart,
    SegmentEnd,
    BGImage,
    StartCut,
    EndCut
};
constexpr int TrackbarPictureCount = 10;

// Colours of the drawn pictures; the background of each picture is its colour key.
struct TrackbarPalette
{
    QColor tick{0x4a, 0x5a, 0x70};
    QColor tickDown{0x2b, 0x3a, 0x50};
    QColor tickHot{0x6d, 0x86, 0xa8};
    QColor track{0xc9, 0xd1, 0xdc};
    QColor trackEdge{0x8c, 0x99, 0xab};
    QColor handle{0x2b, 0x57, 0x9a};
    QColor cut{0xc4, 0x2b, 0x1c};
};

// A picture of our own for which, drawn in the palette's colours: the background is black for the
// tick and the handles and RGB 231, 231, 231 for the cut markers (the default colour keys); the
// track and the background picture have none. Sizes: tick 10 x 17 (disabled 11 x 18), track
// 120 x 7, handles 11 x 19, cut markers 11 x 9, background 179 x 40.
QImage DrawTrackbarPicture(TrackbarPicture which, const TrackbarPalette &palette = {});

// Where everything stands for a control of a given width, from the sizes of its pictures.
struct TrackbarSizes
{
    QSize tick, track, segmentStart, segmentEnd, startCut, endCut;
};
struct TrackbarLayout
{
    int trackOffsetX = 0; // the segment-start picture's width
    QRect track;
    QRect segmentStart; // at the track's left end
    QRect segmentEnd;   // at the track's right end
    QRect startCut;
    QRect endCut;
};
TrackbarLayout LayoutTrackbar(int width, int marginOffsetX, int segOffsetY, int trackOffsetY,
                              const TrackbarSizes &sizes);

// The mapping between values and pixels over the usable track (trackLeft + leftOffset, usable
// pixels wide), rounding to nearest with halves to even. With max == min every value stands at the
// track's start and every pixel means min; pixels are mapped to values inside min .. max.
int TrackbarValueToPixel(qint64 value, qint64 min, qint64 max, int trackLeft, int leftOffset, int usable);
qint64 TrackbarPixelToValue(int x, qint64 min, qint64 max, int trackLeft, int leftOffset, int usable);

class TQorTrackbar : public QWidget
{
    Q_OBJECT
public:
    explicit TQorTrackbar(QWidget *parent = nullptr);
    ~TQorTrackbar() override;

    enum class Target { None, Tick, SegStart, SegEnd, Track };
    enum class TickState { Up, Down, Hot };

    // Rectangles of the current state: the layout's, with the handles and the tick at their x.
    struct Geometry
    {
        TrackbarLayout layout;
        QRect tick;
        QRect segmentStart;
        QRect segmentEnd;
        QRect startCut;
        QRect endCut;
    };
    Geometry CurrentGeometry() const;

    QColor BGColor() const { return m_bgColor; }
    void SetBGColor(const QColor &color) { m_bgColor = color; }
    bool ShowSegment() const { return m_showSegment; }
    void SetShowSegment(bool show);
    bool ShowCut() const { return m_showCut; }
    void SetShowCut(bool show);
    qint64 Max() const { return m_max; }
    void SetMax(qint64 value) { m_max = value; }
    qint64 Min() const { return m_min; }
    void SetMin(qint64 value);
    qint64 Position() const { return m_position; }
    void SetPosition(qint64 value);
    qint64 Step() const { return m_step; }
    void SetStep(qint64 value) { m_step = value; }
    qint64 SegStartPos() const { return m_segStart; }
    void SetSegStartPos(qint64 value);
    qint64 SegEndPos() const { return m_segEnd; }
    void SetSegEndPos(qint64 value);

    int TickOffsetY = 20;
    int TrackOffsetX = 0; // replaced by the segment-start picture's width at every layout
    int TrackLeftOffset = 0;
    int TrackRightOffset = 0;
    bool UseBGImage = false;
    bool CanDragTick = true;
    bool ShowTickColor = true;
    int TrackOffsetY() const { return m_trackOffsetY; }
    void SetTrackOffsetY(int value);
    int SegOffsetY() const { return m_segOffsetY; }
    void SetSegOffsetY(int value);
    int MarginOffsetX() const { return m_marginOffsetX; }
    void SetMarginOffsetX(int value);
    bool ShowTick() const { return m_showTick; }
    void SetShowTick(bool show);

    // ARGB fills of the cut-away parts and of the played part.
    QRgb LeftBrushColor = 0x653DF72D;
    QRgb RightBrushColor = 0x65F5BCDA;
    QRgb TickBrushColor = 0x653DF72D;

    // Colour keys: pixels of exactly this colour are not drawn.
    QColor StartCutTransparency() const { return m_keys[0]; }
    QColor EndCutTransparency() const { return m_keys[1]; }
    QColor SegStartTransparency() const { return m_keys[2]; }
    QColor SegEndTransparency() const { return m_keys[3]; }
    QColor TickTransparency() const { return m_keys[4]; }
    void SetStartCutTransparency(const QColor &color) { setKey(0, color); }
    void SetEndCutTransparency(const QColor &color) { setKey(1, color); }
    void SetSegStartTransparency(const QColor &color) { setKey(2, color); }
    void SetSegEndTransparency(const QColor &color) { setKey(3, color); }
    void SetTickTransparency(const QColor &color) { setKey(4, color); }

    // A null image is not drawn; its size keeps its last value for the layout.
    void SetPicture(TrackbarPicture which, const QImage &image);
    const QImage &Picture(TrackbarPicture which) const { return m_pictures[size_t(which)]; }

    // Interaction state, for tests and the dialog.
    Target DragTarget() const { return m_target; }
    TickState TickPictureState() const { return m_tickState; }
    bool StartHot() const { return m_startHot; }
    bool EndHot() const { return m_endHot; }
    int TickX() const { return m_tickX; }
    int SegStartX() const { return m_startX; }
    int SegEndX() const { return m_endX; }

signals:
    void OnChange(TQorTrackbar *sender);
    void OnStartChange(TQorTrackbar *sender);
    void OnEndChange(TQorTrackbar *sender);
    void OnTickChange(TQorTrackbar *sender);
    void OnTickMouseDown(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnTickMouseUp(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnSegStartMouseDown(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnSegStartMouseUp(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnSegendMouseDown(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnSegEndMouseUp(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The pointer events as the platform raises them, before the control's own handling.
    void OnMouseDown(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(TQorTrackbar *sender, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(TQorTrackbar *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    // Each own event is raised through one of these, so that a subclass may take it over.
    virtual void DoChange();
    virtual void DoStartChange();
    virtual void DoEndChange();
    virtual void DoTickChange();
    virtual void DoTickMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void DoTickMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void DoSegStartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void DoSegStartMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void DoSegEndMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void DoSegEndMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void Layout();
    int ValueToPixel(qint64 value) const;
    qint64 PixelToValue(int x) const;
    void DragTickTo(int x);
    void DragStartTo(int x);
    void DragEndTo(int x);
    void PlaceMarkers();
    void setKey(int index, const QColor &color);
    void refreshDrawn(TrackbarPicture which);
    const QImage &drawn(TrackbarPicture which) const { return m_drawn[size_t(which)]; }

    QColor m_bgColor = Qt::white;
    bool m_showSegment = true;
    bool m_showCut = true;
    bool m_showTick = true;
    qint64 m_max = 100;
    qint64 m_min = 0;
    qint64 m_position = 0;
    qint64 m_step = 0;
    qint64 m_segStart = 0;
    qint64 m_segEnd = 100;
    int m_trackOffsetY = 20;
    int m_segOffsetY = 20;
    int m_marginOffsetX = 0;
    std::array<QColor, 5> m_keys;
    std::array<QImage, TrackbarPictureCount> m_pictures;
    std::array<QImage, TrackbarPictureCount> m_drawn; // with the colour key applied
    TrackbarSizes m_sizes;
    TrackbarLayout m_layout;
    int m_tickX = 0;
    int m_startX = 0;
    int m_endX = 0;
    bool m_buttonDown = false;
    Target m_target = Target::None;
    TickState m_tickState = TickState::Up;
    bool m_startHot = false;
    bool m_endHot = false;
};
