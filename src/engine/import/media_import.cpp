/*
 * Imports media files as pages of a book and copies single chosen files into the work folder.
 * work() goes through the list, and ImportMediaFile runs two steps for each file.
 * PrepareMediaFiles writes the page's files into the work folder's pages folder: a re-encoded
 * picture, or a byte copy with a PNG preview for SWF movies and videos. AddMediaPage then builds
 * the page element, fits it into the page and adds a table-of-contents entry. WrittenFiles removes
 * whatever PrepareMediaFiles wrote if it throws before the end. Skipped files and pages left
 * without a contents entry are gathered for reading once the worker has ended.
 */
#include "engine/import/media_import.h"

#include "common/file_kinds.h"
#include "common/fitting.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text_routines.h"
#include "engine/import/page_size.h"
#include "engine/import/video_preview.h"
#include "media/image_file.h"
#include "media/swf_header.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/toc_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Frames skipped before the one a video's preview shows.
constexpr int kVideoPreviewSkip = 5;

// path with its extension (from the last dot of the name) replaced by extension.
QString withExtension(const QString &path, const QString &extension)
{
    // Only the length of LowerExtension is used, so the original case is cut off as well. For
    // example, "a/b.PNG" becomes "a/b" followed by the new extension.
    return path.left(path.size() - LowerExtension(path).size()) + extension;
}

// Removes the files it holds unless released: what a failed import wrote must not stay behind.
class WrittenFiles
{
public:
    // Every file still listed is removed here; after release() the list is empty, so nothing is
    // removed.
    ~WrittenFiles()
    {
        for (const QString &file : std::as_const(m_files))
            QFile::remove(file);
    }
    void add(const QString &file) { m_files << file; }
    void release() { m_files.clear(); }

private:
    QStringList m_files;
};

} // namespace

QString ImportedFileName(const QString &folder, const QString &source)
{
    const QString name = QFileInfo(source).fileName();
    // The extension keeps the source's own case; only its length comes from LowerExtension. For
    // example, "Photo.JPG" gives folder + "Photo_" + GUID + ".JPG".
    const QString extension = name.right(LowerExtension(name).size());
    const QString base = name.left(name.size() - extension.size());
    return folder + base + QLatin1Char('_') + NewGuidString() + extension;
}

QString CopyElementFile(const QString &source)
{
    return CopyIntoWorkFolder(source, GetPagesDir(true));
}

QString CopyIntoWorkFolder(const QString &source, const QString &folder)
{
    const QFileInfo file(source);
    // canonicalPath is empty for a folder or file that does not exist, and the inside-check below
    // is then skipped. The appended "/" keeps a sibling such as "/work2" from matching the root
    // "/work".
    const QString workRoot = QDir(GetWorkRoot(true)).canonicalPath();
    const QString path = file.canonicalFilePath();
    // A file already in the work folder is used in place, with no copy made.
    if (!path.isEmpty() && !workRoot.isEmpty() && path.startsWith(workRoot + QLatin1Char('/')))
        return file.absoluteFilePath();
    if (!file.isFile())
        throw TovexError(QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(source)));
    if (!QDir().mkpath(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    // ImportedFileName joins the folder and the name directly, so the folder needs its trailing
    // slash.
    const QString target = ImportedFileName(WithTrailingSlash(folder), source);
    QFile input(source);
    if (!input.copy(target))
        throw TovexError(QStringLiteral("Cannot copy %1 into the work folder: %2")
                             .arg(QDir::toNativeSeparators(source), input.errorString()));
    return target;
}

struct TImportImageThread::MediaFiles
{
    enum Kind { Picture, Swf, Video };
    Kind kind = Picture;
    QString target;  // the copy in the pages folder
    QString preview; // the picture the page strip shows
    QString print;   // the page's print file
    QSize size;      // the content's own size
    // Set to false only for a video whose preview picture could not be made.
    bool hasPreview = true;
};

TImportImageThread::TImportImageThread(const WindowHandle &progressWindow, const WindowHandle &mainWindow,
                                       const QStringList &files, TFBProject *project, TMBook *book, TWorkFolder work,
                                       const PdfToolPaths &tools)
    : m_progressWindow(progressWindow), m_mainWindow(mainWindow), m_files(files), m_project(project), m_book(book),
      m_work(std::move(work)), m_tools(tools)
{
}

TImportImageThread::~TImportImageThread()
{
    stop();
}

void TImportImageThread::work()
{
    m_progressWindow.send(CM_PROGRESS_START);
    const int total = int(m_files.size());
    // A cancel is checked before each file, so the file being imported when the cancel comes is
    // finished first.
    for (int i = 0; i < total && !isCancelled(); ++i) {
        const QString &file = m_files.at(i);
        m_progressWindow.post(CM_PROGRESS_FILE, 0, 0, QFileInfo(file).fileName());
        // The page count is read fresh before each file, so each page's priority and contents
        // number follow the pages already in the chapter.
        ImportMediaFile(file, m_book->EnsureFirstChapter().Pages.Count());
        // A cancel seen during this file skips its progress step.
        if (isCancelled())
            break;
        m_progressWindow.send(CM_PROGRESS_STEP, i + 1, total);
    }
}

void TImportImageThread::reportEnd(Outcome outcome)
{
    // Only a failed job is logged; a cancel or a normal end adds no log line.
    if (outcome == Outcome::Failed)
        AppLog().WriteError(QStringLiteral("[ImportImage]: Error: ") + errorText());
    // Whatever went wrong, the progress dialog is still told that the job has ended.
    m_progressWindow.send(CM_PUBLISH_FINISH);
}

QString TImportImageThread::EndNotice() const
{
    if (m_withoutTocEntry.isEmpty())
        return QString();
    // One such file is named; with several, only their count is given.
    const QString which = m_withoutTocEntry.size() == 1
                              ? QStringLiteral("The page of %1 has").arg(m_withoutTocEntry.constFirst())
                              : QStringLiteral("%1 pages have").arg(m_withoutTocEntry.size());
    return QStringLiteral("%1 no entry in the table of contents: it already held %2 entries, the most a book may "
                          "have.")
        .arg(which)
        .arg(MaxTocEntries);
}

bool TImportImageThread::ImportMediaFile(const QString &source, int pageCount)
{
    AppLog().Write(QStringLiteral("Import image File:") + source);
    MediaFiles files;
    try {
        // Any std::exception, not only TovexError, turns into a skipped file: no page is added and
        // the source is kept in m_skipped.
        files = PrepareMediaFiles(source);
    } catch (const std::exception &e) {
        AppLog().WriteError(QStringLiteral("[AddPage] Skipped file: ") + source + QStringLiteral(": ") +
                            ExceptionText(e));
        m_skipped << source;
        return false;
    }
    AddMediaPage(source, files, pageCount);
    return true;
}

TImportImageThread::MediaFiles TImportImageThread::PrepareMediaFiles(const QString &source)
{
    const QString pagesDir = m_work.Files() + GetPagesDir(false);
    if (!QDir().mkpath(pagesDir))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(pagesDir)));
    if (!QFileInfo(source).isFile())
        throw TovexError(QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(source)));

    MediaFiles files;
    files.target = ImportedFileName(pagesDir, source);
    WrittenFiles written;

    // GIFs, like every file that is not a picture, take the byte-copy branch below and are not
    // re-encoded.
    if (IsImageFile(source, false) && LowerExtension(source) != QLatin1String(".gif")) {
        // BMP pages would be needlessly large, and a picture in a format we cannot write is kept as JPEG.
        if (LowerExtension(files.target) == QLatin1String(".bmp") || !CanSaveImageByExt(files.target))
            files.target = withExtension(files.target, QStringLiteral(".jpg"));
        // The target is registered before it is written, so a partial output is removed if
        // ResizeMediaImage throws.
        written.add(files.target);
        ResizeMediaImage(source, files.target);
    } else {
        // QFile::copy does not overwrite an existing file, so anything already at the target is
        // removed first.
        QFile::remove(files.target);
        written.add(files.target);
        if (!QFile::copy(source, files.target)) {
            AppLog().WriteError(QStringLiteral("[AddPage] Failed to copy file:") + source);
            throw TovexError(
                QStringLiteral("Cannot copy %1 into the pages folder.").arg(QDir::toNativeSeparators(source)));
        }
    }

    int width = 0;
    int height = 0;
    // The kind is decided from the copy's name, which keeps the source's extension in this branch.
    if (IsSwfFile(files.target)) {
        files.kind = MediaFiles::Swf;
        GetSwfSize(files.target, width, height);
        files.preview = withExtension(files.target, QStringLiteral(".png"));
        written.add(files.preview);
        // A renderer failure is only logged, so preview can name a PNG that was never made.
        MakeSwfThumbnail(files.target);
        files.print = files.target;
    } else if (IsVideoFileExt(files.target)) {
        files.kind = MediaFiles::Video;
        GetVideoSize(files.target, width, height);
        files.preview = withExtension(files.target, QStringLiteral(".png"));
        written.add(files.preview);
        // The preview is made from the source file, not from the copy.
        files.hasPreview = CreateVideoPreview(source, files.preview, kVideoPreviewSkip);
        // The book still takes it (the page shows its preview), but the reader must not meet a
        // silent black box: say so now.
        if (const QString problem = VideoBrowserProblem(files.target); !problem.isEmpty())
            AppLog().Write(QStringLiteral("Video %1 cannot be played by web browsers: %2.")
                               .arg(QFileInfo(source).fileName(), problem));
        // A video page prints its preview picture; an SWF page prints the movie itself.
        files.print = files.preview;
    } else {
        GetImageSize(files.target, width, height);
        files.preview = files.print = files.target;
    }
    files.size = QSize(width, height);
    // Past this point the files belong to the page, so they must stay on disk.
    written.release();
    return files;
}

void TImportImageThread::AddMediaPage(const QString &source, const MediaFiles &files, int pageCount)
{
    TMPage &page = *m_book->EnsureFirstChapter().Pages.Add();
    std::unique_ptr<TBasicVisualPageFileElement> owned;
    if (files.kind == MediaFiles::Video) {
        auto video = std::make_unique<TMVid>(&page.elem);
        // A preview that could not be made is not referred to.
        video->preview = files.hasPreview ? files.preview : QString();
        owned = std::move(video);
    } else {
        auto image = std::make_unique<TMImg>(&page.elem);
        image->SetIsSwf(files.kind == MediaFiles::Swf);
        owned = std::move(image);
    }
    // The reference stays valid after the move, because the element itself is not moved; only its
    // ownership passes to page.elem.
    TBasicVisualPageFileElement &element = *owned;
    page.elem.Add(std::move(owned));
    page.print = files.print;

    // The first page of the chapter sets the book's page size and the editor movie from its own
    // content and gets priority 1. A later page gets pageCount + 20, for example 23 when three
    // pages came before it.
    if (pageCount == 0) {
        ApplyPageSize();
        ResizeEditorMovie();
        element.priority = 1;
    } else {
        element.priority = pageCount + 20;
    }

    // The content's own size is fitted into the book's page box, which for the first page was just
    // set by ApplyPageSize.
    const QRect place = FitSizeInBox(files.size.width(), files.size.height(), m_book->pagewidth, m_book->pageheight);
    element.SetSrc(files.target);
    element.left = place.left();
    element.top = place.top();
    element.width = place.width();
    element.height = place.height();
    element.orgwd = files.size.width();
    element.orght = files.size.height();
    // Content without area (a movie with an empty stage) keeps its natural scale.
    element.scaleX = element.orgwd > 0 ? double(element.width) / element.orgwd : 1.0;
    element.scaleY = element.orght > 0 ? double(element.height) / element.orght : 1.0;

    m_mainWindow.send(CM_ADD_PAGE_THUMB, 0, 0, files.preview);
    try {
        const QString toc = m_work.Files() + GetTocFile(false);
        QDir().mkpath(QFileInfo(toc).path());
        // The entry takes the page's 1-based number and the source's name without its extensions.
        AddTocItem(toc, QFileInfo(source).completeBaseName(), pageCount + 1);
    } catch (const TocFull &e) {
        AppLog().WriteError(QStringLiteral("[AddPage] ") + e.message());
        m_withoutTocEntry << QFileInfo(source).fileName();
    } catch (const TovexError &e) {
        AppLog().WriteError(QStringLiteral("[AddPage] ") + e.message());
    }
}

void TImportImageThread::ResizeMediaImage(const QString &source, const QString &target)
{
    int width = 0;
    int height = 0;
    GetImageSize(source, width, height);
    QSize box(width, height);
    // For example, 3000 x 1500 is fitted into 2000 x 2000, 600 x 400 into 800 x 800, and 700 x 900
    // into its own size, because only one of its sides is below 800.
    if (width > 2000 || height > 2000)
        box = QSize(2000, 2000);
    else if (width < 800 && height < 800)
        box = QSize(800, 800);
    const QSize size = FitImageSize(width, height, box.width(), box.height());
    ResizeImageToFit(source, target, size.width(), size.height(), DefaultInterpolation);
}

void TImportImageThread::MakeSwfThumbnail(const QString &movie)
{
    TQuickPDF renderer(m_tools);
    // The renderer watches the worker's cancel flag, so a cancel can stop a long render.
    renderer.SetCancelFlag(&cancelFlag());
    try {
        renderer.RenderSwfToPng(movie);
    } catch (const TovexError &e) {
        AppLog().WriteError(QStringLiteral("[AddPage] ") + e.message());
    }
}

// A failure here is logged and the import goes on.
void TImportImageThread::ApplyPageSize()
{
    try {
        ::ApplyPageSize(*m_book, *m_project, VideoPictureSize);
    } catch (const TovexError &e) {
        AppLog().WriteError(QStringLiteral("[AddPage] ") + e.message());
    }
}

// A failure here is logged and the import goes on.
void TImportImageThread::ResizeEditorMovie()
{
    try {
        ::ResizeEditorMovie(*m_book, m_work);
    } catch (const TovexError &e) {
        AppLog().WriteError(QStringLiteral("[AddPage] ") + e.message());
    }
}
