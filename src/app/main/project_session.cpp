#include "app/main/project_session.h"

#include "app/import_files.h"
#include "app/main/main_window_frame.h"
#include "app/main/undo_store.h"
#include "app/music/music_form.h"
#include "app/process_form.h"
#include "app/settings/setting_values.h"
#include "app/ui_language.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/messages.h"
#include "storage/config.h"
#include "storage/default_project.h"
#include "storage/project_file.h"
#include "storage/toc_file.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSet>

const QString ProjectFilter = QStringLiteral("Tovex Project(*.tovex)");

const QString ImportFilter = QStringLiteral(
    "Support file(*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx)|"
    "*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Portable Document Format(*.pdf)|*.pdf|Office Files|*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Video file(*.flv;*.f4v;*.mp4)|*.flv;*.f4v;*.mp4|SWF file(*.swf)|*.swf|"
    "Image file(*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.gif;*.bmp");

QString DialogFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].section(QLatin1Char('('), 0, 0).trimmed();
        QString patterns = parts[i + 1];
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

// The commands that work on the files of the open project.
bool usesWorkFolder(const QString &command)
{
    static const QSet<QString> commands{
        QStringLiteral("ActionImport"),  QStringLiteral("ActionInsert"),  QStringLiteral("ActionDesign"),
        QStringLiteral("ActionPreview"), QStringLiteral("ActionPublish"), QStringLiteral("ActionBatchConvert"),
        QStringLiteral("ActionSetting"), QStringLiteral("ActionSound"),   QStringLiteral("ActionDeleteItem"),
        QStringLiteral("ActionSave"),    QStringLiteral("ActionSaveAs")};
    return commands.contains(command);
}

const QString ImportCommand = QStringLiteral("ActionImport");

} // namespace

TProjectSession::TProjectSession(QWidget *window) : m_window(window)
{
    m_window->installEventFilter(this);
}

bool TProjectSession::eventFilter(QObject *watched, QEvent *event)
{
    const TWindowMessageEvent *message = watched == m_window ? TWindowMessageEvent::from(event) : nullptr;
    if (message && message->message() == CM_ADD_PAGE_THUMB) {
        emit PageAdded(message->text());
        return true;
    }
    if (message && message->message() == CM_PAGES_LOADED) {
        emit PagesLoaded();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TProjectSession::~TProjectSession() = default;

int TProjectSession::PageCount() const
{
    return FBook ? FBook->PageCount() : 0;
}

void TProjectSession::SetSaved(bool saved)
{
    FSaved = saved;
    emit SavedChanged(saved);
}

void TProjectSession::MarkModified()
{
    if (FProject)
        SetSaved(false);
}

void TProjectSession::SettingsAccepted()
{
    MarkModified();
}

void TProjectSession::SetQuickImport(const QString &document, int pageCount, const QString &token)
{
    m_quickDocument = document;
    m_quickToken = token;
    FDocumentPageCount = pageCount;
    m_filesToReimport.clear();
    if (!document.isEmpty())
        m_filesToReimport.append({document, QStringLiteral("all")});
}

int TProjectSession::RunImport(const QStringList &files, const QString &pageRange, TImportFilesReport *report,
                               const QString &continuing)
{
    emit ImportStarted();
    int result = ImportRefused;
    if (FBook && FProject)
        result =
            ::ImportFiles(files, *FProject, *FBook, FToc.get(), m_window, pageRange, report, TWorkFolder(), continuing);
    emit ImportFinished();
    return result;
}

int TProjectSession::ImportFiles(const QStringList &files, const QString &pageRange)
{
    TImportFilesReport report;
    const int result = RunImport(files, pageRange, &report);
    // The import dialog may read another document than the one it was given, and choose its pages:
    // the session keeps what was read, so that the rest and publishing import the same.
    if (report.quick) {
        SetQuickImport(report.document, report.documentPageCount, report.token);
    } else if (PartialImport() && result == ImportDone) {
        if (report.document.isEmpty()) {
            for (const QString &file : files)
                m_filesToReimport.append({file, QStringLiteral("all")});
        } else {
            m_filesToReimport.append({report.document, report.range.isEmpty() ? QStringLiteral("all") : report.range});
        }
    } else if (!PartialImport() && files.size() == 1 && !IsMediaFile(files.constFirst()))
        FDocumentPageCount = report.documentPageCount;
    return result;
}

bool TProjectSession::RemainingPagesWanted()
{
    return Dialogs().messageBox(
               m_window, QMessageBox::Information, QStringLiteral("Warning"),
               QStringLiteral(
                   "You have to import all pages to edit this book, would you like to import the rest pages now?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool TProjectSession::ImportRestOfDocument()
{
    // The rest is that of the quick-imported document, whatever was imported after it; under the
    // quick import's token the two are one import, whose links lead to where its pages are now.
    TImportFilesReport report;
    const QString range = QStringLiteral("11-") + QString::number(FDocumentPageCount);
    const bool success = RunImport({m_quickDocument}, range, &report, m_quickToken) == ImportDone;
    if (success)
        SetQuickImport(QString(), FDocumentPageCount);
    return success;
}

bool TProjectSession::ImportRemainingPages()
{
    if (!FBook || !FProject || !PartialImport())
        return false;
    return RemainingPagesWanted() && ImportRestOfDocument();
}

bool TProjectSession::CompleteQuickImport()
{
    return !PartialImport() || ImportRemainingPages();
}

void TProjectSession::NewProject()
{
    emit Releasing();
    CreateDefaultBook(FBook);
    CreateDefaultProject(FProject);
    SetQuickImport(QString(), 0);
    SetSaved(true);
    CreateWorkFolders();
    CopyPreviewRuntimeFiles();
    FToc = std::make_unique<TTocXml>(GetTocFile(true));
    // Settings accepted and music listed for another project never reach this one.
    ResetAcceptedSettings(FBook.get(), FProject.get());
    ResetMusicDialog();
    m_undoStore = std::make_unique<TUndoStore>();
    emit ProjectChanged();
}

bool TProjectSession::QuerySaveChanges()
{
    if (!FProject && !FBook)
        return true;
    // Any unsaved change counts, pages or settings alike.
    if (!FSaved) {
        const int answer =
            AskYesNo(m_window, QStringLiteral("The project has been modified, do you want to save changes?"), true);
        if (answer == QMessageBox::Cancel)
            return false;
        // A save that was cancelled or failed keeps the project: closing it would lose the changes.
        if (answer == QMessageBox::Yes && !ActionSaveExecute())
            return false;
    }
    return true;
}

bool TProjectSession::QueryCloseProject()
{
    if (!QuerySaveChanges())
        return false;
    emit Closing();
    ClearProject();
    return true;
}

bool TProjectSession::WorkFolderPresent()
{
    // Gone or emptied; a folder that still holds something is left to the command's own checks.
    const QDir root(GetWorkRoot(true));
    if (!FProject || (root.exists() && !root.isEmpty()))
        return true;
    const QString saved = FProject->ProjectFile();
    AppLog().WriteError(QStringLiteral("The work folder %1 was removed from outside.").arg(GetWorkRoot(true)));
    // What is left of the project in memory refers to files that are gone: it is closed unasked, as a
    // closed project is (its views let go of it first), and the saved one comes back as any opened one.
    if (!saved.isEmpty() && QFileInfo(saved).isFile()) {
        if (AskYesNo(m_window, FormatLangText(QStringLiteral("LANG_WORK_FOLDER_GONE"),
                                              QDir::toNativeSeparators(saved))) == QMessageBox::Yes) {
            emit Closing();
            ClearProject();
            OpenProjectFile(saved);
            emit ProjectChanged();
        }
    } else if (AskYesNo(m_window, GetLangText(QStringLiteral("LANG_WORK_FOLDER_GONE_UNSAVED"))) == QMessageBox::Yes) {
        emit Closing();
        ClearProject();
        NewProject();
    }
    return false;
}

void TProjectSession::ClearProject()
{
    ReleaseProject();
    DeleteFolder(GetWorkRoot(true));
}

void TProjectSession::ReleaseProject()
{
    emit Releasing();
    m_undoStore.reset();
    FToc.reset();
    FProject.reset();
    FBook.reset();
    SetQuickImport(QString(), 0);
    emit ProjectChanged();
    emit TitleChanged(QString());
    SetSaved(true);
}

bool TProjectSession::OpenProjectFile(const QString &fileName)
{
    // The file is read into a book and settings of their own: the open project, its work folder,
    // strip and title stay as they are until the opened one has taken the work folder's place, so
    // that a cancelled or failed open leaves it untouched.
    std::unique_ptr<TMBook> book;
    std::unique_ptr<TFBProject> project;
    CreateDefaultBook(book);
    CreateDefaultProject(project);
    bool committed = false;
    QString error;
    RunLoadProjectWithProgress(WindowHandle(m_window), fileName, project.get(), book.get(), &error, [&] {
        // The work folder is the opened project's now; the loader sends each page's thumbnail
        // next, then CM_PAGES_LOADED attaches the change event.
        committed = true;
        ReleaseProject();
        FBook = std::move(book);
        FProject = std::move(project);
        emit TitleChanged(fileName);
    });
    if (!committed) {
        // A project that did not open never takes the file's name, so no later save can overwrite
        // the file with a partial book.
        if (error.isEmpty()) {
            AppLog().Write(QStringLiteral("Opening %1 was cancelled; the open project stays").arg(fileName));
        } else {
            AppLog().WriteError(QStringLiteral("Project %1 not opened: %2").arg(fileName, error));
            ShowError(m_window, FormatLangText(QStringLiteral("LANG_OPEN_FAILED"), error));
        }
        return false;
    }
    FProject->SetProjectFile(fileName);
    // The opened table of contents is the project's own: keep its entries.
    FToc = std::make_unique<TTocXml>(GetTocFile(true), true);
    SetQuickImport(QString(), 0);
    ResetAcceptedSettings(FBook.get(), FProject.get());
    ResetMusicDialog();
    emit ProjectChanged();
    emit Opened();
    SetSaved(true);
    return true;
}

bool TProjectSession::SaveProjectFile()
{
    if (!FProject || !FBook)
        return false;
    const QString target = FProject->ProjectFile();
    try {
        // The saver writes beside the target and renames over it: the old file stays until the new
        // one is complete.
        TProjectSaver(FProject.get(), FBook.get()).Save(target, GetWorkRoot(true));
    } catch (const TovexError &error) {
        AppLog().WriteError(QStringLiteral("Project %1 not saved: %2").arg(target, error.message()));
        ShowError(m_window, FormatLangText(QStringLiteral("LANG_SAVE_FAILED"), error.message()));
        return false;
    }
    ShowInfo(m_window, QStringLiteral("Project is saved successfully!"));
    SetSaved(true);
    return true;
}

void TProjectSession::ConnectCommand(QAction *command, const QObject *context, std::function<void()> run)
{
    connect(command, &QAction::triggered, context, [this, name = command->objectName(), run = std::move(run)] {
        if (MayRun(name))
            run();
    });
}

bool TProjectSession::MayRun(const QString &command)
{
    return !usesWorkFolder(command) || WorkFolderPresent();
}

void TProjectSession::ConnectCommands(const TMainWindowFrame &frame)
{
    const auto command = [&frame](const char *name) { return frame.Action(QString::fromLatin1(name)); };
    ConnectCommand(command("ActionNew"), this, [this] { ActionNewExecute(); });
    ConnectCommand(command("ActionOpenProject"), this, [this] { ActionOpenProjectExecute(); });
    ConnectCommand(command("ActionSave"), this, [this] { ActionSaveExecute(); });
    ConnectCommand(command("ActionSaveAs"), this, [this] { ActionSaveAsExecute(); });
    ConnectCommand(command("ActionCloseProject"), this, [this] { ActionCloseProjectExecute(); });
    m_importCommand = frame.Action(ImportCommand);
    ConnectCommand(m_importCommand, this, [this] { ActionImportExecute(); });
    connect(&frame, &TMainWindowFrame::AddRequested, this, &TProjectSession::AddFiles);
}

void TProjectSession::ActionNewExecute()
{
    if (QueryCloseProject())
        NewProject();
}

void TProjectSession::ActionOpenProjectExecute()
{
    // The file first, then the question about changes: a cancelled dialog or question leaves the open
    // project as it is, in the view that showed it.
    const QString fileName =
        Dialogs().openFileName(m_window, QStringLiteral("Open"), DialogStartFolder(Config().OpenPath), ProjectFilter);
    if (fileName.isEmpty())
        return;
    if (!QuerySaveChanges())
        return;
    emit OpenChosen();
    // The open project is replaced only when the chosen one has opened.
    if (!OpenProjectFile(fileName))
        emit OpenFailed();
}

bool TProjectSession::ActionSaveExecute()
{
    if (!FProject)
        return false;
    if (!FProject->ProjectFile().trimmed().isEmpty())
        return SaveProjectFile();
    return ActionSaveAsExecute();
}

bool TProjectSession::ActionSaveAsExecute()
{
    if (!FProject)
        return false;
    return SaveAs();
}

bool TProjectSession::SaveAs()
{
    // A project never saved starts in the folder of the open dialog.
    const QString start =
        FProject->ProjectFile().isEmpty() ? DialogStartFolder(Config().OpenPath) : FProject->ProjectFile();
    QString fileName = Dialogs().saveFileName(m_window, QStringLiteral("Save As"), start, ProjectFilter);
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".tovex");
    if (QFileInfo::exists(fileName) &&
        Dialogs().messageBox(m_window, QMessageBox::Information, GetLangText(QStringLiteral("LANG_INFO")),
                             GetLangText(QStringLiteral("LANG_REPLACE")), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Yes) != QMessageBox::Yes)
        return false;

    const QString previous = FProject->ProjectFile();
    FProject->SetProjectFile(fileName);
    emit TitleChanged(fileName);
    if (SaveProjectFile())
        return true;
    // Nothing was written there: the project keeps the file it had.
    FProject->SetProjectFile(previous);
    emit TitleChanged(previous);
    return false;
}

void TProjectSession::ActionCloseProjectExecute()
{
    QueryCloseProject();
}

void TProjectSession::ActionImportExecute()
{
    if (!FBook || !FProject)
        return;
    // Every way into the import offers the rest of a quick import first; declined, other files may
    // still be imported.
    if (PartialImport() && RemainingPagesWanted()) {
        ImportRestOfDocument();
        return;
    }
    // The dialog opens in the folder of the last import, with the supported files listed.
    const QStringList files = Dialogs().openFileNames(m_window, QStringLiteral("Open"),
                                                      DialogStartFolder(Config().OpenPath), DialogFilter(ImportFilter));
    if (files.isEmpty())
        return;
    ImportChosenFiles(files);
}

void TProjectSession::ImportChosenFiles(const QStringList &files)
{
    if (!FBook || !FProject)
        return;
    const bool hadPages = PageCount() > 0;
    for (const QString &file : files) {
        if (!QFileInfo::exists(file)) {
            ShowInfo(m_window, QFileInfo(file).fileName() + QStringLiteral("File does not exist! Please try again."));
            return;
        }
        if (const QString problem = ImportFileProblem(file); !problem.isEmpty()) {
            ShowInfo(m_window, problem);
            return;
        }
    }
    emit ImportAccepted();
    SetConfigValue(QStringLiteral("OpenPath"), QFileInfo(files.constFirst()).absolutePath());
    ImportFiles(files);
    emit ChosenFilesImported(hadPages);
}

void TProjectSession::AddFiles()
{
    if (!FBook) {
        ShowInfo(m_window, QStringLiteral("Please create a new project first!"));
        return;
    }
    if (m_importCommand && m_importCommand->isEnabled())
        m_importCommand->trigger();
}
