/*
 * Keeps the design view's page strip in step with the open project's book. The project's signals
 * drive the strip: it is cleared on release, gains one placeholder item per added page (pictures
 * load later in a queued batch), and has its change handler detached while pages load or import
 * and reattached after. The strip's callbacks turn user deletes and moves into book edits; signals
 * report the result. FCurrentPage holds the page index the controller considers current, and
 * LastStripItem the item last reported, so repeated changes to the same item are ignored.
 */
#include "app/main/page_strip_controller.h"

#include "app/flash/design_session.h"
#include "app/main/main_window_frame.h"
#include "app/main/project_session.h"
#include "app/strip/book_viewer.h"
#include "app/strip/strip_layout.h"
#include "app/ui_language.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/log.h"
#include "model/book.h"
#include "model/page_order.h"
#include "storage/book_pages.h"

#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// Pages pair up as {-1,0}, {1,2}, {3,4}, ...: page 0 stands alone on the right, and a side at
// pageCount becomes -1. With pageCount 4, page 3 gives {3,-1} and page 2 gives {1,2}.
TSpread SpreadOfPage(int page, int pageCount)
{
    const bool odd = page % 2 != 0; // -1 counts as odd
    TSpread spread{odd ? page : page - 1, odd ? page + 1 : page};
    if (spread.left == pageCount)
        spread.left = -1;
    if (spread.right == pageCount)
        spread.right = -1;
    return spread;
}

namespace {

// The strip's delete command, which the Delete key runs under the same rule.
const QString DeleteCommand = QStringLiteral("ActionDeleteItem");

// The picture of a page whose thumbnail cannot be read: a blank page with a grey frame and cross.
QImage placeholderPage()
{
    QImage image(84, 118, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xb0, 0xb8, 0xc4), 2));
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    painter.drawLine(18, 40, 66, 78);
    painter.drawLine(66, 40, 18, 78);
    return image;
}

} // namespace

// The strip's callbacks capture this, so the strip must not outlive the controller with them set;
// the destructor clears the deletion and change handlers.
TPageStripController::TPageStripController(TBookViewer *strip, TProjectSession *project, TDesignSession *session,
                                           QWidget *window)
    : bkvw1(strip), m_project(project), m_designSession(session), m_window(window)
{
    bkvw1->OnDeletion = [this](TCustomBookViewer *, TPageItem *item) { bkvw1Deletion(item); };
    bkvw1->OnPageMoveStart = [this](TCustomBookViewer *, const QList<TPageItem *> &list, int insertIndex) {
        return bkvw1PageMoveStart(list, insertIndex);
    };
    bkvw1->OnKeyDown = [this](TCustomBookViewer *, QKeyEvent *event) { bkvw1KeyDown(event); };
    bkvw1->OnDblClick = [this](TCustomBookViewer *) { bkvw1DblClick(); };
    connect(project, &TProjectSession::Releasing, this, &TPageStripController::ClearStrip);
    connect(project, &TProjectSession::Opened, this, &TPageStripController::ProjectOpened);
    connect(project, &TProjectSession::PageAdded, this, &TPageStripController::AddPageThumbnail);
    connect(project, &TProjectSession::PagesLoaded, this, &TPageStripController::PagesLoaded);
    // No CurrentPageChanged while an import adds items; after it, items past the book's page count
    // go, and the strip scrolls back to the current page.
    connect(project, &TProjectSession::ImportStarted, this, [this] { AttachStripChange(false); });
    connect(project, &TProjectSession::ImportFinished, this, [this] {
        DropItemsWithoutPages();
        AttachStripChange(true);
        ShowCurrentPage();
    });
    connect(this, &TPageStripController::Modified, project, &TProjectSession::MarkModified);
}

// Clears the strip's callbacks that point at this controller.
TPageStripController::~TPageStripController()
{
    Detach();
}

// Delete runs only when the project's rule allows it; Select All has no command and comes as a
// frame signal.
void TPageStripController::ConnectCommands(const TMainWindowFrame &frame)
{
    m_project->ConnectCommand(frame.Action(DeleteCommand), this, [this] { DeleteSelectedPages(); });
    connect(&frame, &TMainWindowFrame::SelectAllRequested, this, &TPageStripController::SelectAll1Click);
}

int TPageStripController::PageCount() const
{
    return m_project->PageCount();
}

// Returns whether the strip's current item actually changed.
bool TPageStripController::ChoosePage(int index)
{
    FCurrentPage = index;
    return SelectCurrentPage();
}

// Nothing changes when the strip has no current item, no page is chosen, the page is already
// current, or the index is past the strip's end.
bool TPageStripController::SelectCurrentPage()
{
    const int current = bkvw1->ItemIndex();
    if (current == -1 || FCurrentPage == -1 || current == FCurrentPage || FCurrentPage >= bkvw1->Items().Count())
        return false;
    if (current >= 0)
        bkvw1->Items()[current]->SetSelected(false);
    bkvw1->SetItemIndex(FCurrentPage);
    bkvw1->viewport()->update();
    return true;
}

void TPageStripController::AddPageThumbnail(const QString &path)
{
    // Every page gets its item at once, so that strip index and page index stay the same. The
    // sender waits for this message: its picture is read once the sender has gone on, and a page
    // whose picture is missing or unreadable keeps the placeholder.
    static const QImage placeholder = placeholderPage();
    TPageItem *item = bkvw1->AddPage(path, placeholder);
    item->Data = path;
    // The serial, not the index, finds the item later, since items can move or be deleted before
    // their picture loads.
    item->Tag = ++m_thumbnailSerial;
    m_pendingThumbnails.append(item->Tag);
    // Only the first pending item queues a load; later ones join that batch.
    if (m_pendingThumbnails.size() == 1)
        QMetaObject::invokeMethod(this, &TPageStripController::LoadPendingThumbnails, Qt::QueuedConnection);
    emit Modified();
}

void TPageStripController::LoadPendingThumbnails()
{
    // Emptying the list first lets pages added during the load queue a new batch.
    const QList<quintptr> pending = std::exchange(m_pendingThumbnails, {});
    const QSize available = bkvw1->ThumbnailArea();
    for (const quintptr serial : pending) {
        // The item may have been deleted or moved meanwhile.
        TPageItem *item = nullptr;
        // Searches from the end, where newly added items usually stand.
        for (int i = bkvw1->Items().Count() - 1; i >= 0 && !item; --i)
            if (bkvw1->Items()[i]->Tag == serial)
                item = bkvw1->Items()[i];
        if (!item)
            continue;
        QImageReader reader(item->FileName);
        // Scales while reading when the file's size is known, fitting the strip's thumbnail area;
        // otherwise the image is read at full size.
        if (reader.size().isValid())
            reader.setScaledSize(FitThumbnailSize(reader.size(), available));
        const QImage image = reader.read();
        if (!image.isNull())
            item->SetThumbnail(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32)));
    }
    bkvw1->viewport()->update();
}

// Once loading ends, strip changes are reported again and the first page becomes current if none
// is.
void TPageStripController::PagesLoaded()
{
    AttachStripChange(true);
    if (bkvw1->ItemIndex() == -1 && bkvw1->Items().Count() > 0)
        bkvw1->SetItemIndex(0);
    emit Loaded();
}

void TPageStripController::AttachStripChange(bool attached)
{
    if (attached)
        bkvw1->OnChange = [this](TCustomBookViewer *, TPageItem *item) { bkvw1ChangeEx(item); };
    else
        bkvw1->OnChange = nullptr;
}

// Trims items from the end until the strip holds no more items than the book has pages, e.g. 7
// items and 5 pages delete items 6 and 5, then keeps the current index inside the strip.
void TPageStripController::DropItemsWithoutPages()
{
    TPageItems &items = bkvw1->Items();
    if (items.Count() <= PageCount())
        return;
    while (items.Count() > PageCount())
        items.Delete(items.Count() - 1);
    if (bkvw1->ItemIndex() >= items.Count())
        bkvw1->SetItemIndex(items.Count() - 1);
    bkvw1->viewport()->update();
}

// The change handler stays detached after clearing; PagesLoaded or ImportFinished attaches it
// again.
void TPageStripController::ClearStrip()
{
    // The book the items stood for is gone or replaced: nothing to delete from it.
    const auto deletion = std::move(bkvw1->OnDeletion);
    bkvw1->OnDeletion = nullptr;
    AttachStripChange(false);
    bkvw1->Clear();
    bkvw1->OnDeletion = deletion;
    LastStripItem = nullptr;
    FCurrentPage = 0;
    if (m_designSession)
        m_designSession->ClosePage();
}

// The second argument tells whether the new page left the spread of the previous one: with
// FCurrentPage 1, picking item 2 stays in {1,2} (false), picking item 3 does not (true).
void TPageStripController::bkvw1ChangeEx(TPageItem *item)
{
    if (bkvw1->Items().Count() == 0 || !item) {
        LastStripItem = nullptr;
        return;
    }
    if (item == LastStripItem)
        return;
    const int index = item->Index();
    const bool sameSpread = SpreadOfPage(FCurrentPage, PageCount()).contains(index);
    FCurrentPage = index;
    LastStripItem = item;
    emit CurrentPageChanged(index, !sameSpread);
}

// Any deletion resets LastStripItem, so the next change is always reported.
void TPageStripController::bkvw1Deletion(TPageItem *item)
{
    if (!item)
        return;
    // Indexes shift: the item last handled is compared no more, whichever item goes.
    LastStripItem = nullptr;
    item->Data.clear();
}

// With no book, only the strip's selected items go; with one, the book is edited first, and a
// failure leaves the strip untouched.
void TPageStripController::DeleteSelectedPages()
{
    if (bkvw1->SelCount() == 0)
        return;
    if (TMBook *book = m_project->Book()) {
        std::vector<int> selection;
        QList<int> indexes;
        // Only items that have a book page count, so a surplus strip item is never passed to the
        // book.
        for (int i = 0; i < std::min(bkvw1->Items().Count(), PageCount()); ++i)
            if (bkvw1->Items()[i]->Selected()) {
                selection.push_back(i);
                indexes << i;
            }
        const int count = PageCount();
        // The spread and the count are taken before deletion, so PagesDeleted can say whether a
        // page of the shown spread went.
        const TSpread spread = SpreadOfPage(FCurrentPage, count);
        // The design session's page is closed only when its elements belong to a page being
        // deleted.
        const bool editedGoes = m_designSession && std::any_of(selection.begin(), selection.end(), [this, book](int i) {
                                    return m_designSession->Elements() == &book->Page(i)->elem;
                                });
        try {
            DeleteBookPages(*book, m_project->Toc(), indexes);
        } catch (const TovexError &error) {
            AppLog().WriteError(QStringLiteral("Pages not deleted: ") + error.message());
            ShowError(m_window, FormatLangText(QStringLiteral("LANG_PAGES_NOT_DELETED"), error.message()));
            return;
        }
        if (editedGoes)
            m_designSession->ClosePage();
        // The current page stays the page it was; when it was deleted, its place is taken by the
        // page after it (or the last page).
        FCurrentPage = PageIndexAfterDeletion(FCurrentPage, selection, count);
        emit PagesDeleted(
            std::any_of(selection.begin(), selection.end(), [&spread](int i) { return spread.contains(i); }));
    }
    bkvw1->DeleteSelected();
    emit Modified();
}

// Returns false only when the book refused the move; a project without a book, or an empty list,
// returns true without any edit.
bool TPageStripController::bkvw1PageMoveStart(const QList<TPageItem *> &list, int insertIndex)
{
    TMBook *book = m_project->Book();
    if (!book)
        return true;
    std::vector<int> selection;
    QList<int> indexes;
    for (const TPageItem *item : list) {
        // Indexes follow the list's order, so selection.front() is the first listed item, the one
        // that becomes current.
        selection.push_back(item->Index());
        indexes << item->Index();
    }
    if (selection.empty())
        return true;
    try {
        MoveBookPages(*book, m_project->Toc(), indexes, insertIndex);
    } catch (const TovexError &error) {
        AppLog().WriteError(QStringLiteral("Pages not moved: ") + error.message());
        ShowError(m_window, FormatLangText(QStringLiteral("LANG_PAGES_NOT_MOVED"), error.message()));
        return false;
    }
    // The strip makes the first moved page current.
    AppLog().Write(QStringLiteral("move from: ") + QString::number(FCurrentPage));
    FCurrentPage = MovedPageIndex(selection.front(), selection, insertIndex);
    AppLog().Write(QStringLiteral("target: ") + QString::number(FCurrentPage));
    LastStripItem = list.value(0);
    emit PagesMoved();
    emit Modified();
    return true;
}

void TPageStripController::bkvw1KeyDown(QKeyEvent *event)
{
    // The key deletes as the strip's Delete command does, under the same rule.
    if (event->key() == Qt::Key_Delete && bkvw1->SelCount() > 0 && m_project->MayRun(DeleteCommand))
        DeleteSelectedPages();
}

// A double click with no current item, such as on an empty strip, asks for an import.
void TPageStripController::bkvw1DblClick()
{
    if (bkvw1->ItemIndex() == -1)
        emit AddRequested();
}

void TPageStripController::SelectAll1Click()
{
    bkvw1->SelectAll();
    bkvw1->viewport()->update();
}

// After an import into a book that had pages, the current and first items are unselected and the
// last item becomes current; otherwise the first item becomes current if none is.
void TPageStripController::SelectImportedPages(bool hadPages)
{
    const int count = bkvw1->Items().Count();
    if (hadPages && count > 0) {
        if (FCurrentPage >= 0 && FCurrentPage < count)
            bkvw1->Items()[FCurrentPage]->SetSelected(false);
        bkvw1->SetItemIndex(0);
        bkvw1->Items()[0]->SetSelected(false);
        bkvw1->SetItemIndex(count - 1);
    } else if (bkvw1->ItemIndex() == -1 && count > 0) {
        bkvw1->SetItemIndex(0);
    }
    ShowCurrentPage();
}

void TPageStripController::ShowCurrentPage()
{
    // The strip scrolled along with the pages as they arrived: it comes back to the page the editor
    // shows.
    bkvw1->ShowPage(bkvw1->ItemIndex());
}

// The current page returns to the first page each time a project opens.
void TPageStripController::ProjectOpened()
{
    FCurrentPage = 0;
    // Each page the loader added scrolled the strip on: the current first page comes into sight.
    bkvw1->horizontalScrollBar()->setValue(0);
}

// Only the deletion and change handlers are cleared; the move, key and double-click handlers stay
// set.
void TPageStripController::Detach()
{
    bkvw1->OnDeletion = nullptr;
    bkvw1->OnChange = nullptr;
    LastStripItem = nullptr;
}
