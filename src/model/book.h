// The book: its viewer settings, background box, bookmarks, chapters, pages and links, with the
// files book.xml (project mode), mag.xml (publish mode) and the page text for the page editor.
#pragma once

#include "model/book_object.h"
#include "model/buttons.h"
#include "model/page_elements.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// One target of a link.
class TMURL : public TMBasicObject
{
public:
    explicit TMURL(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMURL)

    QString src;
};

class TMURLs : public TMObjectList<TMURL>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMURLs)
};

// A link rectangle on a page with its targets.
class TMLink : public TMBasicObject
{
public:
    explicit TMLink(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMLink)

    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    TMURLs urls{this};
};

class TMLinks : public TMObjectList<TMLink>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMLinks)
};

// A page: written as "page", or as "spreadpage" while isSimplePage is true.
class TMPage : public TMBasicObject
{
public:
    explicit TMPage(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMPage)

    bool isSimplePage() const { return m_isSimplePage; }
    // Also names the node: "spreadpage" for true, "page" for false.
    void SetIsSimplePage(bool value);

    // The page as XML text for the page editor: a root "page" holding the page's attributes and its
    // elements (publish mode: no links), without declaration.
    QString GetPublishXML() const;

    qint64 bgcolor = 0xFFCCCCCC;
    double foldfx = 0.5;
    double shadows = 0.5;
    bool stiff = false;
    bool turningenabled = true;
    QString print;
    QString searchtxt;
    QString download;
    TBasicVisualPageElements elem{this};
    QString mobilefile1; // page files of the mobile version
    QString mobilefile2;
    QString pagethumb;
    QString photoviewthumb;
    TMLinks links{this};

private:
    bool m_isSimplePage = false;
};

class TMPages : public TMObjectList<TMPage>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMPages)

    // Moves the pages at indexes (decimal texts; left sorted by value) so that they stand, in
    // ascending order, before the page that stood at insertIndex (insertIndex == Count: at the
    // end). The pages themselves move, so pointers to them stay valid. A repeated index counts
    // once. Throws TovexError, before anything changes, for an index that is no page, a text that
    // is no number, or an insertIndex outside 0..Count.
    void MovePages(QStringList &indexes, int insertIndex);
    void MovePages(QList<int> indexes, int insertIndex);
    // Throws the TovexError MovePages throws for these arguments, changing nothing; returns when
    // MovePages would succeed.
    void CheckMove(const QList<int> &indexes, int insertIndex) const;
    // Deletes the pages at indexes (a repeated index counts once). Throws TovexError, before
    // anything changes, for an index that is no page.
    void DeletePages(const QList<int> &indexes);
    // Throws the TovexError DeletePages throws for indexes, changing nothing.
    void CheckIndexes(const QList<int> &indexes) const;
};

// Points the links of page that lead to another page of its book (the "#page=N" targets of its link
// rectangles, its elements that go to a page) at newNumber(N). A target newNumber gives 0 goes, and
// dropped(N) is told of it: a rectangle left without targets goes too, an element keeps no link.
void MapPageLinks(TMPage &page, const std::function<int(int)> &newNumber, const std::function<void(int)> &dropped);

// A chapter with its pages.
class TMChapter : public TMBasicObject
{
public:
    explicit TMChapter(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMChapter)

    TMPages Pages{this};
    QString bgsound;
    qint32 fade = 1000;
    qint64 bgcolor = 0xFFCCCCCC;
};

class TMChapters : public TMObjectList<TMChapter>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMChapters)
};

// The background box, written by its own writer (its own defaults are left out).
class TMBox : public TMBasicObject
{
public:
    explicit TMBox(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMBox)

    void SaveToXML(pugi::xml_node element, BookWriteMode mode) const override;

    QString anchors = QStringLiteral("0, 0, pw, ph");
    qint32 width = 0;
    qint32 height = 0;
    QString background;
    bool backgroundrepeat = false;
    QString scale9grid;
    double alpha = 1;
    qint32 pos = 0;
};

// Holder of the background box.
class TMBackground : public TMBasicObject
{
public:
    explicit TMBackground(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMBackground)

    TMBox box{this};
};

class TMBookmark : public TMBasicObject
{
public:
    // color is a pseudo-random value from 0 to 2147483646.
    explicit TMBookmark(PersistentNode *owner);
    TOVEX_PERSISTENT(TMBookmark)

    QString title;
    qint32 page = 1;
    quint32 color = 0;
};

class TMBookmarks : public TMObjectList<TMBookmark>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMBookmarks)
};

// The most chapters, pages, page elements, links and link addresses of all pages together, and
// bookmarks a book read from a file may hold. A real book has a few thousand pages at most (a
// 2,000-page catalogue is a large one) with a few dozen elements and links on a busy page; these
// leave room for five times that, while a book at every limit still opens and publishes (the
// mobile version included, whose description grows with each link) in well under a gigabyte, as
// bench/project_limits_bench.cpp measures.
constexpr qsizetype MaxBookChapters = 1000;
constexpr qsizetype MaxBookPages = 10000;
constexpr qsizetype MaxBookPageParts = 100000;
constexpr qsizetype MaxBookBookmarks = MaxBookPages;

// The root of the book tree. Used by one thread at a time.
class TMBook : public TMBasicObject
{
public:
    // A complete empty book: background with its box, no bookmarks, no chapters, a new uid.
    explicit TMBook(PersistentNode *owner = nullptr);
    TOVEX_PERSISTENT(TMBook)

    // Copies every property, the whole tree and the button settings.
    void Assign(const TMBasicObject &source) override;
    void AssignBook(const TMBook &source) { Assign(source); }
    // Makes this book what source is, button settings included, moving its chapters, pages,
    // elements and bookmarks instead of copying them: quick whatever the book's size. source is
    // left without chapters and bookmarks.
    void Take(TMBook &source);

    // book.xml also carries the button settings as a "buttons" element (project mode only).
    void SaveToXML(pugi::xml_node element, BookWriteMode mode) const override;
    // Throws TovexError, before anything is read, when element holds more chapters, pages, page
    // parts or bookmarks than the limits above allow.
    void LoadFromXML(pugi::xml_node element) override;

    // Reads book.xml into this book (not emptied first: what the file lacks keeps its value).
    // Throws TovexError for a missing or malformed file or a bad value; what was read stays.
    void LoadFromFile(const QString &fileName);
    // Writes book.xml (project mode) through a temporary file. Throws TovexError when it cannot.
    void SaveToFile(const QString &fileName) const;
    // Writes mag.xml (publish mode) as SaveToFile does.
    void SaveToFileForPublish(const QString &fileName) const;

    // The chapters, the pages of all chapters, the elements, links and link addresses of all pages
    // together, and the bookmarks, as a book read from a file counts them.
    struct Size
    {
        qsizetype chapters = 0;
        qsizetype pages = 0;
        qsizetype parts = 0;
        qsizetype bookmarks = 0;
    };
    Size CountSize() const;
    // The first list of a book of size that holds more than MaxBookChapters, MaxBookPages,
    // MaxBookPageParts or MaxBookBookmarks allow, in words ("10001 pages, more than the 10000 a book
    // may have"), or "" when none does. The one test of the opener and of whatever adds to a book,
    // so that what is saved opens again.
    static QString SizeProblem(const Size &size);

    // The book's pages are those of its first chapter, which also holds the background sound.
    // The number of pages; 0 for a book without chapters.
    int PageCount() const;
    // The page at index, 0 <= index < PageCount().
    TMPage *Page(int index) const;
    // The pages, or nullptr for a book without chapters.
    TMPages *Pages();
    const TMPages *Pages() const;
    // The first chapter, or nullptr for a book without chapters.
    TMChapter *FirstChapter();
    const TMChapter *FirstChapter() const;
    // The first chapter, made when the book has none.
    TMChapter &EnsureFirstChapter();

    // The button settings; the seven key codes and zoombar are book properties stored here.
    std::unique_ptr<TFBButtons> Buttons;

    QString version;
    QString title;
    QString uid;
    QString guipath = QStringLiteral("res/other/");
    QString gaaccount;
    QString lang;
    bool ignoresyslang = false;
    bool handcursor = false;
    bool reflection = false;
    double reflectionalpha = 0.25;
    bool reflectionfade = false;
    qint32 reflectionoffset = 0;
    bool pagesounds = true;
    bool minimode = true;
    qint32 miniwidth = 400;
    qint32 miniheight = 300;
    qint32 rotate = 0;
    bool useminfixzoom = true;
    double zoominit = 0.5;
    double zoomminscale = 0.1;
    double zoommaxscale = 5;
    bool zoomliquidscaling = true;
    qint32 zoomsteps = 1;
    QString zoomsnap = QStringLiteral("1,3,5");
    bool zoomwheel = false;
    bool zoomdoubleclick = false;
    bool bggradient = false;
    double dragspeed = 0.5;
    QString dragarea = QStringLiteral("top,middle,bottom");
    QString dragrange = QStringLiteral("auto");
    bool autoMove = false;
    bool centercovers = true;
    bool ltr = true;
    qint64 bgcolor = 0xCCCCCC;
    double pagethickness = 0.2;
    qint32 pagewidth = 0;
    qint32 pageheight = 0;
    qint32 marginleft = 20;
    qint32 marginright = 20;
    qint32 margintop = 70;
    qint32 marginbottom = 75;
    double spinecurvature = -0.5;
    quint32 spinecolor = 0xCCCCCC;
    bool fullscreenopened = false;
    QString plugins;
    QString pluginpath = QStringLiteral("plugins/");
    TMBackground background{this};
    TMBookmarks bookmarks{this};
    TMChapters Chapters{this};
    QString bookmarktype = QStringLiteral("tag");
    QString password;
    qint32 pwstart = 0;
    bool simplepage = false;
    QString searchindex;
    bool searchclear = false;
    qint32 printmaxpages = 30;
    qint32 printthumbsperpage = 30;
    bool printselectcurrent = true;
    bool printstretch = true;
    QString thumbloadtext;
    QString thumbpath = QStringLiteral("res/thumbnails/thumb_{{num}}.png");
    bool thumbstatic = true;
    bool thumbauto = true;
    bool pagepreview = true;
    double thumbscale = 0.2;
    bool alwayshowthumb = false;
    QString elvoextension = QStringLiteral("swf");
    double foldfx = 0.5;
    QString flagpath = QStringLiteral("res/flags/");
    qint32 startpage = 1;
    double slidedelay = 3;
    bool sliderepeat = false;
    bool slidestart = false;
    bool cornerhint = false;
    qint32 maxloaded = 30;
    QString langpath = QStringLiteral("res/languages/");
    QString download;
    QString errorlevel = QStringLiteral("NONE");

private:
    // Read and write access of the book properties held in Buttons.
    template <auto Member> auto buttonValue() const { return (*Buttons).*Member; }
    template <auto Member>
    void setButtonValue(std::remove_cvref_t<decltype(std::declval<TFBButtons &>().*Member)> value)
    {
        (*Buttons).*Member = value;
    }

    void saveToFile(const QString &fileName, BookWriteMode mode) const;
};

// Makes dest a copy of source, button settings included.
void CopyBook(const TMBook &source, TMBook &dest);
