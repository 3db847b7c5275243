/*
 * Runs a batch with scoped helpers: one deletes the work folder when the run leaves its try block,
 * one brackets folder creation with the host's Preparing calls, and one keeps a table of contents'
 * bytes so that a failed import can be rolled back. RunBatchPublish has the host import each
 * source into books from MakeBatchBook, takes back what a failed source added, and publishes each
 * book or one merged book.
 */
#include "engine/publish/batch_publish.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/default_project.h"
#include "storage/toc_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The work folder of a batch run, deleted when the run ends.
class BatchWorkFolder
{
public:
    BatchWorkFolder() = default;
    // This also runs when a TovexError ends the run, because the object lives inside the try
    // block, so the folder is gone before the catch handler runs.
    ~BatchWorkFolder() { DeleteFolder(m_work.Root(true)); }
    BatchWorkFolder(const BatchWorkFolder &) = delete;
    BatchWorkFolder &operator=(const BatchWorkFolder &) = delete;

    const TWorkFolder &work() const { return m_work; }

private:
    const TWorkFolder m_work{BatchWorkFolderName};
};

// Tells the host while the work folders are made.
class PreparingNotice
{
public:
    explicit PreparingNotice(TBatchPublishHost &host) : m_host(host) { m_host.Preparing(true); }
    // Scoped to the block that makes the folders, so the host hears Preparing(false) even when
    // that work throws.
    ~PreparingNotice() { m_host.Preparing(false); }
    PreparingNotice(const PreparingNotice &) = delete;
    PreparingNotice &operator=(const PreparingNotice &) = delete;

private:
    TBatchPublishHost &m_host;
};

// A table of contents file as it was before an import, to be put back when the import fails.
class TocSnapshot
{
public:
    // m_existed lets restore delete a table of contents that the import created instead of writing
    // an empty one.
    explicit TocSnapshot(const QString &file) : m_file(file), m_existed(QFileInfo::exists(file))
    {
        if (!m_existed)
            return;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw TovexError(QStringLiteral("Cannot read the file %1: %2").arg(file, in.errorString()));
        m_bytes = in.readAll();
    }

    void restore() const
    {
        if (!m_existed) {
            if (QFileInfo::exists(m_file) && !QFile::remove(m_file))
                throw TovexError(QStringLiteral("Cannot delete the file %1").arg(m_file));
            return;
        }
        // QSaveFile replaces the file only on commit, so a failed write leaves the file as the
        // import left it.
        QSaveFile out(m_file);
        if (!out.open(QIODevice::WriteOnly) || out.write(m_bytes) != m_bytes.size() || !out.commit())
            throw TovexError(QStringLiteral("Cannot write the file %1: %2").arg(m_file, out.errorString()));
    }

private:
    QString m_file;
    bool m_existed;
    QByteArray m_bytes;
};

} // namespace

void MakeBatchBook(const TPublishSettings &settings, std::unique_ptr<TFBProject> &project,
                   std::unique_ptr<TMBook> &book)
{
    project.reset();
    book.reset();
    CreateDefaultProject(project);
    CreateDefaultBook(book);
    if (settings.project)
        project->Assign(*settings.project);
    if (settings.book) {
        // The fresh book's uid and version are put back over whatever CopyBook wrote, and every
        // page and every chapter but the first is dropped, so only the settings carry over.
        const QString uid = book->uid;
        const QString version = book->version;
        CopyBook(*settings.book, *book);
        book->uid = uid;
        book->version = version;
        while (book->Chapters.Count() > 1)
            book->Chapters.Delete(book->Chapters.Count() - 1);
        book->EnsureFirstChapter().Pages.Clear();
    }
}

TBatchResult RunBatchPublish(const QList<TBatchSource> &sources, const TPublishSettings &settings,
                             const TBatchOptions &options, TBatchPublishHost &host)
{
    TBatchResult result;
    try {
        const BatchWorkFolder workFolder;
        const TWorkFolder &work = workFolder.work();
        std::unique_ptr<TFBProject> project;
        std::unique_ptr<TMBook> book;
        std::unique_ptr<TTocXml> toc;
        std::unique_ptr<TFlashMaker> maker;
        const auto freshBook = [&] {
            // The maker was built over the project, book and table of contents, so it goes before
            // they are replaced.
            maker.reset();
            MakeBatchBook(settings, project, book);
            toc = std::make_unique<TTocXml>(work.Files() + GetTocFile(false));
            maker = std::make_unique<TFlashMaker>(*project, *book, toc.get(), work);
            maker->CopyRuntimeFiles();
        };
        {
            const PreparingNotice notice(host);
            CreateWorkFolders(work);
            CopyPreviewRuntimeFiles(work);
        }
        freshBook();

        const auto publishBook = [&](const QString &name, const QString &title) {
            maker->BuildBook();
            project->tag_title = title;
            project->tag_description = options.description;
            project->tag_keywords = options.keywords;
            project->exetitle = options.caption;
            return host.PublishBook(*project, *book, name, work);
        };

        bool stopped = false;
        for (qsizetype i = 0; i < sources.size() && !stopped; ++i) {
            const TBatchSource &source = sources[i];
            // With merge every source goes into the book made before the loop; otherwise each
            // source after the first gets a fresh book.
            if (!options.merge && i > 0)
                freshBook();
            const TocSnapshot tocBefore(toc->FileName);
            const int before = book->PageCount();
            const TBatchImport imported = host.ImportSource(source, *project, *book, *toc, work);
            // An Imported result that added no page counts as a failure. Example: with 5 pages
            // before and a failed import that left 7, pages 6 and 5 are deleted.
            if (imported != TBatchImport::Imported || book->PageCount() <= before) {
                // Nothing of a source that failed stays in the book.
                while (book->PageCount() > before)
                    book->Pages()->Delete(book->PageCount() - 1);
                tocBefore.restore();
                if (imported != TBatchImport::Cancelled)
                    result.leftOut.append(source.file);
                // A cancel always stops the run and is not listed in leftOut; a failure stops the
                // run only with allOrNothing.
                stopped = imported == TBatchImport::Cancelled || options.allOrNothing;
                continue;
            }
            if (options.merge)
                continue;
            const QString name = QFileInfo(source.file).completeBaseName();
            // A later publish that fails only stops the run; published stays true from earlier
            // books.
            if (publishBook(name, name))
                result.published = true;
            else
                stopped = true;
        }
        // The merged book is published only when no cancel or allOrNothing failure stopped the
        // loop and some source added pages.
        if (options.merge && !stopped && book->PageCount() > 0)
            result.published = publishBook(options.mergedName, options.caption);
    } catch (const TovexError &error) {
        // Any TovexError clears published, even when earlier books went out.
        result.error = error.message();
        result.published = false;
    }
    return result;
}
