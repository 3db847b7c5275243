/*
 * Turns a list of chosen files into book pages. ImportFiles sorts the list into one of three
 * cases: an all-media batch, a single document, or a refusal. It hands each case to its runner and
 * reports what happened. IsMediaFile matches an extension against the first half of each
 * MediaPatterns entry. ImportFileProblem combines it with the document extensions to judge a file
 * before any import. For a document, ObservedImportDialogs wraps the stock import dialogs, so that
 * a Cancel in the choice dialog, the password prompt or the progress is told apart from a failure.
 */
#include "app/import_files.h"

#include "app/base_form.h"
#include "app/document_import_ui.h"
#include "app/media_import_progress.h"
#include "app/process_form.h"
#include "app/ui_language.h"
#include "common/error.h"
#include "common/file_kinds.h"
#include "common/text_routines.h"
#include "model/book.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// The extensions of the media files, by kind: videos, SWF movies, pictures.
const char *const MediaPatterns[] = {
    "*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mpv4;*.3gp;*.3g2|*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mpv4;*.3gp;*.3g2",
    "*.swf|*.swf",
    "*.jpg;*.png;*.jpeg;*.gif;*.bmp|*.jpg;*.png;*.jpeg;*.gif;*.bmp",
};

// The program's import dialogs, noting whether the user ended the import (Cancel in a dialog or in
// the progress) rather than the import failing.
class ObservedImportDialogs : public TDocumentImportDialogs
{
public:
    // Hooks the progress form's cancel button, when a child named rbt_cancel exists, so pressing
    // it marks the import as ended by the user; without that button only the two dialogs below can
    // raise the flag.
    explicit ObservedImportDialogs(QWidget *owner) : TDocumentImportDialogs(owner)
    {
        if (auto *cancel = ProgressForm()->findChild<QAbstractButton *>(QStringLiteral("rbt_cancel")))
            QObject::connect(cancel, &QAbstractButton::clicked, [this] { userCancelled = true; });
    }

    // Passes the dialog's answer on unchanged; a refused dialog raises userCancelled, and since
    // the flag is only ever or-ed in, a later accepted dialog never clears it.
    bool AskImport(const QString &source, bool quickEnabled, TImportFileThread &worker, Choice &choice) override
    {
        const bool chosen = TDocumentImportDialogs::AskImport(source, quickEnabled, worker, choice);
        userCancelled |= !chosen;
        return chosen;
    }
    // Same rule for the password prompt: a prompt left without a password counts as the user
    // cancelling.
    bool AskPassword(const QString &fileName, QString &password) override
    {
        const bool given = TDocumentImportDialogs::AskPassword(fileName, password);
        userCancelled |= !given;
        return given;
    }

    // ImportFiles reads this only when the import did not end as done, so a cancel that came
    // before a successful finish never shows in the report.
    bool userCancelled = false;
};

} // namespace

// The kind is checked before the size, so an unknown kind is reported even for an empty file:
// "a.txt" gives the unknown-kind text, an empty "a.pdf" the empty-file text. QFileInfo gives size
// 0 for a file that does not exist, so a missing file gets the empty-file text too.
QString ImportFileProblem(const QString &fileName)
{
    const QString extension = LowerExtension(fileName);
    const bool document = extension == QLatin1String(".pdf") ||
                          QStringList{".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pptx"}.contains(extension);
    // Native separators, so the message shows the path the way the platform writes it.
    const QString name = QDir::toNativeSeparators(fileName);
    if (!document && !IsMediaFile(fileName))
        return FormatLangText(QStringLiteral("LANG_IMPORT_UNKNOWN_KIND"), name);
    if (QFileInfo(fileName).size() == 0)
        return FormatLangText(QStringLiteral("LANG_IMPORT_EMPTY_FILE"), name);
    return QString();
}

bool IsMediaFile(const QString &fileName)
{
    // A whole extension of a pattern list, never a part of one (".mp" is not ".mp4").
    const QString extension = LowerExtension(fileName);
    // An extension shorter than two characters is at most a bare dot, which no pattern holds.
    if (extension.size() < 2)
        return false;
    const QString pattern = QLatin1Char('*') + extension;
    for (const char *patterns : MediaPatterns) {
        // Only the part before "|" is searched. For example "clip.MP4" gives ".mp4", the pattern
        // "*.mp4", which the video list holds.
        const QString filter = QString::fromLatin1(patterns).section(QLatin1Char('|'), 0, 0);
        if (filter.split(QLatin1Char(';')).contains(pattern))
            return true;
    }
    return false;
}

int ImportFiles(const QStringList &files, TFBProject &project, TMBook &book, TTocXml *toc, QWidget *owner,
                const QString &pageRange, TImportFilesReport *report, const TWorkFolder &work,
                const QString &continuing)
{
    // The report is reset first, so every field a branch leaves alone reads as its default;
    // without a caller's report the results go to a local one.
    TImportFilesReport local;
    TImportFilesReport &out = report ? *report : local;
    out = TImportFilesReport();
    // A continued import reuses the earlier token so its page files stay named alike; a new import
    // gets a fresh GUID.
    const QString token = continuing.isEmpty() ? NewGuidString() : continuing;
    // A copy of the list as given: the import shows dialogs and runs event loops while it reads it.
    const QStringList list = files; // NOLINT(performance-unnecessary-copy-initialization)
    const int before = book.PageCount();

    int result = ImportRefused;
    // An empty list is not media and does not have one file, so it falls to the last branch and is
    // refused with the message.
    const bool media = !list.isEmpty() && std::all_of(list.begin(), list.end(), IsMediaFile);
    // Each media file becomes one page.
    const QString mediaProblem =
        media ? BookPageRoomProblem(book, list.size(), QStringLiteral("the %1 chosen files").arg(list.size()))
              : QString();
    // A book without room for every file stops before any page is made; this counts as
    // ImportStopped, not as refused, and not as a user cancel.
    if (!mediaProblem.isEmpty()) {
        ShowMessageBox(owner, mediaProblem);
        result = ImportStopped;
    } else if (media) {
        const WindowHandle mainWindow = owner ? WindowHandle(owner) : WindowHandle();
        QString endNotice;
        result = RunImportImagesWithProgress(&project, &book, list, mainWindow, owner, work, &endNotice) == mrOk
                     ? ImportDone
                     : ImportStopped;
        // For media, any result other than done is reported as the user's cancel; no failure is
        // told apart here.
        out.userCancelled = result != ImportDone;
        if (!endNotice.isEmpty())
            ShowMessageBox(owner, endNotice);
    } else if (list.size() == 1) {
        ObservedImportDialogs dialogs(owner);
        DocumentImportEnvironment environment;
        environment.toc = toc;
        environment.work = work;
        try {
            const DocumentImportResult imported =
                RunDocumentImport(project, book, list.constFirst(), token, owner ? WindowHandle(owner) : WindowHandle(),
                                  pageRange, dialogs, environment);
            // Only a document result of 1 counts as done; any other value is a stop.
            result = imported.result == 1 ? ImportDone : ImportStopped;
            out.quick = imported.quick;
            out.token = token;
            out.documentPageCount = imported.pageCount;
            out.document = imported.source;
            out.range = imported.range;
            // Here a stop counts as a cancel only if a dialog or the cancel button raised the
            // flag; otherwise the report shows a failure.
            out.userCancelled = result != ImportDone && dialogs.userCancelled;
        } catch (const TovexError &error) {
            // A page range that names no pages.
            dialogs.ShowMessage(error.message());
            // The other report fields keep their defaults, since the exception came before they
            // were filled; pagesAdded is still counted below.
            result = ImportStopped;
        }
    } else {
        // result stays ImportRefused and the book is not touched.
        ShowMessageBox(owner, QStringLiteral("Can only handle one non-image file at a time!"));
    }
    // Counted from the page count before and after, whatever branch ran, so a stopped import
    // reports the pages it made before stopping.
    out.pagesAdded = book.PageCount() - before;
    return result;
}
