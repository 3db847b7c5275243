#include "engine/publish/publish_thread.h"

#include "common/error.h"
#include "common/file_kinds.h"
#include "common/fitting.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/publish/html_page.h"
#include "engine/publish/mobile_output.h"
#include "engine/publish/offline_bundle.h"
#include "engine/publish/page_links.h"
#include "engine/publish/text_output.h"
#include "engine/publish/word_positions.h"
#include "engine/publish/zoom_pictures.h"
#include "media/image_file.h"
#include "media/page_thumbnail.h"
#include "media/swf_header.h"
#include "media/swf_movie.h"
#include "platform/shell.h"
#include "storage/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace {

constexpr int ProgressTotal = 30;

// "page n: file" for every page whose own picture, movie or video (its first element's file) is
// gone from the work folder.
QStringList missingPageFiles(const TMBook &book, const TWorkFolder &work)
{
    QStringList missing;
    if (book.PageCount() == 0)
        return missing;
    const TMPages &pages = *book.Pages();
    for (int i = 0; i < pages.Count(); ++i) {
        const auto *file =
            pages[i]->elem.Count() > 0 ? dynamic_cast<const TBasicVisualPageFileElement *>(pages[i]->elem[0]) : nullptr;
        if (!file || file->src().isEmpty() || IsHttpUrl(file->src()))
            continue;
        const QString source = work.BookFilePath(file->src());
        if (!QFileInfo(source).isFile())
            missing << QStringLiteral("page %1: %2").arg(i + 1).arg(source.isEmpty() ? file->src() : source);
    }
    return missing;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Copies source over destination. False when there is no source file; throws TovexError when
// the source exists but cannot be copied.
bool copyFileOver(const QString &source, const QString &destination)
{
    if (!isFile(source))
        return false;
    const QFileInfo target(destination);
    if (target.exists() && target.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return true;
    QFile::remove(destination);
    QFile from(source);
    if (!from.copy(destination))
        throw TovexError(QStringLiteral("Cannot copy %1 to %2: %3").arg(source, destination, from.errorString()));
    return true;
}

// Creates folder (one level) when missing. Throws TovexError when it cannot be created.
void makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkdir(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(folder));
}

void makeFolderPath(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(folder));
}

// Copies a folder tree of the work folder (files that exist in the target stay); a missing
// source is skipped.
void copyWorkFolder(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isDir())
        return;
    if (!CopyFolder(source, target))
        throw TovexError(QStringLiteral("Cannot copy the folder %1 to %2.").arg(source, target));
}

// The extension of the last path component with its dot and letter case (".PNG"), or empty.
QString extensionOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// path with its extension replaced by extension.
QString withExtension(const QString &path, const QString &extension)
{
    return path.left(path.size() - extensionOf(path).size()) + extension;
}

// The page number in names: at least four digits.
QString paddedNumber(int number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Pixel size of a page side: halves go to the even neighbour.
int scaledSide(int side, double scale)
{
    return static_cast<int>(std::nearbyint(side * scale));
}

// Writes the picture a published movie shows beside it (page_0001.swf -> page_0001.jpg, or .png),
// so that a book opened from disk, where the browser lets the viewer load pictures but not read
// files, still shows it. A movie without a picture (a drawn Flash movie) gets none.
void writeMoviePicture(const QString &movie)
{
    QFile file(movie);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const std::optional<swfmovie::FirstFrame> frame = swfmovie::ReadFirstFrame(file.readAll());
    file.close();
    if (!frame || frame->picture.isEmpty())
        return;
    const QByteArray &picture = frame->picture;
    if (picture.startsWith("\xFF\xD8")) {
        SaveFileBytes(withExtension(movie, QStringLiteral(".jpg")), picture);
    } else if (picture.startsWith("\x89PNG")) {
        SaveFileBytes(withExtension(movie, QStringLiteral(".png")), picture);
    } else {
        const QImage image = QImage::fromData(picture);
        if (!image.isNull() && !image.save(withExtension(movie, QStringLiteral(".png"))))
            throw TovexError(QStringLiteral("Cannot write the picture of %1.").arg(movie));
    }
}

} // namespace

void CheckPublishBookName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw TovexError(QStringLiteral("Please input a correct file name: the name is empty."));
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw TovexError(QStringLiteral("Please input a correct file name: \"%1\" cannot name a folder.").arg(name));
}

QString PublishOutputRoot(const QString &outputFolder, const QString &bookName)
{
    if (outputFolder.trimmed().isEmpty())
        throw TovexError(QStringLiteral("Path is illegal: no output folder was chosen."));
    CheckPublishBookName(bookName);
    // Every step names its files from here, and the archives name their entries relative to it:
    // a relative folder is taken from the current folder once, before anything is written.
    return WithTrailingSlash(QDir(outputFolder).absolutePath()) + bookName + QLatin1Char('/');
}

TPublishThread::TPublishThread(const WindowHandle &progress, const TFBProject &project, const TMBook &book,
                               const QString &outputFolder, const QString &bookName, const TPublishOptions &options,
                               TPublishPrompt *prompt)
    : m_progress(progress), m_outputFolder(outputFolder), m_bookName(bookName), m_options(options), m_prompt(prompt)
{
    m_project.Assign(project);
    CopyBook(book, m_book);
    if (const TXMLData *navTemplate = NavTemplate())
        m_navTemplate.Assign(*navTemplate);
}

TPublishThread::~TPublishThread()
{
    stop();
}

bool TPublishThread::MobileVersionRequested() const
{
    return m_options.mobileVersion && m_project.settings.genmobile;
}

void TPublishThread::postProgress(int step) const
{
    m_progress.post(CM_PROGRESS_STEP, step, ProgressTotal);
}

void TPublishThread::beginStep(const char *logLine, int progress)
{
    throwIfCancelled();
    AppLog().Write(QLatin1String(logLine));
    postProgress(progress);
}

// A format number without a container of its own.
static TovexError unknownFormat(int publishType)
{
    return TovexError(QStringLiteral("The book cannot be published: %1 is no known output format.").arg(publishType));
}

void TPublishThread::work()
{
    const QString root = PublishOutputRoot(m_outputFolder, m_bookName);
    AppLog().Write(QStringLiteral("Output:") + root);
    // A format without a container of its own would leave a half-made folder reported as published.
    if (m_options.publishType < PublishHtml || m_options.publishType > PublishScreenSaver)
        throw unknownFormat(m_options.publishType);
    // A book whose pages lost their files would be published with empty pages.
    if (const QStringList missing = missingPageFiles(m_book, m_options.work); !missing.isEmpty()) {
        constexpr int Named = 10;
        QString list = missing.mid(0, Named).join(QStringLiteral("\n"));
        if (missing.size() > Named)
            list += QStringLiteral("\n(and %1 more)").arg(missing.size() - Named);
        throw TovexError(QStringLiteral("The book cannot be published: the files of %1 of its pages are missing:\n%2")
                             .arg(missing.size())
                             .arg(list));
    }

    if (!IsFolderEmpty(root)) {
        const TOutputAnswer answer = m_prompt ? m_prompt->AskReplaceOutput(root) : TOutputAnswer::Cancel;
        if (answer == TOutputAnswer::Cancel) {
            AppLog().Write(QStringLiteral("Cancel to clear output folder."));
            m_progress.post(CM_PROGRESS_CANCEL);
            return;
        }
        throwIfCancelled();
        if (answer == TOutputAnswer::Replace && !DeleteFolder(root))
            throw TovexError(QStringLiteral("The output folder %1 could not be cleared.").arg(root));
    }
    makeFolder(root);

    switch (m_options.publishType) {
    case PublishHtml:
        AppLog().Write(QStringLiteral("HtmlPublishFiles"));
        HtmlPublishFiles(root);
        break;
    case PublishZip:
        AppLog().Write(QStringLiteral("ZipPublishFiles"));
        ZipPublishFiles(root);
        break;
    case PublishExe:
    case PublishScreenSaver:
        AppLog().Write(QStringLiteral("EXEPublishFiles"));
        EXEPublishFiles(root, m_options.publishType == PublishScreenSaver);
        break;
    case PublishApp:
        AppLog().Write(QStringLiteral("APPPublishFiles"));
        APPPublishFiles(root);
        break;
    case PublishSwf:
        AppLog().Write(QStringLiteral("SWFPublishFiles"));
        SWFPublishFiles(root);
        break;
    default:
        throw unknownFormat(m_options.publishType);
    }
    throwIfCancelled();

    AppLog().Write(QStringLiteral("CM_PUBLISH_FINISH"));
    m_progress.post(CM_PUBLISH_FINISH);
    if (m_options.openOutput)
        OpenInExplorer(root, false);
}

void TPublishThread::reportEnd(Outcome outcome)
{
    if (outcome == Outcome::Done)
        return;
    if (outcome == Outcome::Cancelled)
        AppLog().Write(QStringLiteral("Publishing stopped."));
    else
        AppLog().WriteError(QStringLiteral("Publish: Error: ") + errorText());
    m_progress.post(CM_PROGRESS_CANCEL);
}

void TPublishThread::PublishCommonFiles(const QString &root)
{
    const QString fd = AppendFilesDir(root);
    beginStep("CreateFolders", 1);
    CreateFolders(root);
    beginStep("CopyPublishPreloader", 2);
    CopyPublishPreloader(root);
    beginStep("CopyPublishDownloads", 3);
    CopyPublishDownloads();
    beginStep("CopyPublishSounds", 4);
    CopyPublishSounds(fd);
    beginStep("CopyPublishOtherFiles", 5);
    CopyPublishOtherFiles(fd);
    beginStep("CopyLanguageFiles", 6);
    CopyLanguageFiles(fd);
    beginStep("CopyFlags", 7);
    CopyFlags(fd);
    beginStep("CopyPublishPages", 8);
    CopyPublishPages(fd);
    beginStep("CreatePublishMagXML", 19);
    CreatePublishMagXML(fd);
}

void TPublishThread::HtmlPublishFiles(const QString &root)
{
    const QString fd = AppendFilesDir(root);
    PublishCommonFiles(root);
    if (MobileVersionRequested()) {
        throwIfCancelled();
        postProgress(20);
        CopyPublishMobileHTMLFiles(fd, m_project);
    }
    beginStep("CopyPublishIndexFile", 21);
    CopyPublishIndexFile(root);
    beginStep("CopyHtmlFiles", 22);
    CopyHtmlFiles(fd);
    beginStep("CopyPublishHTMLFiles", 30);
    CopyPublishHTMLFiles(fd);
    // Last, so that it carries every file written above.
    WriteOfflineBundle(fd);
}

void TPublishThread::CreateFolders(const QString &root)
{
    const QString fd = AppendFilesDir(root);
    makeFolder(fd);
    makeFolder(fd + GetResDir(false));
    makeFolder(fd + GetFlagsDir(false));
    makeFolder(fd + GetDownloadsDir(false));
    makeFolder(fd + GetOtherDir(false));
    makeFolder(fd + GetPagesDir(false));
    if (m_project.settings.genthumbnail)
        makeFolder(fd + GetThumbnailsDir(false));
    if (m_project.settings.genmobile)
        makeFolder(fd + GetMobileResDir(false));
    makeFolder(fd + GetSoundsDir(false));
    makeFolder(fd + GetLanguagesDir(false));
}

void TPublishThread::CopyPublishPreloader(const QString &root)
{
    const QString loader = m_options.work.Root(true) + GetBookSwf(false);
    if (isFile(loader))
        SetSwfSize(loader, AppendFilesDir(root) + QStringLiteral("book.swf"), m_project.swfwd, m_project.swfht);
}

void TPublishThread::CopyPublishDownloads()
{
    // The downloads folder is made by CreateFolders and stays empty.
}

void TPublishThread::CopyPublishSounds(const QString &fd)
{
    TMChapter *chapter = m_book.FirstChapter();
    if (!chapter)
        return;
    const QString relative = GetSoundsDir(false) + QStringLiteral("bg.mp3");
    if (copyFileOver(m_options.work.BookFilePath(chapter->bgsound), fd + relative))
        chapter->bgsound = PathToUrl(relative);
}

void TPublishThread::CopyPublishOtherFiles(const QString &fd)
{
    publishBackground(fd);
    publishLogo(fd);
    if (m_book.Buttons->toc)
        copyFileOver(m_options.work.Files() + GetTocFile(false), fd + GetTocFile(false));
    copyFileOver(m_options.work.Files() + GetSearchFile(false), fd + GetSearchFile(false));
    // The word positions are read while the pages still name their search text.
    WritePageWords(fd, m_book, m_options.work);
    copyFileOver(GetAppStyleFile(true), fd + GetStyleFile(false));
}

void TPublishThread::publishBackground(const QString &fd)
{
    const TFBBackground &background = m_project.background;
    if (!background.usefile)
        return;
    QString relative = GetBackgroundDir(false) + QStringLiteral("background") + extensionOf(background.filename);
    if (!copyFileOver(m_options.work.BookFilePath(background.filename), fd + relative)) {
        // The box names the file that is really there: the fallback picture is a JPEG.
        relative = GetBackgroundDir(false) + QStringLiteral("background.jpg");
        if (!copyFileOver(GetAppBackgroundDir(true) + QStringLiteral("background.jpg"), fd + relative)) {
            AppLog().Write(QStringLiteral("Background file missing: ") + background.filename);
            return;
        }
    }
    TMBox &box = m_book.background.box;
    box.background = QStringLiteral("image(####)").replace(QStringLiteral("####"), PathToUrl(relative));
    box.anchors = background.anchors;
}

void TPublishThread::publishLogo(const QString &fd)
{
    const QString toolbarFile = fd + GetOtherDir(false) + QStringLiteral("toolbardata.xml");
    const TFBLogo &logo = m_project.logo;
    const QString source = m_options.work.BookFilePath(logo.filename);
    if (logo.usefile && isFile(source)) {
        QString extension = extensionOf(source);
        if (extension.compare(QLatin1String(".bmp"), Qt::CaseInsensitive) == 0)
            extension = QStringLiteral(".jpg");
        const QString relative = GetLogoDir(false) + QStringLiteral("logo") + extension;
        if (IsImageFile(source, false))
            CopyLogoImage(source, fd + relative, logo.width, logo.height);
        else
            copyFileOver(source, fd + relative);
        m_navTemplate.logo.filename = PathToUrl(relative);
        m_navTemplate.SaveToFile(toolbarFile);
        return;
    }
    if (logo.usefile)
        AppLog().Write(QStringLiteral("Logo file missing: ") + logo.filename);
    // Without a logo of its own the published book takes the template the preview was built with.
    copyFileOver(m_options.work.Files() + GetOtherDir(false) + QStringLiteral("toolbardata.xml"), toolbarFile);
}

void TPublishThread::CopyLogoImage(const QString &source, const QString &destination, int boxWidth, int boxHeight)
{
    int width = 0;
    int height = 0;
    GetImageSize(source, width, height);
    if (boxWidth > 0 && boxHeight > 0 && (width > boxWidth || height > boxHeight)) {
        const QSize fitted = FitSizeInBox(width, height, boxWidth, boxHeight).size();
        width = fitted.width();
        height = fitted.height();
    }
    ResizeImageToFit(source, destination, width, height);
}

void TPublishThread::CopyLanguageFiles(const QString &fd)
{
    copyWorkFolder(m_options.work.Files() + GetLanguagesDir(false), fd + GetLanguagesDir(false));
}

void TPublishThread::CopyFlags(const QString &fd)
{
    copyWorkFolder(m_options.work.Files() + GetFlagsDir(false), fd + GetFlagsDir(false));
}

// The pictures of one published page (thumbnail, mobile pictures), made apart from the rest of
// the page so that the pages' pictures can be made on all cores.
struct TPublishThread::PagePictures
{
    QString source;  // the page's first element, as a work file; empty: no pictures
    QString picture; // the picture that shows it (beside a movie or a video)
    int width = 0;
    int height = 0;
    bool videoPage = false;
    QString thumbnail; // relative to fd; empty: none is made
    QSize thumbnailSize;
    QStringList mobile; // relative to fd, with mobileSides
    QList<int> mobileSides;
    bool thumbnailMade = false;
    QList<bool> mobileMade;
    std::exception_ptr failure; // why a mobile picture could not be made
    TZoomPage zoom;
};

void TPublishThread::CopyPublishPages(const QString &fd)
{
    if (m_book.PageCount() == 0)
        return;
    TMPages &pages = *m_book.Pages();
    const int count = pages.Count();
    const int block = count < 10 ? 1 : count / 10;
    std::vector<PagePictures> pictures;
    pictures.reserve(count);
    for (int i = 0; i < count; ++i)
        pictures.push_back(pagePictures(*pages[i], i));
    // The pictures of several pages at a time, on all cores; cancel is checked between the groups.
    const int group = std::max(block, QThread::idealThreadCount());
    for (int first = 0; first < count; first += group) {
        const int last = std::min(count, first + group);
        for (int i = first; i < last; ++i) {
            throwIfCancelled();
            postProgress(8 + i / block);
        }
        QtConcurrent::blockingMap(pictures.begin() + first, pictures.begin() + last,
                                  [&fd](PagePictures &page) { makePictures(fd, page); });
    }
    std::vector<TZoomPage> zoom;
    zoom.reserve(pictures.size());
    for (const PagePictures &page : pictures)
        zoom.push_back(page.zoom);
    PublishZoomDocuments(fd, zoom, &cancelFlag());
    WriteZoomDescription(fd, zoom);
    for (int i = 0; i < count; ++i) {
        throwIfCancelled();
        publishPage(fd, *pages[i], i, pictures[i]);
    }
}

TPublishThread::PagePictures TPublishThread::pagePictures(const TMPage &page, int index) const
{
    PagePictures pictures;
    bool swfPage = false;
    TBasicVisualPageElement *first = page.elem.Count() > 0 ? page.elem[0] : nullptr;
    if (auto *image = dynamic_cast<TMImg *>(first)) {
        pictures.source = m_options.work.BookFilePath(image->src());
        swfPage = LowerExtension(image->src()) == QLatin1String(".swf");
    } else if (auto *video = dynamic_cast<TMVid *>(first)) {
        pictures.source = m_options.work.BookFilePath(video->src());
        pictures.videoPage = true;
    }
    if (first && !pictures.source.isEmpty()) {
        pictures.width = first->orgwd;
        pictures.height = first->orght;
    } else {
        AppLog().Write(
            QStringLiteral("Page %1 has no page picture: no thumbnail and no mobile images.").arg(index + 1));
        pictures.source.clear();
        return pictures;
    }
    if (swfPage)
        pictures.zoom = ZoomPageOf(pictures.source, m_book.zoommaxscale);
    // Movies and videos are shown by the picture the import made beside them.
    pictures.picture =
        swfPage || pictures.videoPage ? withExtension(pictures.source, QStringLiteral(".png")) : pictures.source;
    if (m_project.settings.genthumbnail) {
        pictures.thumbnail = GetThumbnailsDir(false) + QStringLiteral("thumb_%1.png").arg(index);
        pictures.thumbnailSize =
            QSize(scaledSide(m_book.pagewidth, m_book.thumbscale), scaledSide(m_book.pageheight, m_book.thumbscale));
    }
    // The mobile images go where CreateFolders made a folder for them: only with genmobile.
    if (m_project.settings.genmobile) {
        const QString mmmm = paddedNumber(index + 1);
        int number = 1;
        for (const int longSide : {800, 1600}) {
            pictures.mobile << GetMobileResDir(false) + QStringLiteral("page%1_i%2.jpg").arg(mmmm).arg(number++);
            pictures.mobileSides << longSide;
        }
    }
    return pictures;
}

void TPublishThread::makePictures(const QString &fd, PagePictures &page)
{
    if (page.source.isEmpty())
        return;
    if (!page.thumbnail.isEmpty()) {
        try {
            if (!isFile(page.picture))
                throw TovexError(QStringLiteral("%1 is missing.").arg(page.picture));
            ResizeImageExact(page.picture, fd + page.thumbnail, page.thumbnailSize.width(),
                             page.thumbnailSize.height());
            page.thumbnailMade = true;
        } catch (const std::exception &error) {
            AppLog().Write(QStringLiteral("thumbnail failure"));
            AppLog().WriteDebug(ExceptionText(error));
        }
    }
    for (qsizetype k = 0; k < page.mobile.size(); ++k) {
        const QString target = fd + page.mobile[k];
        const int longSide = page.mobileSides[k];
        QFile::remove(target);
        try {
            if (page.videoPage) {
                if (isFile(page.picture))
                    ResizeImageToFit(page.picture, target, longSide, longSide);
            } else {
                ScalePagePicture(page.source, target, page.width, page.height, longSide);
            }
        } catch (...) {
            // Fails the publishing when this page is published, as if made there.
            page.failure = std::current_exception();
            return;
        }
        page.mobileMade << isFile(target);
    }
}

void TPublishThread::publishPage(const QString &fd, TMPage &page, int index, const PagePictures &pictures)
{
    const QString nnnn = paddedNumber(index);

    // Every reference to a published picture is set again below, only when its file was written.
    page.pagethumb.clear();
    page.photoviewthumb.clear();
    page.mobilefile1.clear();
    page.mobilefile2.clear();
    if (pictures.thumbnailMade) {
        page.pagethumb = PathToUrl(pictures.thumbnail);
        page.photoviewthumb = page.pagethumb;
    }
    if (pictures.failure)
        std::rethrow_exception(pictures.failure);
    QString *const mobileReferences[] = {&page.mobilefile1, &page.mobilefile2};
    for (qsizetype k = 0; k < pictures.mobileMade.size() && k < 2; ++k)
        if (pictures.mobileMade[k])
            *mobileReferences[k] = PathToUrl(pictures.mobile[k]);

    QString firstPublished;
    for (int j = 0; j < page.elem.Count(); ++j) {
        const QString published = CopyElementFiles(fd, *page.elem[j], nnnn, j);
        if (j == 0)
            firstPublished = published;
    }

    if (m_book.Buttons->print && !page.print.isEmpty()) {
        const QString relative = GetPagesDir(false) + QStringLiteral("page_") + nnnn + extensionOf(page.print);
        // The page's own picture serves when it was published under that name; otherwise the
        // print file itself is published there.
        if (relative == firstPublished || copyFileOver(m_options.work.BookFilePath(page.print), fd + relative))
            page.print = PathToUrl(relative);
        else
            page.print.clear();
    } else {
        page.print.clear();
    }
    page.searchtxt.clear();
}

QString TPublishThread::CopyElementFiles(const QString &fd, TBasicVisualPageElement &element, const QString &nnnn,
                                         int j)
{
    auto *fileElement = dynamic_cast<TBasicVisualPageFileElement *>(&element);
    if (!fileElement || fileElement->src().isEmpty() || IsHttpUrl(fileElement->src()))
        return QString();
    const QString base = GetPagesDir(false) + QStringLiteral("page_") + nnnn;
    const QString relative =
        (j == 0 ? base : base + QStringLiteral("_elem_%1").arg(j)) + extensionOf(fileElement->src());
    QString published;
    if (copyFileOver(m_options.work.BookFilePath(fileElement->src()), fd + relative)) {
        fileElement->SetSrc(PathToUrl(relative));
        published = relative;
        if (LowerExtension(relative) == QLatin1String(".swf"))
            writeMoviePicture(fd + relative);
    } else {
        AppLog().Write(QStringLiteral("Element file missing: ") + fileElement->src());
    }

    if (auto *video = dynamic_cast<TMVid *>(&element); video && !video->preview.isEmpty()) {
        const QString previewRelative = GetPagesDir(false) + QStringLiteral("preview_") + nnnn +
                                        QStringLiteral("_elem_%1").arg(j) + extensionOf(video->preview);
        if (copyFileOver(m_options.work.BookFilePath(video->preview), fd + previewRelative))
            video->preview = PathToUrl(previewRelative);
        else
            AppLog().Write(QStringLiteral("Video preview missing: ") + video->preview);
    }
    return published;
}

void TPublishThread::CreatePublishMagXML(const QString &fd)
{
    AppLog().Write(QStringLiteral("BasePath:") + fd);
    m_book.SaveToFileForPublish(fd + GetMagFile(false));
    WritePageLinks(fd, m_book);
    PackStyleFile(fd);
    if (MobileVersionRequested())
        WriteMobileProperties(fd, m_book, m_options.work.Files() + GetTocFile(false));
}

void TPublishThread::CopyFrameworkFile(const QString &fd)
{
    copyFileOver(GetAppFrameworkFile(true), fd + GetFrameworkFile(false));
}

void TPublishThread::PackStyleFile(const QString &fd)
{
    CopyFrameworkFile(fd);
    QStringList files{fd + GetMagFile(false)};
    if (isFile(fd + GetFrameworkFile(false)))
        files += fd + GetFrameworkFile(false);
    QString error;
    const bool packed = AddFilesToZip(fd + GetStyleFile(false), files, fd, &error);
    // The loose files are temporary either way: the viewer reads the book only from the archive.
    for (const QString &file : files)
        QFile::remove(file);
    if (!packed)
        throw TovexError(QStringLiteral("Cannot pack the style archive: ") + error);
}

void TPublishThread::CopyPublishIndexFile(const QString &root)
{
    FillHtmlTemplate(GetAppIndexFile(true), root + QStringLiteral("index.html"), HtmlPageValues(m_project, m_book));
}

void TPublishThread::CopyHtmlFiles(const QString &fd)
{
    const QString htmlDir = fd + QStringLiteral("html/");
    makeFolderPath(htmlDir);
    const int count = m_book.PageCount();
    const int block = count < 8 ? 1 : count / 8;
    // Pages without a search page of their own (a picture's) get no link: it would lead nowhere.
    QList<int> linked;
    for (int i = 0; i < count; ++i) {
        throwIfCancelled();
        postProgress(22 + i / block);
        const int n = i + 1;
        if (copyFileOver(m_options.work.Root(true) + GetHtmlDir(false) + QStringLiteral("Page_%1s.html").arg(n),
                         htmlDir + SearchPageName(n)))
            linked += n;
    }
    SaveFileBytes(htmlDir + QStringLiteral("index.html"), CrLfLines(SearchIndexLines(linked).join(QLatin1Char('\n'))));
}

void TPublishThread::CopyPublishHTMLFiles(const QString &fd)
{
    const QString jsDir = fd + GetJsDir(false);
    makeFolder(jsDir);
    copyFileOver(GetAppExpressInstallFile(true), jsDir + QStringLiteral("expressInstall.swf"));
    copyFileOver(GetAppSwfAddressFile(true), jsDir + QStringLiteral("swfaddress.js"));
    copyFileOver(GetAppSwfObjectFile(true), jsDir + QStringLiteral("swfobject.js"));
}
