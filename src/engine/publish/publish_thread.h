// The publishing worker: builds the published folder of one book from the program folder, the
// work folder and its own copies of the book and project, and hands it to the output containers.
#pragma once

#include "common/paths.h"
#include "common/worker.h"
#include "engine/publish/containers.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/messages.h"
#include "storage/nav_template.h"

#include <QString>

// The output kinds, as the publish dialog passes them.
enum TPublishType {
    PublishHtml = 0,
    PublishZip = 1,
    PublishExe = 2,
    PublishApp = 3,
    PublishSwf = 4,
    PublishScreenSaver = 5,
};

// What the publish dialog chose besides the output type.
struct TPublishOptions
{
    int publishType = PublishHtml;
    // "Also create mobile version.": the mobile version is made when this and the project's
    // settings.genmobile are both set.
    bool mobileVersion = false;
    // "Generate auto-run file for CD", for executable outputs.
    bool cdAutorun = false;
    // Shows the output folder in the file manager when the job has finished.
    bool openOutput = true;
    // The work folder the book's files are in: the session's, unless a batch run publishes.
    TWorkFolder work;
};

// The answer to "the output folder is not empty".
enum class TOutputAnswer { Replace, Keep, Cancel };

// Asks the user what to do with an output folder that already holds files. The application
// implements it with a message box owned by the progress window; it is called on the publishing
// thread, so the implementation brings the question to the user-interface thread itself.
class TPublishPrompt
{
public:
    virtual ~TPublishPrompt() = default;
    virtual TOutputAnswer AskReplaceOutput(const QString &outputRoot) = 0;
};

// Throws TovexError unless name can stand as one folder name below the output folder: not empty or
// blank, not "." or "..", without "/", "\" or NUL. Such a name could make the output root the
// chosen folder itself or one above it, which the job would fill or delete.
void CheckPublishBookName(const QString &name);
// The output root: outputFolder made absolute (a relative one is taken from the current folder)
// with a trailing "/", bookName, "/". Throws TovexError for an empty output folder or a name
// CheckPublishBookName refuses.
QString PublishOutputRoot(const QString &outputFolder, const QString &bookName);

// One publishing job on its own thread. The owner starts it (start()), may ask it to stop (cancel)
// and waits for it before freeing it; the destructor does both. The job reports only by window
// messages to the progress handle: CM_PROGRESS_STEP (step, 30) as it goes, then CM_PUBLISH_FINISH
// when the output is complete or CM_PROGRESS_CANCEL when the user declined the output question,
// cancelled, or any step failed (errorText then holds why). execute() runs it on the calling thread.
class TPublishThread : public Worker, public TContainerJob
{
public:
    // Copies project and book (the caller keeps its own) and the process-wide navigation-bar
    // template as it stands; call on the thread that owns them. prompt is not owned and must live
    // as long as the job; without one, an output folder that holds files cancels the job.
    TPublishThread(const WindowHandle &progress, const TFBProject &project, const TMBook &book,
                   const QString &outputFolder, const QString &bookName, const TPublishOptions &options,
                   TPublishPrompt *prompt = nullptr);
    ~TPublishThread() override;

    // The common part of every output kind into root (with a trailing "/"): progress 1 to 19.
    void PublishCommonFiles(const QString &root) override;
    // The HTML folder into root: the common part, the mobile viewer, index.html, the
    // search-engine pages and the page's scripts: progress 20 to 30.
    void HtmlPublishFiles(const QString &root) override;

    // Containers built around the published folder (the ZIP archive, the executable and screen
    // saver, the Mac application bundle and the standalone movie), engine/publish/containers.h.
    void ZipPublishFiles(const QString &root);
    void EXEPublishFiles(const QString &root, bool screenSaver);
    void APPPublishFiles(const QString &root);
    void SWFPublishFiles(const QString &folder);

    // The steps; root is an output root, fd its "files/" folder.
    void CreateFolders(const QString &root);
    void CopyPublishPreloader(const QString &root);
    void CopyPublishDownloads();
    void CopyPublishSounds(const QString &fd);
    void CopyPublishOtherFiles(const QString &fd);
    void CopyLanguageFiles(const QString &fd);
    void CopyFlags(const QString &fd);
    void CopyPublishPages(const QString &fd);
    void CreatePublishMagXML(const QString &fd);
    void CopyPublishIndexFile(const QString &root);
    void CopyHtmlFiles(const QString &fd);
    void CopyPublishHTMLFiles(const QString &fd);

    // The job's own copies, as the steps leave them.
    const TMBook &book() const { return m_book; }
    const TFBProject &project() const override { return m_project; }
    const QString &bookName() const override { return m_bookName; }
    const TPublishOptions &options() const { return m_options; }
    // The mobile version is requested: the dialog's switch and the project's genmobile.
    bool MobileVersionRequested() const override;
    bool CdAutorunRequested() const override { return m_options.cdAutorun; }
    // Progress of the container work; stops the job here when it was cancelled.
    void PostProgress(int step) override;

protected:
    // The whole job; a cancel stops it at its next step or page.
    void work() override;
    // CM_PROGRESS_CANCEL after a cancel or a failure.
    void reportEnd(Outcome outcome) override;

private:
    // Writes the step's log line, then posts its progress.
    void beginStep(const char *logLine, int progress);
    void postProgress(int step) const;

    struct PagePictures;
    // What pictures page index gets and where they go; reads the book only.
    PagePictures pagePictures(const TMPage &page, int index) const;
    // Writes the pictures of one page into fd; may run on any thread.
    static void makePictures(const QString &fd, PagePictures &page);
    // Publishes page index, its pictures already made.
    void publishPage(const QString &fd, TMPage &page, int index, const PagePictures &pictures);
    // Publishes the file (and a video's preview picture) of element j of page NNNN and points the
    // element at it; returns the file's path relative to fd, empty when nothing was published.
    QString CopyElementFiles(const QString &fd, TBasicVisualPageElement &element, const QString &nnnn, int j);
    void publishBackground(const QString &fd);
    void publishLogo(const QString &fd);
    void CopyLogoImage(const QString &source, const QString &destination, int boxWidth, int boxHeight);
    void PackStyleFile(const QString &fd);
    void CopyFrameworkFile(const QString &fd);

    WindowHandle m_progress;
    TFBProject m_project;
    TMBook m_book;
    TXMLData m_navTemplate;
    QString m_outputFolder;
    QString m_bookName;
    TPublishOptions m_options;
    TPublishPrompt *m_prompt;
};
