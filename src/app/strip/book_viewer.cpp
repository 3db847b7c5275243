/*
 * Shows pages as a horizontal strip of thumbnails in a scroll area whose bar moves one slot per
 * step, with clicks, rubber-band marking, drag-to-reorder and keyboard stepping. TPageItems owns
 * the page records in order, keeps each record's index current and counts the marked ones as marks
 * flip. TCustomBookViewer keeps a current page index beside the marks and gets the strip's
 * geometry from LayOutStrip on every use, from the metrics, client size, page count and bar value,
 * so Layout() must run after anything that changes the page count, slot width or size. A timer
 * scrolls the strip while a drag rests at an edge. The owner hears of current-page changes through
 * OnChange, and of deletions, moves, double clicks and keys through their own callbacks.
 */
#include "app/strip/book_viewer.h"

#include "app/ui_paths.h"
#include "common/error.h"
#include "model/page_order.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The caption says "Page " and the page number; the text is the program's own.
QString captionText(int page)
{
    // page is counted from 0 and the caption from 1, so page 0 reads "Page 1".
    return QStringLiteral("Page %1").arg(page + 1);
}

// The captions' font: the platform's default at 8 points, whatever the strip's own font.
QFont captionFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

// A 2-pixel outline along the edges of rect (the line centred on its edge).
void outline(QPainter &painter, const QRect &rect, const QColor &color)
{
    // A 2-pixel pen centred on the edge covers one pixel inside and one outside rect; square caps
    // and miter joins keep the corners filled.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height()));
}

// Sets field to value; false when it held that value already (a property set to its current value
// does nothing).
template <class T> bool assign(T &field, const T &value)
{
    // T needs operator==; the early return lets setters skip relayout and repaint for an unchanged
    // value.
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// ---- TPageItem ----

void TPageItem::SetSelected(bool selected)
{
    // Returning on no change keeps the collection's m_selCount exact: each real flip adds or
    // removes one.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // An item without a collection keeps no count.
    if (m_collection)
        m_collection->m_selCount += selected ? 1 : -1;
}

void TPageItem::SetThumbnail(const QPixmap &thumbnail)
{
    // A null pixmap, such as a failed thumbnail, leaves the page's old thumbnail in place.
    if (!thumbnail.isNull())
        m_thumbnail = thumbnail;
}

void TPageItem::Assign(const TPageItem &source)
{
    Text = source.Text;
    FileName = source.FileName;
    Tag = source.Tag;
    std::copy(std::begin(source.Values), std::end(source.Values), std::begin(Values));
    m_thumbnail = source.m_thumbnail;
    // Through SetSelected rather than the field, so this item's collection count follows the
    // copied mark; the index and the collection are not copied.
    SetSelected(source.m_selected);
}

// ---- TPageItems ----

TPageItem *TPageItems::Add()
{
    // The item is made with this collection as owner, which is what SetSelected uses to keep
    // m_selCount.
    m_items.push_back(std::make_unique<TPageItem>(this));
    m_items.back()->m_index = Count() - 1;
    return m_items.back().get();
}

// The mark leaves the count before the record goes, and the records after it are renumbered:
// deleting 1 of 4 gives the old 2 and 3 the indices 1 and 2.
void TPageItems::Delete(int index)
{
    if (Items(index)->Selected())
        --m_selCount;
    m_items.erase(m_items.begin() + index);
    renumberFrom(index);
}

// order[i] is the old index of the page that ends at i: {2,0,1} on A,B,C gives C,A,B. An old index
// past the end makes at() throw std::out_of_range. Marks travel with their records, so m_selCount
// stays as it was.
void TPageItems::Reorder(const std::vector<int> &order)
{
    std::vector<std::unique_ptr<TPageItem>> reordered;
    reordered.reserve(m_items.size());
    for (int old : order)
        reordered.push_back(std::move(m_items.at(std::size_t(old))));
    m_items = std::move(reordered);
    renumberFrom(0);
}

void TPageItems::renumberFrom(int index)
{
    for (int i = index; i < Count(); ++i)
        m_items[std::size_t(i)]->m_index = i;
}

// ---- TCustomBookViewer ----

TCustomBookViewer::TCustomBookViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::NoFrame);
    // The bar is always on and the vertical one off, so the viewport's height does not depend on
    // the page count; ClientSize subtracts the bar's height on this basis.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    m_color = palette().color(QPalette::Button);
    // The drag caret stands three pixels taller than a thumbnail slot.
    m_metrics.caretHeight = m_metrics.thumbHeight + 3;
    m_pageBGPic.load(SkinDir() + QStringLiteral("common/page_empty.png"));
    m_pageConnectPic.load(SkinDir() + QStringLiteral("common/page_connect.png"));

    QScrollBar *bar = horizontalScrollBar();
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(1);
    // Scrolling the bar hands the keys back to the strip.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { setFocus(); });
    // Sizing and laying out here gives the bar a range before the strip is first shown.
    resize(sizeHint());
    Layout();
}

TCustomBookViewer::~TCustomBookViewer()
{
    // The owner may be half destroyed already: no event reaches it from here on.
    m_destroying = true;
    // Stopping the auto-scroll timer keeps any timer event from arriving while the strip is torn
    // down; deleting from the end spares the renumbering of later records.
    m_timer.stop();
    while (m_items.Count() > 0)
        m_items.Delete(m_items.Count() - 1);
}

// -- pages --

TPageItem *TCustomBookViewer::AddPage(const QString &fileName)
{
    // Returns null and adds nothing when the file cannot be decoded.
    QImageReader reader(fileName);
    const QSize size = reader.size();
    // A reader that cannot tell the size ahead decodes at full size; MakeThumbnail scales it
    // afterwards.
    if (size.isValid()) {
        const QSize available = ThumbnailArea();
        // Decoding straight to the thumbnail's size spares most of the work for large pictures.
        reader.setScaledSize(FitThumbnailSize(size, available));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return AddPage(fileName, image);
}

TPageItem *TCustomBookViewer::AddPage(const QString &fileName, const QImage &image)
{
    TPageItem *item = m_items.Add();
    item->FileName = fileName;
    const QSize available = ThumbnailArea();
    // The last thumbnail is reused when the same image (by cacheKey), the same area and the same
    // page colour come again, so adding one QImage to several pages builds one pixmap.
    if (image.cacheKey() != m_lastThumbnail.imageKey || available != m_lastThumbnail.available ||
        m_pageBgColor != m_lastThumbnail.pageBgColor)
        m_lastThumbnail = {image.cacheKey(), available, m_pageBgColor, MakeThumbnail(image)};
    item->SetThumbnail(m_lastThumbnail.pixmap);
    const StripLayout layout = CurrentLayout();
    // While the pages stay below the layout's slot count, the relayout and the jump to the end are
    // skipped.
    if (m_items.Count() >= layout.slotCount) {
        Layout();
        // The new page comes into view at the right end.
        if (horizontalScrollBar()->isEnabled())
            SetScrollPosition(horizontalScrollBar()->maximum());
    }
    viewport()->update();
    return item;
}

QSize TCustomBookViewer::ThumbnailArea() const
{
    // The caption band comes off the height only: width 100, height 120, text 16 and offset 4 give
    // 92 x 96.
    return QSize(m_metrics.thumbWidth - 2 * m_thumbOffset,
                 m_metrics.thumbHeight - m_metrics.textHeight - 2 * m_thumbOffset);
}

QPixmap TCustomBookViewer::MakeThumbnail(const QImage &image) const
{
    const QSize available = ThumbnailArea();
    const QSize size = FitThumbnailSize(image.size(), available);
    // Scaling only when the fitted size differs; IgnoreAspectRatio takes FitThumbnailSize's size
    // exactly.
    QImage fitted = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An image without alpha needs no backing and is only converted to RGB32.
    if (!fitted.hasAlphaChannel())
        return QPixmap::fromImage(fitted.convertToFormat(QImage::Format_RGB32));
    // Transparent parts show the page colour.
    QImage thumbnail(size, QImage::Format_RGB32);
    thumbnail.fill(m_pageBgColor);
    QPainter painter(&thumbnail);
    painter.drawImage(0, 0, fitted);
    painter.end();
    return QPixmap::fromImage(thumbnail);
}

void TCustomBookViewer::DeleteSelected()
{
    // With nothing marked, the current page and the callbacks stay untouched.
    if (SelCount() == 0)
        return;
    int lowest = -1;
    // Walking from the end keeps the indices still to be visited valid; lowest ends at the
    // smallest deleted index. OnDeletion runs while the record still exists.
    for (int i = m_items.Count() - 1; i >= 0; --i) {
        TPageItem *item = m_items[i];
        if (!item->Selected())
            continue;
        if (OnDeletion)
            OnDeletion(this, item);
        m_items.Delete(i);
        lowest = i;
    }
    Layout();
    if (m_items.Count() > 0) {
        // The page that slid into the lowest deleted place becomes current, or the last page: six
        // pages with 4 and 5 marked leave four pages and make page 3 current.
        m_itemIndex = std::min(lowest, m_items.Count() - 1);
        ClearMarks();
        m_items[m_itemIndex]->SetSelected(true);
        FireChange(m_items[m_itemIndex]);
    } else {
        m_itemIndex = -1;
        FireChange(nullptr);
    }
    Paint();
}

void TCustomBookViewer::Clear()
{
    if (m_items.Count() == 0)
        return;
    // Each page is announced to OnDeletion before it goes, from the last to the first.
    for (int i = m_items.Count() - 1; i >= 0; --i) {
        if (OnDeletion)
            OnDeletion(this, m_items[i]);
        m_items.Delete(i);
    }
    m_itemIndex = -1;
    FireChange(nullptr);
    // Relayout resets the bar for an empty strip.
    Layout();
    viewport()->update();
}

void TCustomBookViewer::SelectAll()
{
    for (int i = 0; i < m_items.Count(); ++i)
        m_items[i]->SetSelected(true);
}

void TCustomBookViewer::SetItemIndex(int index)
{
    if (index == m_itemIndex)
        return;
    // -1 clears the current page but leaves the marks as they are.
    if (index == -1) {
        ClearCurrent();
        return;
    }
    // Any other index outside the pages throws TovexError; a valid one is marked in addition to
    // the existing marks.
    if (index < 0 || index >= m_items.Count())
        throw TovexError(QStringLiteral("Page %1 is not in the page strip (%2 pages)").arg(index).arg(m_items.Count()));
    m_itemIndex = index;
    TPageItem *item = m_items[index];
    if (!item->Selected()) {
        item->SetSelected(true);
        // A repaint only when the mark was new; OnChange fires either way.
        Paint();
    }
    FireChange(item);
}

void TCustomBookViewer::ShowPage(int index)
{
    const StripLayout layout = CurrentLayout();
    // Does nothing when the layout does not scroll.
    if (index < 0 || index >= m_items.Count() || !layout.scrolling)
        return;
    const int first = layout.firstVisible;
    const int last = first + std::max(layout.wholeSlots, 1) - 1;
    if (index >= first && index <= last)
        return;
    // Scrolls as little as possible: a page before the view becomes the first, one after it the
    // last; with first 3 and 4 whole slots (last 6), page 9 sets the position to 6, showing 6 to
    // 9.
    SetScrollPosition(index < first ? index : index - (last - first));
    viewport()->update();
}

// -- geometry and painting --

StripLayout TCustomBookViewer::CurrentLayout() const
{
    return LayOutStrip(m_metrics, ClientSize(), m_items.Count(), ScrollPosition());
}

QSize TCustomBookViewer::ClientSize() const
{
    // What the viewport will be, worked out from the frame so that it holds before the strip is
    // first shown too (a hidden widget lays its children out only when shown).
    return contentsRect().size() - QSize(0, horizontalScrollBar()->sizeHint().height());
}

int TCustomBookViewer::ScrollPosition() const
{
    const QScrollBar *bar = horizontalScrollBar();
    // A disabled bar counts as position 0, which is also the value Layout gives it.
    return bar->isEnabled() ? bar->value() : 0;
}

void TCustomBookViewer::SetScrollPosition(int position)
{
    // m_movingBar keeps scrollContentsBy from repainting at once, so callers finish their changes
    // and paint once.
    m_movingBar = true;
    horizontalScrollBar()->setValue(position);
    m_movingBar = false;
}

void TCustomBookViewer::Layout()
{
    const StripLayout layout = CurrentLayout();
    const StripScrollRange range = ScrollRangeFor(m_items.Count(), layout.wholeSlots);
    QScrollBar *bar = horizontalScrollBar();
    const int position = ScrollPosition();
    // The strip repaints itself after a layout; the scroll area need not lay out its bars anew
    // either, since the bar is always shown.
    const QSignalBlocker blocker(bar);
    bar->setRange(0, range.maximum);
    bar->setPageStep(range.pageStep);
    bar->setEnabled(range.enabled);
    // setValue clamps to the new range, so a strip that shrank keeps the nearest valid position.
    bar->setValue(range.enabled ? position : 0);
}

void TCustomBookViewer::Paint()
{
    // repaint paints at once rather than waiting for the event loop as update does.
    viewport()->repaint();
}

void TCustomBookViewer::scrollContentsBy(int, int)
{
    if (!m_movingBar)
        Paint();
}

void TCustomBookViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Layout();
    viewport()->update();
}

void TCustomBookViewer::paintEvent(QPaintEvent *)
{
    const StripLayout layout = CurrentLayout();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_color);
    painter.setFont(captionFont());
    // Slots without a page show the empty-page picture, one pixel inside the outline drawn over
    // every slot afterwards.
    for (const StripSlot &slot : layout.visibleSlots) {
        if (slot.page >= 0)
            PaintPageBox(painter, layout, slot);
        else
            painter.drawPixmap(slot.box.topLeft() + QPoint(1, 1), m_pageBGPic);
    }
    for (const StripConnector &connector : layout.connectors)
        painter.drawPixmap(connector.topLeft, m_pageConnectPic);
    for (const StripSlot &slot : layout.visibleSlots)
        outline(painter, slot.box, QColor(42, 45, 47));

    // The band shows only after the pointer has moved, and a band one pixel thin or less is not
    // drawn.
    if (m_band.active && m_moved) {
        const QRect band = QRect(m_band.anchor, m_band.current).normalized();
        if (band.width() > 1 && band.height() > 1) {
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // The -1 keeps a 1-pixel stroke inside the band, since a stroked rectangle grows by
            // the pen's width.
            painter.drawRect(band.adjusted(0, 0, -1, -1));
        }
    }
    // The insertion caret shows only during a page drag that has found an insertion point.
    if (m_dragArmed && m_insertion.index != -1)
        for (const QRect &piece : layout.caretPieces(m_insertion.caretX, 2))
            painter.fillRect(piece, m_caretColor);
}

void TCustomBookViewer::PaintPageBox(QPainter &painter, const StripLayout &layout, const StripSlot &slot)
{
    const TPageItem *item = m_items[slot.page];
    const QRect &box = slot.box;
    painter.fillRect(box, m_pageBgColor);
    const QRect caption = layout.captionRect(box);
    painter.fillRect(caption, m_textBgColor);
    const QPixmap &thumbnail = item->Thumbnail();
    const int w = thumbnail.width();
    const int h = thumbnail.height();
    // Centred across the box, and vertically in the box less the caption band: box height 100,
    // text 16 and thumbnail 60 put it 12 pixels below the top.
    painter.drawPixmap(box.left() + (box.width() - w) / 2,
                       box.top() + (box.height() - h - layout.metrics.textHeight) / 2, thumbnail);
    if (item->Selected())
        outline(painter, box.adjusted(3, 3, -3, -3), m_selectColor);
    painter.setPen(Qt::black);
    // 8 pixels of the band's width are kept free around the elided caption.
    const QString text = painter.fontMetrics().elidedText(captionText(slot.page), Qt::ElideRight, caption.width() - 8);
    // Centred in the part of the band above the mark's bottom line, so that no letter crosses it.
    painter.drawText(caption.adjusted(0, 0, 0, -2), Qt::AlignCenter | Qt::TextSingleLine, text);
}

// -- current page and marks --

void TCustomBookViewer::FireChange(TPageItem *item)
{
    // Once destruction has begun no OnChange is sent.
    if (!m_destroying && OnChange)
        OnChange(this, item);
}

void TCustomBookViewer::ClearCurrent()
{
    if (m_itemIndex == -1)
        return;
    m_itemIndex = -1;
    FireChange(nullptr);
}

void TCustomBookViewer::ClearMarks()
{
    for (int i = 0; i < m_items.Count(); ++i)
        m_items[i]->SetSelected(false);
}

void TCustomBookViewer::SelectItem(int page)
{
    // A negative page clears every mark and the current page, repainting only when something was
    // marked.
    if (page < 0) {
        const bool marked = SelCount() > 0;
        ClearMarks();
        if (marked)
            Paint();
        ClearCurrent();
        return;
    }
    bool changed = false;
    // Leaves page as the only mark; page must lie within the pages, since it is used to index
    // them.
    for (int i = 0; i < m_items.Count(); ++i) {
        TPageItem *item = m_items[i];
        if (item->Selected() != (i == page)) {
            item->SetSelected(i == page);
            changed = true;
        }
    }
    if (changed)
        Paint();
    // OnChange fires only when the current page actually changes.
    if (page != m_itemIndex) {
        m_itemIndex = page;
        Paint();
        FireChange(m_items[page]);
    }
}

void TCustomBookViewer::ClickSelect(int page, Qt::KeyboardModifiers modifiers, bool doubleClick)
{
    TPageItem *item = m_items[page];
    // Ctrl toggles the page's mark; marking makes it current, unmarking leaves the current index
    // as it was. A Ctrl double click changes nothing and arms no drag.
    if (modifiers & Qt::ControlModifier) {
        if (doubleClick)
            return;
        if (!item->Selected()) {
            item->SetSelected(true);
            m_itemIndex = page;
            Paint();
            FireChange(item);
        } else {
            item->SetSelected(false);
            Paint();
        }
    } else if (modifiers & Qt::ShiftModifier) {
        // Shift marks the range between the current page and page, both ends included, without
        // changing the current page; with no current page it marks page alone and makes it
        // current.
        if (m_itemIndex >= 0) {
            ClearMarks();
            for (int i = std::min(m_itemIndex, page); i <= std::max(m_itemIndex, page); ++i)
                m_items[i]->SetSelected(true);
            Paint();
        } else {
            item->SetSelected(true);
            m_itemIndex = page;
            Paint();
            FireChange(item);
        }
    } else if (!item->Selected()) {
        // Selected alone; a marked page waits for the release, so that a drag takes the whole selection.
        ClearMarks();
        // Clearing the index first makes SelectItem fire OnChange even when page was already
        // current.
        m_itemIndex = -1;
        SelectItem(page);
    }
    // Every branch that reaches here arms a drag; whether it moves pages is settled by the
    // pointer's travel.
    m_dragArmed = true;
}

// -- mouse --

void TCustomBookViewer::LeftButtonDown(const QPoint &pos, Qt::KeyboardModifiers modifiers, bool doubleClick)
{
    if (!hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    m_downPoint = pos;
    m_lastPos = pos;
    const int page = CurrentLayout().pageAt(pos);
    // Without multi-selection any press, on a page or on empty space (page -1), goes to
    // SelectItem.
    if (!m_multiSelect) {
        SelectItem(page);
        return;
    }
    if (page >= 0) {
        ClickSelect(page, modifiers, doubleClick);
        return;
    }
    // A press on empty space clears the marks unless Shift or Ctrl is held, then starts a rubber
    // band.
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) && SelCount() > 0) {
        ClearMarks();
        Paint();
        ClearCurrent();
    }
    // A fresh band resets its tracked range; start stays where the press was, while anchor moves
    // as auto-scroll shifts the pages.
    m_band = RubberBand();
    m_band.active = true;
    m_band.anchor = m_band.current = m_band.start = pos;
    m_band.startPosition = ScrollPosition();
}

void TCustomBookViewer::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        LeftButtonDown(pos, event->modifiers(), false);
    } else if (event->button() == Qt::RightButton) {
        const int page = CurrentLayout().pageAt(pos);
        // A right click on an unmarked page selects it alone; on a marked page the selection
        // stays.
        if (page >= 0 && !m_items[page]->Selected())
            SelectItem(page);
    }
    event->accept();
}

void TCustomBookViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_lastPos = pos;
    // A band follows the pointer from the first move, with no threshold.
    if (m_band.active && m_multiSelect) {
        m_moved = true;
        m_band.current = pos;
        m_bandMode = true;
        UpdateAutoScroll(pos);
    } else if (m_dragArmed) {
        const QPoint distance = pos - m_downPoint;
        // A page drag starts only once the pointer is more than 10 pixels from the press in either
        // direction.
        if (std::abs(distance.x()) > 10 || std::abs(distance.y()) > 10) {
            m_bandMode = false;
            viewport()->setCursor(m_dragCursor);
            m_moved = true;
            UpdateInsertion(pos.x());
            UpdateAutoScroll(pos);
        }
    }
    event->accept();
}

void TCustomBookViewer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_timer.stop();
    m_autoScroll = AutoScroll::None;
    if (m_band.active) {
        m_band.active = false;
        // A band that never moved (a click on empty space) clears the marks and the current page,
        // even with Shift or Ctrl held.
        if (!m_moved) {
            ClearMarks();
            ClearCurrent();
        }
        Paint();
    }
    if (m_dragArmed) {
        m_dragArmed = false;
        viewport()->unsetCursor();
        if (m_moved) {
            // OnPageMoveEnd is called after every moved drag, also when MoveSelected declined to
            // move.
            MoveSelected();
            if (OnPageMoveEnd)
                OnPageMoveEnd(this);
        } else if (SelCount() > 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            // A plain click on one of several marked pages, without a drag, selects it alone.
            const bool hadCurrent = m_itemIndex != -1;
            ClearMarks();
            m_itemIndex = -1;
            const int page = CurrentLayout().pageAt(pos);
            SelectItem(page);
            // SelectItem(-1) sees no current page after the reset above and fires nothing, so the
            // change is sent here.
            if (page < 0 && hadCurrent)
                FireChange(nullptr);
        }
        Paint();
    }
    m_moved = false;
    // The insertion point is reset for the next drag.
    m_insertion = StripInsertion();
    event->accept();
}

void TCustomBookViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // OnDblClick comes before the selection changes; OnPageDblClick after, with the page under the
    // pointer or null.
    if (OnDblClick)
        OnDblClick(this);
    // The second click acts as a press, then any band or drag it started is dropped, so a double
    // click never moves pages.
    LeftButtonDown(pos, event->modifiers(), true);
    m_band = RubberBand();
    m_dragArmed = false;
    m_moved = false;
    m_insertion = StripInsertion();
    viewport()->unsetCursor();
    if (OnPageDblClick) {
        const int page = CurrentLayout().pageAt(pos);
        OnPageDblClick(this, page >= 0 ? m_items[page] : nullptr, pos.x(), pos.y());
    }
    event->accept();
}

void TCustomBookViewer::wheelEvent(QWheelEvent *event)
{
    // The wheel turns the pages whichever way it is turned.
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
}

void TCustomBookViewer::UpdateInsertion(int x)
{
    // The insertion point is taken from the current layout, so it follows the strip as it scrolls.
    m_insertion = CurrentLayout().insertionAt(x);
}

void TCustomBookViewer::UpdateAutoScroll(const QPoint &pos)
{
    const QScrollBar *bar = horizontalScrollBar();
    const bool scrolling = bar->isEnabled();
    m_autoScroll = AutoScroll::None;
    // Left auto-scroll starts at or past the left edge, right within 5 pixels of the right edge,
    // each only while the bar can still move that way.
    if (scrolling && pos.x() <= 0 && bar->value() > bar->minimum())
        m_autoScroll = AutoScroll::Left;
    else if (scrolling && pos.x() > ClientSize().width() - 5 && bar->value() < bar->maximum())
        m_autoScroll = AutoScroll::Right;
    m_timer.stop();
    if (m_autoScroll != AutoScroll::None) {
        if (!m_dragArmed)
            Paint();
        m_timer.start(m_autoScrollInterval, this);
        return;
    }
    // Without auto-scroll, band marking follows the pointer directly; with it, the timer does the
    // marking.
    if (m_bandMode && m_items.Count() > 0)
        BandSelect(pos);
    Paint();
}

void TCustomBookViewer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const QScrollBar *bar = horizontalScrollBar();
    const int slotWidth = m_metrics.slotWidth();
    if (m_autoScroll != AutoScroll::None) {
        const bool left = m_autoScroll == AutoScroll::Left;
        // Each tick moves the bar one step, one slot.
        const int position = bar->value() + (left ? -1 : 1);
        SetScrollPosition(position);
        if (m_bandMode) {
            // The band's fixed corner travels with the pages it started on.
            if (position == m_band.startPosition)
                m_band.anchor.setX(m_band.start.x());
            else
                m_band.anchor.rx() += left ? slotWidth : -slotWidth;
            BandSelect(m_lastPos);
        } else {
            UpdateInsertion(m_lastPos.x());
        }
        // Auto-scroll ends on reaching the bar's end; the next pointer move can start it again.
        if ((left && position <= bar->minimum()) || (!left && position >= bar->maximum()))
            m_autoScroll = AutoScroll::None;
    }
    if (m_autoScroll == AutoScroll::None)
        m_timer.stop();
    Paint();
}

void TCustomBookViewer::BandSelect(const QPoint &pos)
{
    m_band.current = pos;
    // x runs from the anchor and y from the press, which no scrolling moves; the -1 makes the far
    // edges exclusive, so a band that has not moved is empty and marks nothing.
    const QRect band = QRect(QPoint(std::min(m_band.anchor.x(), pos.x()), std::min(m_band.start.y(), pos.y())),
                             QPoint(std::max(m_band.anchor.x(), pos.x()) - 1, std::max(m_band.start.y(), pos.y()) - 1));
    if (band.isEmpty())
        return;
    const bool hadCurrent = m_itemIndex != -1;
    const StripLayout layout = CurrentLayout();
    // One slot beyond those in view, for a band that reaches past the right edge.
    for (int k = 0; k <= layout.slotCount; ++k) {
        const int page = layout.firstVisible + k;
        if (k >= m_items.Count() || page >= m_items.Count())
            continue;
        TPageItem *item = m_items[page];
        if (layout.slotBox(k).intersects(band)) {
            item->SetSelected(true);
            // The band tracks its lowest and highest marked pages; the lowest is current.
            if (m_band.lowest == -1 || page < m_band.lowest) {
                m_band.lowest = page;
                m_itemIndex = page;
            }
            if (m_band.highest == -1 || page > m_band.highest)
                m_band.highest = page;
        } else if (item->Selected() && page >= m_band.lowest && page <= m_band.highest) {
            item->SetSelected(false);
            if (page == m_band.highest && m_band.lowest != m_band.highest)
                --m_band.highest;
            // Unmarking the lowest page moves the range's bottom, and with it the current page,
            // one up.
            if (page == m_band.lowest && m_band.lowest != m_band.highest) {
                ++m_band.lowest;
                m_itemIndex = m_band.lowest;
            }
        }
        // With no marks left the range and the current page reset.
        if (SelCount() == 0) {
            m_band.lowest = m_band.highest = -1;
            m_itemIndex = -1;
        }
    }
    // The band reports no page it marks, but the owner must hear that none is current any more.
    if (hadCurrent && m_itemIndex == -1)
        FireChange(nullptr);
}

void TCustomBookViewer::MoveSelected()
{
    const int insertIndex = m_insertion.index;
    const int count = m_items.Count();
    // insertIndex is a gap before page insertIndex (count means after the last); a gap outside
    // 0..count, or one on a marked page, moves nothing.
    if (insertIndex < 0 || insertIndex > count || (insertIndex < count && m_items[insertIndex]->Selected()))
        return;
    std::vector<int> selection;
    QList<TPageItem *> list;
    for (int i = 0; i < count; ++i)
        if (m_items[i]->Selected()) {
            selection.push_back(i);
            list.append(m_items[i]);
        }
    if (selection.empty())
        return;
    // OnPageMoveStart can refuse the move by returning false.
    if (OnPageMoveStart && !OnPageMoveStart(this, list, insertIndex))
        return;
    // A handler that changed the pages leaves nothing to move.
    if (m_items.Count() != count ||
        !std::all_of(list.begin(), list.end(), [](const TPageItem *item) { return item->Selected(); }))
        return;
    for (int i = 0; i < int(selection.size()); ++i)
        if (m_items[selection[std::size_t(i)]] != list[i])
            return;
    // Marks travel with the records, and the first moved page becomes current without an OnChange.
    m_items.Reorder(OrderAfterMove(count, selection, insertIndex));
    m_itemIndex = MovedPageIndex(selection.front(), selection, insertIndex);
    Paint();
}

// -- keys --

void TCustomBookViewer::keyPressEvent(QKeyEvent *event)
{
    // OnKeyDown sees every key before the strip handles it.
    if (OnKeyDown)
        OnKeyDown(this, event);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        MoveCurrent(event->key() == Qt::Key_Right);
        return;
    case Qt::Key_A:
        // Ctrl+A marks every page, except during a page drag.
        if ((event->modifiers() & Qt::ControlModifier) && !m_dragArmed) {
            SelectAll();
            Paint();
        }
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TCustomBookViewer::MoveCurrent(bool right)
{
    if (SelCount() == 0)
        return;
    // Several marks give way to the lowest marked page.
    int current = 0;
    while (!m_items[current]->Selected())
        ++current;
    ClearMarks();
    m_items[current]->SetSelected(true);
    const bool settled = current != m_itemIndex;
    m_itemIndex = current;

    const StripLayout layout = CurrentLayout();
    const int first = layout.firstVisible;
    const auto jumpTo = [&](int page) {
        // jumpTo puts page at the left edge when it lies outside first..first+wholeSlots.
        if (layout.scrolling && (page < first || page > first + layout.wholeSlots))
            SetScrollPosition(page);
    };
    const int target = right ? current + 1 : current - 1;
    // At either end no step is taken; Left at page 0 scrolls it into view, and OnChange fires only
    // when the collapse changed the current page.
    if (target < 0 || target >= m_items.Count()) {
        if (!right)
            jumpTo(current);
        if (settled)
            FireChange(m_items[current]);
        Paint();
        return;
    }
    m_items[current]->SetSelected(false);
    m_itemIndex = target;
    if (layout.scrolling) {
        // Stepping past an edge of the view scrolls one slot: first 4 and 5 whole slots, Right
        // from page 8 gives target 9, which moves the position to 5.
        if (!right && current == first)
            SetScrollPosition(first - 1);
        else if (right && target == first + layout.wholeSlots)
            SetScrollPosition(first + 1);
        else
            jumpTo(target);
    }
    m_items[target]->SetSelected(true);
    FireChange(m_items[target]);
    Paint();
}

// -- properties --

void TCustomBookViewer::SetBorderStyle(TBorderStyle style)
{
    if (!assign(m_borderStyle, style))
        return;
    // bsSingle gives a sunken panel frame, any other style none.
    setFrameStyle(style == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    Paint();
}

// Colours and pictures of the background, the page boxes and captions repaint later; the mark's
// colour and the slot sizes repaint at once; the slot width and the gap lay the slots out anew.
void TCustomBookViewer::SetColor(const QColor &color)
{
    if (assign(m_color, color))
        viewport()->update();
}

void TCustomBookViewer::SetSelectColor(const QColor &color)
{
    if (assign(m_selectColor, color))
        Paint();
}

void TCustomBookViewer::SetPageBgColor(const QColor &color)
{
    if (assign(m_pageBgColor, color))
        viewport()->update();
}

void TCustomBookViewer::SetTextBgColor(const QColor &color)
{
    if (assign(m_textBgColor, color))
        viewport()->update();
}

// Pictures have no equality check and always cause a repaint.
void TCustomBookViewer::SetPageBGPic(const QPixmap &picture)
{
    m_pageBGPic = picture;
    viewport()->update();
}

void TCustomBookViewer::SetPageConnectPic(const QPixmap &picture)
{
    m_pageConnectPic = picture;
    viewport()->update();
}

void TCustomBookViewer::SetThumbheight(int value)
{
    // The height only repaints; a thumbnail made before the change keeps its old size.
    if (assign(m_metrics.thumbHeight, value))
        Paint();
}

void TCustomBookViewer::SetThumbWidth(int value)
{
    // The slot width changes how many slots fit, so the bar's range is laid out anew.
    if (!assign(m_metrics.thumbWidth, value))
        return;
    Layout();
    Paint();
}

void TCustomBookViewer::SetThumbOffset(int value)
{
    if (assign(m_thumbOffset, value))
        Paint();
}

void TCustomBookViewer::SetTextHeight(int value)
{
    if (assign(m_metrics.textHeight, value))
        Paint();
}

void TCustomBookViewer::SetDrawBoxOffset(int value)
{
    if (!assign(m_metrics.drawBoxOffset, value))
        return;
    Layout();
    Paint();
}

void TCustomBookViewer::SetAutoScrollInterval(int value)
{
    // The interval is kept within 1 to 1000 milliseconds: 0 becomes 1 and 5000 becomes 1000.
    m_autoScrollInterval = std::clamp(value, 1, 1000);
}
