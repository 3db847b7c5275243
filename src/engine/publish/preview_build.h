// The preview book in the work folder: its folder tree, the runtime files from the program folder,
// and the book's own files (mag.xml packed into the style archive, search.txt, toolbardata.xml).
#pragma once

#include "common/paths.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TFBBasicBg;
class TFBProject;
class TMBook;
class TTocXml;

// Every routine here works on the work folder it is given (the session's by default) and copies
// from the program folder, on the thread that owns the book; one build at a time uses a work
// folder. A source file that the program folder lacks is skipped (the routine says where this
// differs); a copy or write that fails although its source exists throws TovexError.

// Makes the work folder tree, each folder with a single-level creation, parents first. A work root
// that cannot be created is logged; the other failures are silent. True when every folder exists
// afterwards.
bool CreateWorkFolders(const TWorkFolder &work = TWorkFolder());

// Puts the loader movie, the HTML page, its scripts and the mobile viewer into the work folder,
// replacing what is there.
void CopyPreviewRuntimeFiles(const TWorkFolder &work = TWorkFolder());

// Places the picture of an image background in the files folder of work as "res/other/background"
// + the picture's extension and returns that reference ("/" separators) for the book's background
// box. When the picture no longer exists or lies outside work (BookFilePath), the program's
// background.jpg is placed instead and the reference names it, so the box never points at a file
// that was not written.
QString CopyBackgroundFile(const TFBBasicBg &background, const TWorkFolder &work = TWorkFolder());

// The most bytes of one page's search text that go into search.txt: a dense page of a real
// document (a dictionary, a price list in small print) holds some 30 KB of text.
constexpr qint64 MaxPageSearchTextBytes = qint64(1) << 20;
// The most bytes of page text search.txt carries for the whole book: 10,000 dense pages of 12 KB.
// The viewer holds the whole file as text, at some four times its size.
constexpr qint64 MaxBookSearchTextBytes = qint64(128) << 20;

// Writes search.txt of a book whose files are in work to path, page by page: for every page of
// its first chapter, the page's search text as one line (every line of the text followed by a
// blank) and a line holding a form feed; CR LF line ends, bytes otherwise as the text files hold
// them. A page text past MaxPageSearchTextBytes, or past what is left of MaxBookSearchTextBytes, is
// cut there (the log says so). Throws TovexError when the file cannot be written.
void WriteBookSearchText(const QString &path, const TMBook &book, const TWorkFolder &work = TWorkFolder());

// Builds the preview book from a book and its project settings. Holds both, owns neither; the build
// changes the book (stiff flags, background box, bookmark type and plugins).
class TFlashMaker
{
public:
    // toc: the open table of contents of the book, when one is open (not owned); work: the work
    // folder the book's files are in and the preview book is built in.
    TFlashMaker(TFBProject &project, TMBook &book, const TTocXml *toc = nullptr, TWorkFolder work = TWorkFolder());

    // First pass: loader movie, table of contents, bookmark settings, languages, flags, style archive.
    void CopyRuntimeFiles();
    // Second pass: settings applied to the book, mag.xml and the framework movie packed into the
    // style archive. Throws TovexError when the archive cannot take them; the loose files then stay.
    void BuildBook();

    void CopyBookSwf();
    // Starts an empty toc.xml in the work folder when the book has no open table of contents.
    void EnsureTocFile();
    void PrepareBookmarks();
    void CopyLanguages();
    // Replaces the work folder's flags with the program's.
    void CopyFlags();
    void CopyStyleFile();
    // A missing framework movie is logged and left out of the style archive.
    void CopyFrameworkFile();
    // Stiff pages, background box, toolbardata.xml and search.txt.
    void ApplySettings();
    void WriteSearchText();
    // Adds baseFolder + "mag.xml" and the framework movie to the style archive below baseFolder
    // (stored, at the archive's root, replacing entries of the same name) and deletes both loose
    // files. Files that do not exist are left out. Throws TovexError when packing fails; nothing
    // is deleted then.
    static void PackStyleFile(const QString &baseFolder);

    // Writes the settings the user accepted for the project into the book and settings before they
    // are applied (the application gives the settings dialog's AcceptedSettingsHook); empty while
    // none were accepted.
    std::function<void(TMBook &, TFBProject &)> SaveSettingsToBook;

private:
    TFBProject *m_project;
    TMBook *m_book;
    const TTocXml *m_toc;
    TWorkFolder m_work;
};
