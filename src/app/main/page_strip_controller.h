// The page strip of the design view (bkvw1) and the current page, which it alone keeps: the other
// parts of the window ask it (CurrentPage) and follow it (CurrentPageChanged). The strip holds one
// item per page of the open book, its thumbnail read after the item is made; deleting and moving
// pages in the strip deletes and moves them in the book and its table of contents. It follows the
// project session: the pages an import or a project's loader adds, the book let go of, a project
// opened. Owned by the main window. User-interface thread only.
#pragma once

#include <QList>
#include <QObject>

class QKeyEvent;
class QWidget;
class TBookViewer;
class TDesignSession;
class TMainWindowFrame;
class TPageItem;
class TProjectSession;

// The pages two facing editors show around page p of a book of pageCount pages: page 0 stands
// alone on the right, then 1 and 2, 3 and 4, and so on; -1 is no page (p = -1 counts as odd).
struct TSpread
{
    int left = -1;
    int right = -1;
    bool contains(int page) const { return page >= 0 && (page == left || page == right); }
    bool operator==(const TSpread &) const = default;
};
TSpread SpreadOfPage(int page, int pageCount);

class TPageStripController : public QObject
{
    Q_OBJECT
public:
    // None is owned: strip, the window's page strip, whose events the controller handles from now
    // on; project, whose book the strip shows and whose signals it follows; session, the design
    // session, which lets go of a page that is deleted or cleared away; window, over which the
    // strip's messages are shown.
    TPageStripController(TBookViewer *strip, TProjectSession *project, TDesignSession *session, QWidget *window);
    // Lets go of the strip's events (Detach).
    ~TPageStripController() override;

    // Runs the strip's commands of frame from now on: delete the marked pages, select all.
    void ConnectCommands(const TMainWindowFrame &frame);

    // The page the strip and the page editors work on: 0 while no page was chosen.
    int CurrentPage() const { return FCurrentPage; }
    // Page index, pressed in a page editor, becomes current, and the strip selects it; true when the
    // strip selected another page than before.
    bool ChoosePage(int index);
    // Makes the current page the strip's selected item, when the strip selects another page; true
    // when it did.
    bool SelectCurrentPage();

    // After an import into a book that had pages (hadPages) the last page is chosen; otherwise the
    // first, unless one is chosen. The strip shows the chosen page.
    void SelectImportedPages(bool hadPages);
    // Brings the strip's current page into view.
    void ShowCurrentPage();
    // The strip's items are no pages to delete from the book any more, and choosing one changes no
    // page.
    void Detach();

    // Deletes the marked pages from the book and its table of contents, then from the strip; when
    // the book cannot change, says why and leaves book, table of contents and strip as they were.
    void DeleteSelectedPages();
    void SelectAll1Click();
    // The strip's events.
    void bkvw1ChangeEx(TPageItem *item);
    void bkvw1Deletion(TPageItem *item);
    // Moves the pages of list in the book and its table of contents; false, after saying why, when
    // they cannot move (the strip then leaves them too).
    bool bkvw1PageMoveStart(const QList<TPageItem *> &list, int insertIndex);
    void bkvw1KeyDown(QKeyEvent *event);
    void bkvw1DblClick();

signals:
    // The user chose page index in the strip; spreadChanged when it stands on another spread than
    // the page current before.
    void CurrentPageChanged(int index, bool spreadChanged);
    // Pages were moved in the book; the first of them is current.
    void PagesMoved();
    // The marked pages were deleted from the book (their items go next); spreadChanged when the
    // current spread lost a page.
    void PagesDeleted(bool spreadChanged);
    // Every page of an opened project is in the strip.
    void Loaded();
    // Pages were added, deleted or moved.
    void Modified();
    // A double click where the strip shows no page.
    void AddRequested();

private:
    // A page that an import or a project's loader added: its item comes at once, its picture is
    // read later.
    void AddPageThumbnail(const QString &path);
    // Every page of an opened project has arrived: the strip follows its selection again and shows
    // the first page.
    void PagesLoaded();
    // Whether choosing an item makes its page current (off while an import adds pages).
    void AttachStripChange(bool attached);
    // Drops the items past the book's last page: those of pages an import that failed took out again.
    void DropItemsWithoutPages();
    // Empties the strip (the book it showed is gone or replaced); page 0 is current.
    void ClearStrip();
    // A project was opened: its first page is current and comes into sight.
    void ProjectOpened();
    void LoadPendingThumbnails();
    int PageCount() const;

    TBookViewer *bkvw1;
    TProjectSession *m_project;
    TDesignSession *m_designSession;
    QWidget *m_window;
    int FCurrentPage = 0;
    // The strip item the change handler last handled; cleared whenever an item is freed.
    TPageItem *LastStripItem = nullptr;
    // Strip items whose pictures are still to be read, by their Tag.
    QList<quintptr> m_pendingThumbnails;
    quintptr m_thumbnailSerial = 0;
};
