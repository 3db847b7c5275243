#include "storage/project_file.h"

#include "model/book.h"
#include "model/project_settings.h"
#include "common/error.h"
#include "common/file_kinds.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "storage/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString BookFileName = QStringLiteral("book.xml");
const QString ProjectFileName = QStringLiteral("project.xml");

// A name beside path that no file has yet: path + "." + tag + a fresh id.
QString unusedNameBeside(const QString &path, const char *tag)
{
    for (;;) {
        const QString candidate = QStringLiteral("%1.%2-%3").arg(path, QLatin1String(tag),
                                                                   QUuid::createUuid().toString(QUuid::Id128));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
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
    m_book->SaveToFile(work + BookFileName);
    m_project->SaveToFile(work + ProjectFileName);

    // The archive is written under a new name beside the target, so that the previous project file
    // stays whole until the new one is complete.
    const QString target = QFileInfo(fileName).absoluteFilePath();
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

void TProjectOpener::Open(const QString &fileName)
{
    const QString workRoot = QDir::cleanPath(GetWorkRoot(true));
    const auto damaged = [&](const QString &reason) {
        return TovexError(QStringLiteral("The project %1 cannot be opened: %2").arg(fileName, reason));
    };

    // Extract and read everything beside the work folder first.
    const QString staging = unusedNameBeside(workRoot, "opening");
    FolderRemover removeStaging(staging);
    QString error;
    if (!UnzipToFolder(fileName, staging, &error))
        throw damaged(error);
    const QString stagingFolder = staging + QLatin1Char('/');
    for (const QString &name : {BookFileName, ProjectFileName}) {
        if (!QFileInfo(stagingFolder + name).isFile())
            throw damaged(QStringLiteral("it holds no %1, so it is no Tovex project or it is damaged.").arg(name));
    }
    // Read into copies, so that what the files leave out keeps its present value, as it would when
    // reading into the book and project directly.
    TMBook book;
    CopyBook(*m_book, book);
    TFBProject project;
    project.Assign(*m_project);
    try {
        book.LoadFromFile(stagingFolder + BookFileName);
        project.LoadFromFile(stagingFolder + ProjectFileName);
    } catch (const TovexError &e) {
        throw damaged(e.message());
    }
    QFile::remove(stagingFolder + BookFileName);
    QFile::remove(stagingFolder + ProjectFileName);

    // Swap the folders: the old work folder is moved aside until the new one is in place.
    QString previous;
    if (QFileInfo::exists(workRoot)) {
        previous = unusedNameBeside(workRoot, "previous");
        if (!replaceFile(workRoot, previous))
            throw damaged(QStringLiteral("the work folder %1 cannot be replaced: %2")
                              .arg(workRoot, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (!replaceFile(staging, workRoot)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (!previous.isEmpty())
            replaceFile(previous, workRoot);
        throw damaged(QStringLiteral("the work folder %1 cannot be replaced: %2").arg(workRoot, reason));
    }
    removeStaging.release();
    if (!previous.isEmpty() && !DeleteFolder(previous))
        AppLog().WriteError(QStringLiteral("[Project]: the previous work folder %1 could not be deleted").arg(previous));

    CopyBook(book, *m_book);
    m_project->Assign(project);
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
    : m_fileName(fileName), m_project(project), m_book(book), m_progressWindow(progressWindow),
      m_mainWindow(mainWindow)
{
}

void TLoadProjectThread::OpenProject()
{
    try {
        TProjectOpener(m_project, m_book).Open(m_fileName);
        if (m_book->Chapters.Count() > 0) {
            const TMPages &pages = m_book->Chapters[0]->Pages;
            for (int i = 0; i < pages.Count(); ++i)
                m_pageThumbs.append(PageThumbPath(*pages[i]));
        }
    } catch (const TovexError &e) {
        m_error = e.message();
    } catch (const std::exception &e) {
        m_error = QString::fromLocal8Bit(e.what());
    }
}

void TLoadProjectThread::run()
{
    m_progressWindow.post(CM_PROGRESS_START);
    // The opener replaces what the user-interface thread shows, so it runs there; this object lives
    // on that thread.
    QMetaObject::invokeMethod(this, [this] { OpenProject(); }, Qt::BlockingQueuedConnection);
    if (!m_error.isEmpty()) {
        AppLog().WriteError(QStringLiteral("[TLoadProjectThread]: Error: %1").arg(m_error));
        m_progressWindow.post(CM_PROGRESS_CANCEL);
        emit done(false, m_error);
        return;
    }
    const qint64 count = m_pageThumbs.size();
    for (qint64 i = 0; i < count; ++i) {
        m_progressWindow.post(CM_PROGRESS_STEP, i, count);
        m_mainWindow.send(CM_ADD_PAGE_THUMB, 0, 0, m_pageThumbs.at(i));
    }
    m_mainWindow.send(CM_PAGES_LOADED);
    m_progressWindow.post(CM_PUBLISH_FINISH);
    emit done(true, QString());
}
