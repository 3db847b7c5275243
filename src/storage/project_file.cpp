#include "storage/project_file.h"

#include "common/error.h"
#include "common/file_kinds.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/xml_file.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "storage/toc_file.h"
#include "storage/zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const QString BookFileName = QStringLiteral("book.xml");
const QString ProjectFileName = QStringLiteral("project.xml");

// A name beside path that no file has yet: path + "." + tag + a fresh id.
QString unusedNameBeside(const QString &path, const char *tag)
{
    for (;;) {
        const QString candidate =
            QStringLiteral("%1.%2-%3").arg(path, QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// Removes what saves of path that were killed midway left beside it: path + ".saving-" + id (and
// the ZIP library's own temporary name after that), untouched for a minute, so that a save of the
// same file running in another instance keeps its file.
void removeStaleSaves(const QString &path)
{
    const QFileInfo target(path);
    static const QRegularExpression ours(QStringLiteral("^\\.saving-[0-9a-f]{32}(\\.[A-Za-z0-9]{6})?$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList leftovers = QDir(target.absolutePath())
                                        .entryInfoList({target.fileName() + QStringLiteral(".saving-*")},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &leftover : leftovers) {
        if (ours.match(leftover.fileName().mid(target.fileName().size())).hasMatch() && !leftover.isSymLink() &&
            leftover.lastModified().toUTC() < before && QFile::remove(leftover.absoluteFilePath()))
            AppLog().Write(QStringLiteral("[Project]: removed %1, left by a save that did not finish")
                               .arg(leftover.absoluteFilePath()));
    }
}

// Replaces to by from in one step (POSIX rename): a reader sees the old file or the new one.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Removes the two XML files from a folder when it goes out of scope.
class XmlFilesRemover
{
public:
    explicit XmlFilesRemover(const QString &folder) : m_folder(folder) {}
    ~XmlFilesRemover()
    {
        QFile::remove(m_folder + BookFileName);
        QFile::remove(m_folder + ProjectFileName);
    }
    XmlFilesRemover(const XmlFilesRemover &) = delete;
    XmlFilesRemover &operator=(const XmlFilesRemover &) = delete;

private:
    QString m_folder;
};

// Deletes a folder when it goes out of scope, unless released.
class FolderRemover
{
public:
    explicit FolderRemover(const QString &folder) : m_folder(folder) {}
    ~FolderRemover()
    {
        if (!m_folder.isEmpty())
            DeleteFolder(m_folder);
    }
    FolderRemover(const FolderRemover &) = delete;
    FolderRemover &operator=(const FolderRemover &) = delete;
    void release() { m_folder.clear(); }

private:
    QString m_folder;
};

QString withPngExtension(const QString &path)
{
    return path.left(path.size() - LowerExtension(path).size()) + QStringLiteral(".png");
}

} // namespace

void TProjectSaver::Save(const QString &fileName, const QString &workFolder)
{
    if (!m_project || !m_book)
        return;
    const QString work = WithTrailingSlash(workFolder);
    const XmlFilesRemover removeXmlFiles(work);
    try {
        m_book->SaveToFile(work + BookFileName);
        m_project->SaveToFile(work + ProjectFileName);
    } catch (const TovexError &e) {
        // Nothing has touched fileName yet.
        throw TovexError(QStringLiteral("The project could not be saved to %1, which is left as it was: %2")
                             .arg(fileName, e.message()));
    }

    // The archive is written under a new name beside the target, so that the previous project file
    // stays whole until the new one is complete.
    const QString target = QFileInfo(fileName).absoluteFilePath();
    removeStaleSaves(target);
    const QString temporary = unusedNameBeside(target, "saving");
    QString error;
    if (!ZipFolder(work, temporary, 9, &error)) {
        QFile::remove(temporary);
        throw TovexError(QStringLiteral("The project could not be saved to %1: %2").arg(fileName, error));
    }
    if (!replaceFile(temporary, target)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        throw TovexError(QStringLiteral("The project could not be saved to %1: %2").arg(fileName, reason));
    }
}

namespace {

// Moves every path into the work folder a project was saved from onto the present work folder:
// book.xml holds absolute paths, and the folder differs for another user or temporary folder.
void rebaseWorkPaths(pugi::xml_node node, const QString &workRoot)
{
    const QString marker = QLatin1Char('/') + GetWorkRoot(false);
    const auto rebased = [&](const char *value) -> std::optional<QByteArray> {
        if (!*value)
            return std::nullopt;
        QString path = QString::fromUtf8(value);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!(path.startsWith(QLatin1Char('/')) || HasDrive(path)) || path.startsWith(workRoot))
            return std::nullopt;
        const qsizetype at = path.indexOf(marker);
        if (at < 0)
            return std::nullopt;
        return (workRoot + path.mid(at + marker.size())).toUtf8();
    };
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (const auto value = rebased(attribute.value()))
            attribute.set_value(value->constData());
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            if (const auto value = rebased(child.value()))
                child.set_value(value->constData());
        } else if (child.type() == pugi::node_element) {
            rebaseWorkPaths(child, workRoot);
        }
    }
}

// Clears every file reference of the book that leads outside the work folder, with one log line
// naming it; web addresses stay. The book's files are copied into the work folder when they are
// placed, so such a path comes from a crafted project, and publishing would copy the file it names
// into the book.
void refuseOutsidePaths(TMBook &book, const QString &workRoot)
{
    const auto outside = [&](const QString &reference) {
        return !reference.isEmpty() && !IsHttpUrl(reference) &&
               !IsInsideFolder(WorkFilePath(reference), workRoot, false);
    };
    const auto refuse = [](const QString &what, const QString &reference) {
        AppLog().Write(QStringLiteral("[Project]: %1 refused: %2 lies outside the work folder").arg(what, reference));
    };
    for (int c = 0; c < book.Chapters.Count(); ++c) {
        TMChapter &chapter = *book.Chapters[c];
        if (outside(chapter.bgsound)) {
            refuse(QStringLiteral("the music of chapter %1").arg(c + 1), chapter.bgsound);
            chapter.bgsound.clear();
        }
        for (int p = 0; p < chapter.Pages.Count(); ++p) {
            TMPage &page = *chapter.Pages[p];
            const QString where = QStringLiteral("page %1").arg(p + 1);
            for (QString *reference : {&page.download, &page.print, &page.searchtxt}) {
                if (outside(*reference)) {
                    refuse(QStringLiteral("a file of ") + where, *reference);
                    reference->clear();
                }
            }
            for (int e = 0; e < page.elem.Count(); ++e) {
                const QString element = QStringLiteral("element %1 of %2").arg(e + 1).arg(where);
                if (auto *file = dynamic_cast<TBasicVisualPageFileElement *>(page.elem[e]);
                    file && outside(file->src())) {
                    refuse(element, file->src());
                    file->SetSrc(QString());
                }
                if (auto *video = dynamic_cast<TMVid *>(page.elem[e]); video && outside(video->preview)) {
                    refuse(QStringLiteral("the preview of ") + element, video->preview);
                    video->preview.clear();
                }
            }
        }
    }
}

// Clears the logo and the background picture of the settings when they lead outside the work
// folder, with one log line naming each: the settings dialog copies both into the work folder when
// they are chosen, so such a path comes from a crafted project.
void refuseOutsideSettingsFiles(TFBProject &project, const QString &workRoot)
{
    for (QString *reference : {&project.logo.filename, &project.background.filename}) {
        if (reference->isEmpty() || IsInsideFolder(WorkFilePath(*reference), workRoot, false))
            continue;
        AppLog().Write(QStringLiteral("[Project]: the %1 refused: %2 lies outside the work folder")
                           .arg(reference == &project.logo.filename ? QStringLiteral("logo")
                                                                    : QStringLiteral("background picture"),
                                *reference));
        reference->clear();
    }
}

// Parses one of the project's XML files, checks its root element and cuts the texts longer than
// their fields hold (model/text_limits.h).
void loadProjectXml(pugi::xml_document &doc, const QString &path, const char *root)
{
    LoadXmlDocument(doc, path);
    if (std::strcmp(doc.document_element().name(), root) != 0)
        throw TovexError(QStringLiteral("its %1 holds <%2> where <%3> belongs, so it is no Tovex project.")
                             .arg(QFileInfo(path).fileName(), QString::fromUtf8(doc.document_element().name()),
                                  QLatin1String(root)));
    CutLongTexts(doc.document_element(), QFileInfo(path).fileName());
}

} // namespace

struct TProjectOpener::Staged
{
    explicit Staged(const QString &folder) : remover(folder), folder(folder) {}
    FolderRemover remover;
    QString folder;
    QString fileName;
    TMBook book;
    TFBProject project;
};

TProjectOpener::TProjectOpener(TFBProject *project, TMBook *book) : m_project(project), m_book(book) {}

TProjectOpener::~TProjectOpener() = default;

void TProjectOpener::Open(const QString &fileName)
{
    Extract(fileName);
    Commit();
}

void TProjectOpener::Extract(const QString &fileName, const std::atomic_bool *cancel)
{
    m_staged.reset();
    const QString workRoot = QDir::cleanPath(GetWorkRoot(true));
    const auto damaged = [&](const QString &reason) {
        return TovexError(QStringLiteral("The project %1 cannot be opened: %2").arg(fileName, reason));
    };

    // Extract and read everything beside the work folder first.
    auto staged = std::make_unique<Staged>(unusedNameBeside(workRoot, "opening"));
    staged->fileName = fileName;
    QString error;
    UnzipLimits limits;
    limits.cancel = cancel;
    if (!UnzipToFolder(fileName, staged->folder, &error, limits)) {
        if (cancel && cancel->load())
            throw TovexError(UnzipCancelledText());
        throw damaged(error);
    }
    const QString stagingFolder = staged->folder + QLatin1Char('/');
    for (const QString &name : {BookFileName, ProjectFileName}) {
        if (!QFileInfo(stagingFolder + name).isFile())
            throw damaged(QStringLiteral("it holds no %1, so it is no Tovex project or it is damaged.").arg(name));
    }
    // Whatever the archive leaves out of the work folder's layout is made here, so that nothing
    // the opened project needs can fail once it has replaced the open one.
    for (const QString &folder : WorkFolderLayout()) {
        if (!QDir().mkpath(stagingFolder + folder))
            throw damaged(QStringLiteral("its folder %1 cannot be made.").arg(folder));
    }
    try {
        CheckTocFile(stagingFolder + AppendFilesDir(QString()) + GetTocFile(false));
    } catch (const TovexError &e) {
        throw damaged(e.message());
    }
    // The book starts fresh, so that nothing of the open book mixes with the new one; the settings
    // are read over a copy, so that what the file leaves out keeps its present value.
    staged->project.Assign(*m_project);
    try {
        {
            // The parsed book.xml goes before project.xml is parsed: the two never take memory at once.
            pugi::xml_document book;
            loadProjectXml(book, stagingFolder + BookFileName, "book");
            rebaseWorkPaths(book.document_element(), WithTrailingSlash(workRoot));
            staged->book.LoadFromXML(book.document_element());
        }
        refuseOutsidePaths(staged->book, workRoot);
        pugi::xml_document project;
        loadProjectXml(project, stagingFolder + ProjectFileName, "project");
        rebaseWorkPaths(project.document_element(), WithTrailingSlash(workRoot));
        try {
            staged->project.LoadFromXML(project.document_element());
        } catch (const TovexError &e) {
            throw TovexError(QStringLiteral("its project settings cannot be read: %1").arg(e.message()));
        }
        refuseOutsideSettingsFiles(staged->project, workRoot);
    } catch (const TovexError &e) {
        throw damaged(e.message());
    }
    QFile::remove(stagingFolder + BookFileName);
    QFile::remove(stagingFolder + ProjectFileName);
    m_staged = std::move(staged);
}

void TProjectOpener::Commit()
{
    if (!m_staged)
        throw TovexError(QStringLiteral("No project has been extracted."));
    const QString workRoot = QDir::cleanPath(GetWorkRoot(true));
    const auto damaged = [&](const QString &reason) {
        return TovexError(QStringLiteral("The project %1 cannot be opened: %2").arg(m_staged->fileName, reason));
    };
    // Swap the folders: the old work folder is moved aside until the new one is in place.
    QString previous;
    if (QFileInfo::exists(workRoot)) {
        previous = unusedNameBeside(workRoot, "previous");
        if (!replaceFile(workRoot, previous))
            throw damaged(QStringLiteral("the work folder %1 cannot be replaced: %2")
                              .arg(workRoot, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (!replaceFile(m_staged->folder, workRoot)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (!previous.isEmpty())
            replaceFile(previous, workRoot);
        throw damaged(QStringLiteral("the work folder %1 cannot be replaced: %2").arg(workRoot, reason));
    }
    m_staged->remover.release();
    if (!previous.isEmpty() && !DeleteFolder(previous))
        AppLog().WriteError(
            QStringLiteral("[Project]: the previous work folder %1 could not be deleted").arg(previous));

    // This runs on the user-interface thread: the book read moves into place, however large it is.
    m_book->Take(m_staged->book);
    m_project->Assign(m_staged->project);
    m_staged.reset();
}

QString PageThumbPath(const TMPage &page)
{
    if (page.elem.Count() > 0) {
        const TBasicVisualPageElement *first = page.elem[0];
        if (const auto *image = dynamic_cast<const TMImg *>(first))
            return IsSwfFile(image->src()) ? withPngExtension(image->src()) : image->src();
        if (const auto *video = dynamic_cast<const TMVid *>(first))
            return withPngExtension(video->src());
    }
    return page.pagethumb;
}

QPointer<TLoadProjectThread> TLoadProjectThread::Start(const QString &fileName, TFBProject *project, TMBook *book,
                                                       const WindowHandle &progressWindow,
                                                       const WindowHandle &mainWindow)
{
    auto *thread = new TLoadProjectThread(fileName, project, book, progressWindow, mainWindow);
    QPointer<TLoadProjectThread> guarded(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return guarded;
}

TLoadProjectThread::TLoadProjectThread(const QString &fileName, TFBProject *project, TMBook *book,
                                       const WindowHandle &progressWindow, const WindowHandle &mainWindow)
    : m_fileName(fileName), m_opener(std::make_unique<TProjectOpener>(project, book)), m_project(project), m_book(book),
      m_progressWindow(progressWindow), m_mainWindow(mainWindow)
{
}

TLoadProjectThread::~TLoadProjectThread()
{
    stop();
}

void TLoadProjectThread::work()
{
    m_progressWindow.post(CM_PROGRESS_START);
    // Removes what it unpacked, unless committed, before the end is reported.
    std::unique_ptr<TProjectOpener> opener = std::move(m_opener);
    try {
        // The project settings are copied here while the user-interface thread waits in the
        // progress dialog, which changes none of them.
        opener->Extract(m_fileName, &cancelFlag());
    } catch (const TovexError &) {
        // An extraction the cancel cut short is the cancel.
        throwIfCancelled();
        throw;
    }
    // The commit replaces what the user-interface thread shows, so it runs there. A cancel that
    // reached the worker before the commit began still keeps the open project.
    QStringList pageThumbs;
    runOnOwnerThread([&] {
        opener->Commit();
        for (int i = 0; i < m_book->PageCount(); ++i)
            pageThumbs.append(PageThumbPath(*m_book->Page(i)));
        emit committed();
    });
    opener.reset();
    const qint64 count = pageThumbs.size();
    for (qint64 i = 0; i < count; ++i) {
        m_progressWindow.post(CM_PROGRESS_STEP, i, count);
        m_mainWindow.send(CM_ADD_PAGE_THUMB, 0, 0, pageThumbs.at(i));
    }
    m_mainWindow.send(CM_PAGES_LOADED);
    m_progressWindow.post(CM_PUBLISH_FINISH);
}

void TLoadProjectThread::reportEnd(Outcome outcome)
{
    if (outcome == Outcome::Done)
        return;
    if (outcome == Outcome::Cancelled)
        AppLog().Write(QStringLiteral("[TLoadProjectThread]: opening %1 was cancelled").arg(m_fileName));
    else
        AppLog().WriteError(QStringLiteral("[TLoadProjectThread]: Error: %1").arg(errorText()));
    m_progressWindow.post(CM_PROGRESS_CANCEL);
}
