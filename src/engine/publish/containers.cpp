#include "engine/publish/containers.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/program_files.h"
#include "common/text_routines.h"
#include "engine/publish/file_tails.h"
#include "engine/publish/mobile_output.h"
#include "model/project_settings.h"
#include "storage/zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void requireFile(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw TovexError(MissingFileText(file));
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(native(folder)));
}

void replaceWithCopy(const QString &source, const QString &target)
{
    QFile::remove(target);
    QFile copy(source);
    if (!copy.copy(target))
        throw TovexError(
            QStringLiteral("Cannot copy %1 to %2: %3").arg(native(source), native(target), copy.errorString()));
}

// Every entry below folder (hidden ones included, links left out, so nothing from outside the
// folder is packed), folder itself first, sorted so that a folder comes before what it holds.
QStringList folderEntries(const QString &folder, const QString &leaveOut)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || (!info.isDir() && !info.isFile()) || path == leaveOut)
            continue;
        entries.append(path);
    }
    std::sort(entries.begin(), entries.end());
    entries.prepend(folder);
    return entries;
}

void logStep(const char *line, int progress, TContainerJob &job)
{
    AppLog().Write(QLatin1String(line));
    job.PostProgress(progress);
}

} // namespace

void RemoveHtmlLeftovers(const QString &root)
{
    QFile::remove(root + QStringLiteral("index.html"));
    DeleteFolder(AppendFilesDir(root));
}

void ZipPublishFiles(const QString &root, TContainerJob &job)
{
    job.HtmlPublishFiles(root);

    const QString folder = QDir::cleanPath(QDir(root).absolutePath());
    const QString archive = folder + QLatin1Char('/') + job.bookName() + QStringLiteral(".zip");
    // Built beside the folder it packs (the same file system, so the move below is a rename), and
    // without an older archive of the same name, which it replaces.
    const QString parent = QFileInfo(folder).absolutePath() + QLatin1Char('/');
    const QString temporary = parent + QLatin1Char('.') + NewGuidString() + QStringLiteral(".zip");
    try {
        QString error;
        // The entries are named relative to the parent, so the folder's own name is the top folder
        // of the archive.
        if (!AddFilesToZip(temporary, folderEntries(folder, archive), parent, &error))
            throw TovexError(QStringLiteral("The ZIP archive %1 could not be written: %2 The published folder is left "
                                            "as it is.")
                                 .arg(native(archive), error));
        RemoveHtmlLeftovers(root);
        MoveFileReplacing(temporary, archive);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

void SWFPublishFiles(const QString &folder, TContainerJob &job)
{
    const QString loader = GetAppBookSwf(true);
    requireFile(loader);

    const QString flash = folder + QStringLiteral("flash/");
    const QString result = folder + job.bookName() + QStringLiteral(".swf");
    const QString temporary = folder + NewGuidString() + QStringLiteral(".zip");
    makeFolder(flash);
    try {
        job.PublishCommonFiles(flash);
        const QString fd = AppendFilesDir(flash);

        logStep("UnZipFiles", 20, job);
        // The movie's archive holds the style archive's entries (mag.xml, framework.swf) at its top.
        const QString style = fd + QStringLiteral("res/other/style.swf");
        QString error;
        if (!UnzipToFolder(style, fd, &error))
            throw TovexError(
                QStringLiteral("The style archive %1 could not be unpacked: %2").arg(native(style), error));
        QFile::remove(style);
        QFile::remove(fd + QStringLiteral("book.swf"));

        logStep("UnZipFiles", 21, job);
        if (!ZipFolder(fd, temporary, 0, &error))
            throw TovexError(
                QStringLiteral("The book's archive %1 could not be written: %2").arg(native(temporary), error));
        DeleteFolder(flash);

        logStep("AddFile2FileTail", 25, job);
        AddFile2FileTail(loader, {temporary}, result, true);
        QFile::remove(temporary);
        job.PostProgress(30);
    } catch (...) {
        DeleteFolder(flash);
        QFile::remove(temporary);
        throw;
    }
}

void EXEPublishFiles(const QString &root, bool screenSaver, TContainerJob &job)
{
    // Checked first: a missing stub or icon ends the job before the book is built, and an empty icon
    // would add no block, leaving a tail that no reader can walk.
    const QString stub = GetAppPlayerStub(true);
    const QString icon = GetAppIconFile(true);
    requireFile(stub);
    requireFile(icon);
    if (QFileInfo(icon).size() == 0)
        throw TovexError(
            QStringLiteral("The icon %1 is empty; the executable cannot be built without it.").arg(native(icon)));

    SWFPublishFiles(root, job);
    const QString movie = root + job.bookName() + QStringLiteral(".swf");
    const QString result = root + job.bookName() + (screenSaver ? QStringLiteral(".scr") : QStringLiteral(".exe"));
    const QString title = job.project().exetitle.isEmpty() ? job.bookName() : job.project().exetitle;
    try {
        AppendStringToFile(stub, title, result);
        AddFile2FileTail(result, {icon, movie}, result, false);
        QFile::remove(movie);
    } catch (...) {
        QFile::remove(movie);
        // A stub with only part of its tail would not start.
        QFile::remove(result);
        throw;
    }

    if (job.CdAutorunRequested()) {
        const QString rootIcon = root + QStringLiteral("Ico.ico");
        replaceWithCopy(icon, rootIcon);
        CreateAutorunFiles(root, result, rootIcon);
        // autorun.inf names "ico.ico", which is this same file where the CD is read (names there
        // ignore letter case); a second copy under the lower-case name would clash on the CD.
        const QString lowerIcon = root + QStringLiteral("ico.ico");
        if (QFileInfo(lowerIcon).canonicalFilePath() != QFileInfo(rootIcon).canonicalFilePath())
            QFile::remove(lowerIcon);
    }
}

void APPPublishFiles(const QString &root, TContainerJob &job)
{
    const QString bundle = root + job.bookName() + QStringLiteral(".app/");
    if (!QDir().exists(bundle) && !QDir().mkdir(bundle))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(native(bundle)));
    if (!CopyFolderOverwrite(GetAppFlipbookAppDir(true), bundle))
        throw TovexError(QStringLiteral("Not every file of the application template %1 could be copied to %2.")
                             .arg(native(GetAppFlipbookAppDir(true)), native(bundle)));

    const QString resources = bundle + QStringLiteral("Contents/Resources/");
    makeFolder(resources);
    SWFPublishFiles(resources, job);
    const QString built = resources + job.bookName() + QStringLiteral(".swf");
    const QString movie = resources + QStringLiteral("movie.swf");
    if (built != movie) {
        // The new book replaces the movie of an earlier publish into the same bundle.
        try {
            MoveFileReplacing(built, movie);
        } catch (...) {
            QFile::remove(built);
            throw;
        }
    }

    // The launcher shows the book with the same viewer as the HTML output.
    const QString viewer = resources + QStringLiteral("viewer/");
    makeFolder(viewer + QStringLiteral("files/js/"));
    replaceWithCopy(GetAppIndexFile(true), viewer + QStringLiteral("index.html"));
    replaceWithCopy(GetAppSwfAddressFile(true), viewer + QStringLiteral("files/js/swfaddress.js"));
    replaceWithCopy(GetAppSwfObjectFile(true), viewer + QStringLiteral("files/js/swfobject.js"));

    if (job.MobileVersionRequested()) {
        AppLog().Write(QStringLiteral("CopyPublishMobileHTMLFiles"));
        CopyPublishMobileHTMLFiles(resources, job.project(), false);
    }
}
