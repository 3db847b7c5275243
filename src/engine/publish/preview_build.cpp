/*
 * Builds the preview book in a work folder: it creates the folder tree, copies the viewer's
 * runtime files from the program folder and writes the book's own files. TFlashMaker works in two
 * passes on a book and project it does not own. CopyRuntimeFiles comes first; its PrepareBookmarks
 * edits the book, so it must run before BuildBook saves mag.xml. BuildBook then applies the
 * settings, which writes toolbardata.xml and search.txt. It saves mag.xml and the page links and
 * words, and packs mag.xml with the framework movie into the style archive that CopyStyleFile
 * placed.
 */
#include "engine/publish/preview_build.h"

#include "engine/publish/page_links.h"
#include "engine/publish/text_output.h"
#include "engine/publish/word_positions.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text_routines.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "storage/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Copies a runtime file, replacing the target. False when the program folder lacks the source.
bool copyRuntimeFile(const QString &from, const QString &to)
{
    // A missing source is not an error here; each caller decides whether to log it or to ignore
    // the false result.
    if (!QFileInfo(from).isFile())
        return false;
    if (!CopyFileOverwrite(from, to))
        throw TovexError(QStringLiteral("Could not copy %1 to %2.")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
    return true;
}

// overwrite picks CopyFolderOverwrite; otherwise CopyFolder runs, and the header of CopyFlags says
// existing files stay with it. A missing source folder is skipped silently.
void copyRuntimeFolder(const QString &from, const QString &to, bool overwrite)
{
    if (!QFileInfo(from).isDir())
        return;
    if (!(overwrite ? CopyFolderOverwrite(from, to) : CopyFolder(from, to)))
        throw TovexError(QStringLiteral("Could not copy the folder %1 to %2.")
                             .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

// The cover rule of the viewer: the sheet after the front cover and the last sheet carry the
// cover's stiffness, every other page the inner pages'. Index 1 is tested first, so in books of
// two or three pages it wins over the rule for the last two pages.
void applyStiffPages(TMPages &pages, bool hardcover, bool hardpage)
{
    // Worked cases with n pages. n = 6 gives page 1 and pages 4–5 the cover's stiffness and pages
    // 0, 2 and 3 the inner stiffness. n = 5 gives 1 and 4 the cover's and 0, 2 and 3 the inner. n
    // = 2 gives both pages the cover's. n = 1 gives page 0 the cover's, because n - 2 is -1.
    const int n = pages.Count();
    // With neither flag set, every page is flexible, whatever the rule below would give.
    if (!hardcover && !hardpage) {
        for (int i = 0; i < n; ++i)
            pages[i]->stiff = false;
        return;
    }
    // In an even book the n - 2 branch sets both last pages at once, so the n - 1 branch only acts
    // for odd counts.
    const bool even = n % 2 == 0;
    for (int i = 0; i < n; ++i) {
        if (i == 1) {
            pages[1]->stiff = hardcover;
        } else if (i == n - 2) {
            if (even) {
                pages[n - 2]->stiff = hardcover;
                pages[n - 1]->stiff = hardcover;
            } else {
                pages[n - 2]->stiff = hardpage;
            }
        } else if (i == n - 1) {
            if (!even)
                pages[n - 1]->stiff = hardcover;
        } else {
            pages[i]->stiff = hardpage;
        }
    }
}

// The bytes of a page's search file, at most limit of them (cut back to the start of a UTF-8
// character, with a log line); empty when there is none.
QByteArray readSearchFile(const QString &searchFile, const TWorkFolder &work, qint64 limit)
{
    const QString path = work.BookFilePath(searchFile);
    // BookFilePath gives an empty path for a name it will not resolve in the work folder; such a
    // page simply has no search text.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    if (file.size() <= limit)
        return file.readAll();
    // One byte past the limit is read so that the byte at index limit can be tested. If it is a
    // UTF-8 continuation byte, end backs up to the lead byte of its character, and truncate drops
    // that whole character. With limit 4 and a three-byte character at bytes 2–4, end goes 4 → 3 →
    // 2.
    QByteArray text = file.read(limit + 1);
    qsizetype end = std::min(text.size(), qsizetype(limit));
    // A UTF-8 character whose bytes run past the limit is left out whole.
    if (end < text.size())
        while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
            --end;
    text.truncate(end);
    // The sizes are logged in whole KB (>> 10), so a cut under 1 KB reports 0.
    AppLog().Write(QStringLiteral("The search text %1 is cut to its first %2 KB (the file holds %3 KB).")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(end >> 10)
                       .arg(file.size() >> 10));
    return text;
}

// Appends a page's search text as one line: each of its lines (ended by CR, LF or CR LF) followed
// by a blank. Adds at most text.size() + 1 bytes.
void appendSearchLine(QByteArray &out, const QByteArray &text)
{
    // An empty text adds nothing at all, not even a blank.
    if (text.isEmpty())
        return;
    const qsizetype start = out.size();
    // The output never outgrows the input: a CR LF pair shrinks to one blank. So text.size() + 1
    // bytes is enough, and the one extra byte covers a last line without an end.
    out.resize(start + text.size() + 1);
    char *o = out.data() + start;
    const char *p = text.constData();
    const char *const end = p + text.size();
    bool lineOpen = false;
    while (p < end) {
        const char c = *p++;
        // Example: "a\r\nb" becomes "a b " and "a\n" becomes "a ". An empty line still yields its
        // own blank.
        if (c == '\r' || c == '\n') {
            *o++ = ' ';
            if (c == '\r' && p < end && *p == '\n')
                ++p;
            lineOpen = false;
        } else {
            *o++ = c;
            lineOpen = true;
        }
    }
    if (lineOpen)
        *o++ = ' ';
    // Gives back the room reserved above but not written.
    out.truncate(o - out.constData());
}

} // namespace

// Only single-level mkdir is used, so a folder whose parent could not be made fails too. The
// failure shows in the result, not in the log.
bool CreateWorkFolders(const TWorkFolder &work)
{
    const QString root = work.Root(true);
    QDir dir;
    if (!dir.exists(root) && !dir.mkdir(root))
        AppLog().Write(QStringLiteral("Failed to create temp folder"));
    bool ok = QFileInfo(root).isDir();
    for (const QString &relative : WorkFolderLayout()) {
        const QString folder = root + relative;
        if (!dir.exists(folder))
            dir.mkdir(folder);
        // isDir is tested before ok, so every folder is still tried after an earlier failure.
        ok = QFileInfo(folder).isDir() && ok;
    }
    return ok;
}

// The results are ignored: runtime files the program folder lacks are simply not there. Only the
// mobile folder is copied with overwrite.
void CopyPreviewRuntimeFiles(const TWorkFolder &work)
{
    const QString root = work.Root(true);
    const QString files = work.Files();
    copyRuntimeFile(GetAppBookSwf(true), root + GetBookSwf(false));
    copyRuntimeFile(GetAppIndexFile(true), root + GetIndexFile(false));
    copyRuntimeFile(GetAppExpressInstallFile(true), files + GetExpressInstallFile(false));
    copyRuntimeFile(GetAppSwfAddressFile(true), files + GetSwfAddressFile(false));
    copyRuntimeFile(GetAppSwfObjectFile(true), files + GetSwfObjectFile(false));
    copyRuntimeFolder(GetAppMobileDir(true), files + GetMobileDir(false), true);
}

QString CopyBackgroundFile(const TFBBasicBg &background, const TWorkFolder &work)
{
    const QString filesFolder = work.Files();
    // Only a picture of the work folder is taken: a path elsewhere comes from a crafted project.
    const QString source = work.BookFilePath(background.filename);
    const QString suffix = QFileInfo(source).suffix();
    const QString otherDir = GetOtherDir(false);
    if (!source.isEmpty() && QFileInfo(source).isFile()) {
        const QString relative =
            otherDir + QStringLiteral("background") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        copyRuntimeFile(source, filesFolder + relative);
        return PathToUrl(relative);
    }
    const QString fallback = GetAppBackgroundDir(true) + QStringLiteral("background.jpg");
    const QString relative = otherDir + QStringLiteral("background.jpg");
    AppLog().Write(QStringLiteral("Background file %1 not found: using the program's background.jpg")
                       .arg(QDir::toNativeSeparators(source)));
    if (!copyRuntimeFile(fallback, filesFolder + relative))
        AppLog().Write(QStringLiteral("Background file %1 not found").arg(QDir::toNativeSeparators(fallback)));
    return PathToUrl(relative);
}

// room is the budget left for the whole book. Each page may read at most the smaller of room and
// the per-page cap, and room shrinks by the line written, blanks included, so it can end slightly
// below zero.
void WriteBookSearchText(const QString &path, const TMBook &book, const TWorkFolder &work)
{
    // Ends the page's line, then puts the form feed on a line of its own.
    static const QByteArray pageEnd = "\r\n\f\r\n";
    TFileOutput out(path);
    const TMPages *pages = book.Pages();
    qint64 room = MaxBookSearchTextBytes;
    QByteArray line;
    for (int i = 0; pages && i < pages->Count(); ++i) {
        line.clear();
        if (room > 0) {
            appendSearchLine(line,
                             readSearchFile((*pages)[i]->searchtxt, work, std::min(room, MaxPageSearchTextBytes)));
            room -= line.size();
            // This is logged once: after room reaches zero the block is skipped, and the later
            // pages write only pageEnd. Every page therefore still has its page end. The pages are
            // named 1-based, from i + 2.
            if (room <= 0 && i + 1 < pages->Count())
                AppLog().Write(QStringLiteral("The search text of pages %1 to %2 is left out: the book's search text "
                                              "is at its limit of %3 MB.")
                                   .arg(i + 2)
                                   .arg(pages->Count())
                                   .arg(MaxBookSearchTextBytes >> 20));
        }
        line += pageEnd;
        out.Write(std::string_view(line.constData(), size_t(line.size())));
    }
    out.Commit();
}

TFlashMaker::TFlashMaker(TFBProject &project, TMBook &book, const TTocXml *toc, TWorkFolder work)
    : m_project(&project), m_book(&book), m_toc(toc), m_work(std::move(work))
{
}

void TFlashMaker::CopyRuntimeFiles()
{
    // The book swf, toc, bookmark settings, languages, flags and style archive are set up in this
    // order; only PrepareBookmarks changes the book.
    CopyBookSwf();
    EnsureTocFile();
    PrepareBookmarks();
    CopyLanguages();
    CopyFlags();
    CopyStyleFile();
}

void TFlashMaker::BuildBook()
{
    // The settings change the book, so they must be applied before SaveToFileForPublish writes it.
    ApplySettings();
    m_book->SaveToFileForPublish(m_work.Files() + GetMagFile(false));
    WritePageLinks(m_work.Files(), *m_book);
    WritePageWords(m_work.Files(), *m_book, m_work);
    // The framework movie has to be in the files folder before PackStyleFile looks for it; if it
    // is missing, only mag.xml is packed.
    CopyFrameworkFile();
    PackStyleFile(m_work.Files());
}

void TFlashMaker::CopyBookSwf()
{
    copyRuntimeFile(GetAppBookSwf(true), m_work.Root(true) + GetBookSwf(false));
}

void TFlashMaker::EnsureTocFile()
{
    if (!m_toc)
        TTocXml empty(m_work.Files() + GetTocFile(false));
}

void TFlashMaker::PrepareBookmarks()
{
    m_book->bookmarktype = QStringLiteral("tag");
    // Only "bookmarkbox, " with its trailing comma and blank is replaced.
    m_book->plugins =
        ReplaceAll(m_book->plugins, QStringLiteral("bookmarkbox, "), QStringLiteral("bookmarks, anchors, "));
}

void TFlashMaker::CopyLanguages()
{
    copyRuntimeFolder(GetAppLanguagesDir(true), m_work.Files() + GetLanguagesDir(false), false);
}

void TFlashMaker::CopyFlags()
{
    const QString target = m_work.Files() + GetFlagsDir(false);
    // The program's flags are copied without overwrite into an emptied folder, so no flag from an
    // earlier build remains. mkpath leaves the folder there even when the program has no flags.
    DeleteFolder(target);
    copyRuntimeFolder(GetAppFlagsDir(true), target, false);
    QDir().mkpath(target);
}

void TFlashMaker::CopyStyleFile()
{
    copyRuntimeFile(GetAppStyleFile(true), m_work.Files() + GetStyleFile(false));
}

void TFlashMaker::CopyFrameworkFile()
{
    if (!copyRuntimeFile(GetAppFrameworkFile(true), m_work.Files() + GetFrameworkFile(false)))
        AppLog().Write(
            QStringLiteral("Framework movie %1 not found").arg(QDir::toNativeSeparators(GetAppFrameworkFile(true))));
}

void TFlashMaker::ApplySettings()
{
    // The hook is optional; without it the project settings are applied as they stand.
    if (SaveSettingsToBook)
        SaveSettingsToBook(*m_book, *m_project);

    if (TMPages *pages = m_book->Pages())
        applyStiffPages(*pages, m_project->hardcover, m_project->hardpage);

    const TFBBackground &g = m_project->background;
    TMBox &box = m_book->background.box;
    // The picture and colour cases set anchors; the gradient case keeps the box's previous
    // anchors. Gradient arguments go in the order type, second colour, first colour.
    if (g.usefile) {
        box.background = QStringLiteral("image(####)").replace(QStringLiteral("####"), CopyBackgroundFile(g, m_work));
        box.anchors = g.anchors;
    } else if (g.usegradient) {
        box.background = QStringLiteral("gradient(%1,%2,%3)").arg(g.gradienttype).arg(g.color2).arg(g.color);
    } else {
        box.background = QStringLiteral("color(%1)").arg(g.color);
        box.anchors = QStringLiteral("0,0,pw,ph");
    }
    box.backgroundrepeat = g.backgroundrepeat;
    box.width = g.width;
    box.height = g.height;
    box.scale9grid = g.scale9grid;
    box.alpha = g.alpha;

    // This comes after the background box is set and before the search text is written, both into
    // the work folder's files.
    SaveNavTemplate(m_work.Files() + GetOtherDir(false) + QStringLiteral("toolbardata.xml"));
    WriteSearchText();
}

void TFlashMaker::WriteSearchText()
{
    WriteBookSearchText(m_work.Files() + GetSearchFile(false), *m_book, m_work);
}

void TFlashMaker::PackStyleFile(const QString &baseFolder)
{
    const QString base = WithTrailingSlash(baseFolder);
    QStringList files;
    for (const QString &name : {GetMagFile(false), GetFrameworkFile(false)}) {
        if (QFileInfo(base + name).isFile())
            files << base + name;
    }
    // With neither file present, the archive is left untouched.
    if (files.isEmpty())
        return;
    const QString archive = base + GetStyleFile(false);
    QString error;
    if (!AddFilesToZip(archive, files, base, &error))
        throw TovexError(QStringLiteral("Could not pack the book into the style archive %1: %2")
                             .arg(QDir::toNativeSeparators(archive), error));
    // The loose files are removed only after a successful pack; a failed removal is logged, not
    // thrown.
    for (const QString &file : files) {
        if (!QFile::remove(file))
            AppLog().Write(QStringLiteral("Could not delete %1").arg(QDir::toNativeSeparators(file)));
    }
}
