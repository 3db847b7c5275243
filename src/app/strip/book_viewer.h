// The page strip: one row of page thumbnails with a scroll bar under it. The user marks pages
// (click, Ctrl-click, Shift-click, rubber band, Ctrl+A), moves the current page with Left and
// Right and drags the marked pages to a new place. The strip knows nothing of the book: every
// change of order or content is reported through its events, for the owner to apply to the book.
#pragma once

#include "app/strip/strip_layout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QKeyEvent;
class TCustomBookViewer;
class TPageItems;

// One page of the strip: its fitted thumbnail, its mark and the owner's value for it.
class TPageItem
{
public:
    explicit TPageItem(TPageItems *collection) : m_collection(collection) {}
    TPageItem(const TPageItem &) = delete;
    TPageItem &operator=(const TPageItem &) = delete;

    // The page index: the item's position in the strip, from 0.
    int Index() const { return m_index; }

    // The page is marked. Setting it keeps the strip's SelCount; it does not repaint.
    bool Selected() const { return m_selected; }
    void SetSelected(bool selected);

    // The thumbnail fitted when the page was added. A null picture is ignored.
    const QPixmap &Thumbnail() const { return m_thumbnail; }
    void SetThumbnail(const QPixmap &thumbnail);

    // Copies the texts, the spare values, the thumbnail (shared: pictures are shared by value) and
    // the mark; Data is not copied.
    void Assign(const TPageItem &source);

    QString FileName; // the image file the thumbnail was made from
    QString Text;     // left empty by AddPage; kept for the owner
    quintptr Tag = 0; // spare values, copied by Assign and otherwise the owner's
    qint32 Values[3] = {0, 0, 0};
    // The owner's value for the page. A value, not a pointer: nothing has to be freed when the
    // item goes, so the strip can go without calling back into its owner.
    QVariant Data;

private:
    friend class TPageItems;
    TPageItems *m_collection;
    int m_index = 0;
    bool m_selected = false;
    QPixmap m_thumbnail;
};

// The strip's pages, owned. Deleting an item frees it.
class TPageItems
{
public:
    explicit TPageItems(TCustomBookViewer *owner) : m_owner(owner) {}

    TCustomBookViewer *Owner() const { return m_owner; }
    int Count() const { return int(m_items.size()); }
    TPageItem *Items(int index) const { return m_items.at(std::size_t(index)).get(); }
    TPageItem *operator[](int index) const { return Items(index); }
    // The number of marked items.
    int SelCount() const { return m_selCount; }

    TPageItem *Add();
    void Delete(int index);
    // Puts the items in the order given: order[newIndex] = old index (a permutation).
    void Reorder(const std::vector<int> &order);

private:
    friend class TPageItem;
    void renumberFrom(int index);

    TCustomBookViewer *m_owner;
    std::vector<std::unique_ptr<TPageItem>> m_items;
    int m_selCount = 0;
};

// All behaviour of the strip; TBookViewer publishes its properties. User-interface thread only.
class TCustomBookViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

    using TChangeEvent = std::function<void(TCustomBookViewer *sender, TPageItem *item)>;
    using TPageDblClick = std::function<void(TCustomBookViewer *sender, TPageItem *item, int x, int y)>;
    // list: the marked items in ascending index order, in their old places (the marks still
    // set); insertIndex: the page they are dropped before, in the old order (the page count:
    // at the end). The pages end up as TMPages::MovePages(their indexes, insertIndex) puts them;
    // a handler that returns false leaves them where they are.
    using TPageMoveStart =
        std::function<bool(TCustomBookViewer *sender, const QList<TPageItem *> &list, int insertIndex)>;
    using TNotifyEvent = std::function<void(TCustomBookViewer *sender)>;
    using TPageDeletedEvent = std::function<void(TCustomBookViewer *sender, TPageItem *item)>;
    using TKeyEvent = std::function<void(TCustomBookViewer *sender, QKeyEvent *event)>;

    explicit TCustomBookViewer(QWidget *parent = nullptr);
    ~TCustomBookViewer() override;

    // Appends a page showing the image file fitted to the slot. Returns null, changing nothing,
    // when the file cannot be read as an image. Neither marks the page nor changes ItemIndex. The
    // strip is repainted when the event loop next runs, so pages arriving in a burst cost one paint.
    TPageItem *AddPage(const QString &fileName);
    // The same with a picture already in memory (for a page whose file is missing, say).
    TPageItem *AddPage(const QString &fileName, const QImage &image);
    // Deletes every marked page (OnDeletion before each); the nearest page left becomes current.
    void DeleteSelected();
    // Deletes every page (OnDeletion before each), then OnChange with none.
    void Clear();
    // Marks every page; does not repaint.
    void SelectAll();

    TPageItems &Items() { return m_items; }
    const TPageItems &Items() const { return m_items; }
    int SelCount() const { return m_items.SelCount(); }
    // The current page, -1 for none. Writing a page marks it (other marks stay) and fires
    // OnChange; writing -1 clears the current page and fires OnChange with none.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    // Scrolls, as little as it takes, so that the page at index is in view whole; an index that is
    // no page changes nothing.
    void ShowPage(int index);

    // The geometry in effect now.
    StripLayout CurrentLayout() const;
    // Where a drag would drop now (index -1: nowhere).
    const StripInsertion &Insertion() const { return m_insertion; }

    QSize sizeHint() const override { return QSize(450, 169); }

protected:
    // Properties (published by TBookViewer).
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    QColor SelectColor() const { return m_selectColor; }
    void SetSelectColor(const QColor &color);
    QColor CaretColor() const { return m_caretColor; }
    void SetCaretColor(const QColor &color) { m_caretColor = color; }
    QColor PlaneFrameColor() const { return m_planeFrameColor; }
    void SetPlaneFrameColor(const QColor &color) { m_planeFrameColor = color; }
    QColor PageBgColor() const { return m_pageBgColor; }
    void SetPageBgColor(const QColor &color);
    QColor TextBgColor() const { return m_textBgColor; }
    void SetTextBgColor(const QColor &color);
    QPixmap PageBGPic() const { return m_pageBGPic; }
    void SetPageBGPic(const QPixmap &picture);
    QPixmap PageConnectPic() const { return m_pageConnectPic; }
    void SetPageConnectPic(const QPixmap &picture);
    int Thumbheight() const { return m_metrics.thumbHeight; }
    void SetThumbheight(int value);
    int ThumbWidth() const { return m_metrics.thumbWidth; }
    // The room a thumbnail has in its slot.
    QSize ThumbnailArea() const;
    void SetThumbWidth(int value);
    int ThumbOffset() const { return m_thumbOffset; }
    void SetThumbOffset(int value);
    int TextHeight() const { return m_metrics.textHeight; }
    void SetTextHeight(int value);
    int DrawBoxOffset() const { return m_metrics.drawBoxOffset; }
    void SetDrawBoxOffset(int value);
    int CaretHeight() const { return m_metrics.caretHeight; }
    void SetCaretHeight(int value) { m_metrics.caretHeight = value; }
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value) { m_multiSelect = value; }
    // Milliseconds between two auto-scroll steps, 1 to 1000.
    int AutoScrollInterval() const { return m_autoScrollInterval; }
    void SetAutoScrollInterval(int value);
    Qt::CursorShape DragCursor() const { return m_dragCursor; }
    void SetDragCursor(Qt::CursorShape cursor) { m_dragCursor = cursor; }

    // Events. OnChange: the strip changed or cleared the current page (never while it is
    // destroyed). OnPageDblClick: a left double click, with the page under the pointer or none.
    // OnPageMoveStart: a drop that moves pages, before the strip reorders. OnPageMoveEnd: every
    // drag that ends. OnDeletion: before a page item is freed by DeleteSelected or Clear (not when
    // the strip itself is destroyed). OnKeyDown and OnDblClick: the key or double click, before the
    // strip's own handling.
    TChangeEvent OnChange;
    TPageDblClick OnPageDblClick;
    TPageMoveStart OnPageMoveStart;
    TNotifyEvent OnPageMoveEnd;
    TPageDeletedEvent OnDeletion;
    TKeyEvent OnKeyDown;
    TNotifyEvent OnDblClick;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class AutoScroll { None, Left, Right };

    struct RubberBand
    {
        bool active = false;
        QPoint anchor;  // the corner that stays (x shifted by whole slots while auto-scrolling)
        QPoint current; // the corner under the pointer
        QPoint start;   // the down point
        int startPosition = 0;
        int lowest = -1; // lowest and highest page the band has marked
        int highest = -1;
    };

    // Lays the slots out for the present size and sets the scroll bar's range.
    void Layout();
    void Paint();
    QSize ClientSize() const; // the area above the scroll bar
    int ScrollPosition() const;
    void SetScrollPosition(int position); // without the bar's repaint
    QPixmap MakeThumbnail(const QImage &image) const;
    // The thumbnail of the picture added last, kept so that pages added with one picture (the
    // placeholder every page of an opened project starts with) share one pixmap.
    struct LastThumbnail
    {
        qint64 imageKey = 0;
        QSize available;
        QColor pageBgColor;
        QPixmap pixmap;
    };
    void PaintPageBox(QPainter &painter, const StripLayout &layout, const StripSlot &slot);

    void FireChange(TPageItem *item);
    void ClearCurrent(); // ItemIndex -1, reported when it was a page
    void ClearMarks();
    void SelectItem(int page);
    void ClickSelect(int page, Qt::KeyboardModifiers modifiers, bool doubleClick);
    void LeftButtonDown(const QPoint &pos, Qt::KeyboardModifiers modifiers, bool doubleClick);
    void UpdateAutoScroll(const QPoint &pos);
    void UpdateInsertion(int x);
    void BandSelect(const QPoint &pos);
    void MoveSelected();
    void MoveCurrent(bool right);

    TPageItems m_items{this};
    int m_itemIndex = -1;
    bool m_destroying = false;

    StripMetrics m_metrics;
    int m_thumbOffset = 2;
    TBorderStyle m_borderStyle = bsNone;
    QColor m_color;
    QColor m_selectColor{0, 0, 255};
    QColor m_caretColor{0, 0, 255};
    QColor m_planeFrameColor{0, 0, 0};
    QColor m_pageBgColor{255, 255, 255};
    QColor m_textBgColor{255, 255, 255};
    QPixmap m_pageBGPic;
    QPixmap m_pageConnectPic;
    LastThumbnail m_lastThumbnail;
    bool m_multiSelect = true;
    int m_autoScrollInterval = 100;
    Qt::CursorShape m_dragCursor = Qt::DragMoveCursor;

    RubberBand m_band;
    bool m_moved = false; // the band or the drag has moved
    bool m_dragArmed = false;
    StripInsertion m_insertion;
    QPoint m_downPoint;
    QPoint m_lastPos;
    AutoScroll m_autoScroll = AutoScroll::None;
    bool m_movingBar = false;
    bool m_bandMode = false; // auto-scroll steps extend the band (true) or move the caret
    QBasicTimer m_timer;
};

// The strip with its properties and events published.
class TBookViewer : public TCustomBookViewer
{
    Q_OBJECT
    Q_PROPERTY(TCustomBookViewer::TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor SelectColor READ SelectColor WRITE SetSelectColor)
    Q_PROPERTY(QColor CaretColor READ CaretColor WRITE SetCaretColor)
    Q_PROPERTY(QColor PlaneFrameColor READ PlaneFrameColor WRITE SetPlaneFrameColor)
    Q_PROPERTY(QColor PageBgColor READ PageBgColor WRITE SetPageBgColor)
    Q_PROPERTY(QColor TextBgColor READ TextBgColor WRITE SetTextBgColor)
    Q_PROPERTY(QPixmap PageBGPic READ PageBGPic WRITE SetPageBGPic)
    Q_PROPERTY(QPixmap PageConnectPic READ PageConnectPic WRITE SetPageConnectPic)
    Q_PROPERTY(int Thumbheight READ Thumbheight WRITE SetThumbheight)
    Q_PROPERTY(int ThumbWidth READ ThumbWidth WRITE SetThumbWidth)
    Q_PROPERTY(int ThumbOffset READ ThumbOffset WRITE SetThumbOffset)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
    Q_PROPERTY(int DrawBoxOffset READ DrawBoxOffset WRITE SetDrawBoxOffset)
    Q_PROPERTY(int CaretHeight READ CaretHeight WRITE SetCaretHeight)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(int AutoScrollInterval READ AutoScrollInterval WRITE SetAutoScrollInterval)
    Q_PROPERTY(Qt::CursorShape DragCursor READ DragCursor WRITE SetDragCursor)
public:
    using TCustomBookViewer::TCustomBookViewer;

    using TCustomBookViewer::AutoScrollInterval;
    using TCustomBookViewer::BorderStyle;
    using TCustomBookViewer::CaretColor;
    using TCustomBookViewer::CaretHeight;
    using TCustomBookViewer::Color;
    using TCustomBookViewer::DragCursor;
    using TCustomBookViewer::DrawBoxOffset;
    using TCustomBookViewer::MultiSelect;
    using TCustomBookViewer::PageBgColor;
    using TCustomBookViewer::PageBGPic;
    using TCustomBookViewer::PageConnectPic;
    using TCustomBookViewer::PlaneFrameColor;
    using TCustomBookViewer::SelectColor;
    using TCustomBookViewer::SetAutoScrollInterval;
    using TCustomBookViewer::SetBorderStyle;
    using TCustomBookViewer::SetCaretColor;
    using TCustomBookViewer::SetCaretHeight;
    using TCustomBookViewer::SetColor;
    using TCustomBookViewer::SetDragCursor;
    using TCustomBookViewer::SetDrawBoxOffset;
    using TCustomBookViewer::SetMultiSelect;
    using TCustomBookViewer::SetPageBgColor;
    using TCustomBookViewer::SetPageBGPic;
    using TCustomBookViewer::SetPageConnectPic;
    using TCustomBookViewer::SetPlaneFrameColor;
    using TCustomBookViewer::SetSelectColor;
    using TCustomBookViewer::SetTextBgColor;
    using TCustomBookViewer::SetTextHeight;
    using TCustomBookViewer::SetThumbheight;
    using TCustomBookViewer::SetThumbOffset;
    using TCustomBookViewer::SetThumbWidth;
    using TCustomBookViewer::TextBgColor;
    using TCustomBookViewer::TextHeight;
    using TCustomBookViewer::Thumbheight;
    using TCustomBookViewer::ThumbnailArea;
    using TCustomBookViewer::ThumbOffset;
    using TCustomBookViewer::ThumbWidth;

    using TCustomBookViewer::OnChange;
    using TCustomBookViewer::OnDblClick;
    using TCustomBookViewer::OnDeletion;
    using TCustomBookViewer::OnKeyDown;
    using TCustomBookViewer::OnPageDblClick;
    using TCustomBookViewer::OnPageMoveEnd;
    using TCustomBookViewer::OnPageMoveStart;
};
