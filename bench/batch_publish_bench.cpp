// Batch publishing of three 30-page PDFs through the publish dialog (each file imported into a
// book of its own and published as an HTML folder, under the dialog's progress dialogs), against
// what a user would run without the dialog: the engine's import worker, preview build and
// publishing job called one after the other for the same files, in the same run. The counter
// "vs_engine" is the dialog's time divided by the engine's; the dialog adds its progress windows,
// the batch work folder and the settings of each new book.
#include "app/publish/publish_form.h"

#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/user_dialogs.h"
#include "common/folders.h"
#include "common/paths.h"
#include "engine/import/document_import.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/recording_receiver.h"
#include "storage/config.h"
#include "storage/default_project.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "virtual_display.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Makes three PDFs of text pages, then in each iteration publishes them once through the publish
// dialog and once by driving the import worker, preview build and publishing job directly, each
// file as its own book. Only the dialog's time is the iteration time; both totals become per-file
// counters and their ratio. Any message box throws, which ends the run through SkipWithError with
// that message. Global settings made before the loop (temp folder, dialogs, navigation template)
// are reset after it.
constexpr int Files = 3;
constexpr int PagesPerFile = 30;

QStringList makeDocuments(const QString &folder)
{
    QStringList files;
    for (int f = 1; f <= Files; ++f) {
        PdfMaker pdf;
        for (int p = 1; p <= PagesPerFile; ++p) {
            PdfPage page;
            // Thirty lines on each of the thirty pages, so every file holds 900 lines of text.
            for (int line = 1; line <= 30; ++line)
                page.lines << "Document " + QByteArray::number(f) + ", page " + QByteArray::number(p) + ", line " +
                                  QByteArray::number(line) + ": the quick brown fox jumps over the lazy dog";
            pdf.pages << page;
        }
        files << folder + QStringLiteral("/report%1.pdf").arg(f);
        pdf.save(files.last());
    }
    return files;
}

// Any question is a failure of the run: the output folder starts empty.
class NoQuestions : public UserDialogs
{
public:
    int messageBox(QWidget *, QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons,
                   QMessageBox::StandardButton) override
    {
        // The message text goes into the error, so the skipped run shows which question was asked.
        throw std::runtime_error("unexpected message: " + text.toStdString());
    }
};

double throughDialog(const QStringList &files, const QString &output)
{
    // Each run starts from an empty output folder, so files left by an earlier iteration cannot
    // raise a question.
    DeleteFolder(output);
    QDir().mkpath(output);
    // The output folder is given through the configuration before the form is created.
    SetConfigValue(QStringLiteral("OutputPath"), output);
    TPublishForm form(true);
    form.OpenOutput = false;
    form.show();
    form.AddFiles(files);
    form.rcb_merge->setChecked(false);
    // setChecked does not emit clicked, so the click handler is called directly to apply the
    // change; with merging off, each file becomes a book of its own.
    form.rcb_mergeClick();
    // Timing starts after the form is filled, so only the publishing is measured.
    QElapsedTimer clock;
    clock.start();
    form.rbt_publishClick();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Anything other than mrOk means the batch stopped before publishing.
    if (form.ModalResult() != mrOk)
        throw std::runtime_error("the batch did not publish");
    return seconds;
}

double engineAlone(const QStringList &files, const QString &output)
{
    DeleteFolder(output);
    QDir().mkpath(output);
    QElapsedTimer clock;
    clock.start();
    for (const QString &file : files) {
        // Each file gets a fresh project and book, as the dialog makes one new book per file.
        std::unique_ptr<TFBProject> project;
        std::unique_ptr<TMBook> book;
        CreateDefaultProject(project);
        CreateDefaultBook(book);
        CreateWorkFolders();
        CopyPreviewRuntimeFiles();
        TTocXml toc(GetTocFile(true));
        TFlashMaker maker(*project, *book, &toc);
        maker.CopyRuntimeFiles();
        {
            RecordingReceiver progress;
            RecordingReceiver mainWindow;
            DocumentImportEnvironment environment;
            environment.toc = &toc;
            TImportFileThread worker(mainWindow.handle(), progress.handle(), project.get(), book.get(), file,
                                     QStringLiteral("{B}"), environment);
            // Waits up to 60 seconds for the worker's finish message before reading the source.
            progress.waitForMessage(CM_PUBLISH_FINISH, 60000);
            if (!worker.OpenSource())
                throw std::runtime_error("cannot open the document");
            worker.BuildPageList(QStringLiteral("all"));
            worker.Release();
            worker.waitForEnd();
        }
        // The import must have put all 30 pages into the first chapter, or the publish would time
        // a smaller book.
        if (book->Chapters[0]->Pages.Count() != PagesPerFile)
            throw std::runtime_error("the import left pages out");
        maker.BuildBook();
        RecordingReceiver progress;
        TPublishOptions options;
        options.mobileVersion = true;
        options.openOutput = false;
        TPublishThread job(progress.handle(), *project, *book, output, QFileInfo(file).completeBaseName(), options);
        job.execute();
        // The job reports failure through errorText, not by throwing, so it is turned into an
        // exception here.
        if (!job.errorText().isEmpty())
            throw std::runtime_error(job.errorText().toStdString());
    }
    return clock.nsecsElapsed() / 1e9;
}

void BM_BatchPublishAgainstEngineAlone(benchmark::State &state)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("temp")));
    SetTempDir(folder.filePath(QStringLiteral("temp")));
    NoQuestions dialogs;
    SetDialogs(&dialogs);
    CreateNavTemplate();
    const QStringList files = makeDocuments(folder.path());
    double ours = 0, engine = 0;
    try {
        for (auto _ : state) {
            const double seconds = throughDialog(files, folder.filePath(QStringLiteral("dialog")));
            ours += seconds;
            // The engine's run is left out of the iteration time and kept only in its own total.
            state.SetIterationTime(seconds);
            engine += engineAlone(files, folder.filePath(QStringLiteral("engine")));
        }
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
    // Example: 3 runs totalling 18 s through the dialog give s_per_file = 18 / 3 / 3 = 2 s; in
    // vs_engine the run count cancels out.
    const double runs = double(state.iterations());
    state.counters["s_per_file"] = ours / runs / Files;
    state.counters["engine_s_per_file"] = engine / runs / Files;
    state.counters["vs_engine"] = ours / engine;
    FreeNavTemplate();
    SetDialogs(nullptr);
    SetTempDir(QString());
}
// Three iterations, timed manually and shown in seconds.
BENCHMARK(BM_BatchPublishAgainstEngineAlone)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Switches to the virtual display before QApplication is created, since the dialog needs a
    // screen.
    RunOnVirtualDisplay(argc, argv);
    QApplication app(argc, argv);
    UILanguage = std::make_unique<TUILanguage>();
    // The UI texts are loaded before any benchmark creates a form.
    UILanguage->LoadLanguage(UILanguageConfigFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
