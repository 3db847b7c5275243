// Importing a 100-page PDF through the main window (its import driver, with every page's thumbnail
// arriving in the page strip while the import runs), against the same import driver with an owner
// that drops the thumbnails: the engine's document import under its progress dialog, which is what
// the window adds its strip to. Both run in the same process, one after the other, on the same file
// and page range. The counter "vs_engine" is the window's time divided by the engine's.
#include "app/import_files.h"
#include "app/main/main_form.h"
#include "app/main/project_session.h"
#include "app/main/startup.h"
#include "app/strip/book_viewer.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/user_dialogs.h"
#include "common/folders.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "storage/default_project.h"
#include "storage/toc_file.h"
#include "virtual_display.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int PageCount = 100;
const QString Range = QStringLiteral("1-100");

// Answers No where a box offers it (the unsaved previous round is dropped), otherwise its default.
class NoQuestions : public UserDialogs
{
public:
    int messageBox(QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) override
    {
        messages << text;
        return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : defaultButton;
    }
    QStringList messages;
};

QString makeDocument(const QString &folder)
{
    PdfMaker pdf;
    for (int p = 1; p <= PageCount; ++p) {
        PdfPage page;
        for (int line = 1; line <= 30; ++line)
            page.lines << "Page " + QByteArray::number(p) + ", line " + QByteArray::number(line) +
                              ": the quick brown fox jumps over the lazy dog";
        pdf.pages << page;
    }
    const QString path = folder + QStringLiteral("/book.pdf");
    pdf.save(path);
    return path;
}

double throughWindow(TMainForm &form, const QString &file)
{
    form.ProjectSession()->ActionNewExecute();
    QElapsedTimer clock;
    clock.start();
    const int result = form.ProjectSession()->ImportFiles({file}, Range);
    QCoreApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (result != ImportDone || form.PageStrip()->Items().Count() != PageCount)
        throw std::runtime_error("the window's import did not fill the strip");
    return seconds;
}

double engineAlone(const QString &file)
{
    std::unique_ptr<TMBook> book;
    std::unique_ptr<TFBProject> project;
    CreateDefaultBook(book);
    CreateDefaultProject(project);
    DeleteFolder(GetWorkRoot(true));
    CreateWorkFolders();
    TTocXml toc(GetTocFile(true));
    QWidget owner; // takes no thumbnails
    QElapsedTimer clock;
    clock.start();
    const int result = ImportFiles({file}, *project, *book, &toc, &owner, Range);
    QCoreApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (result != ImportDone || book->Chapters[0]->Pages.Count() != PageCount)
        throw std::runtime_error("the engine's import failed");
    return seconds;
}

void BM_WindowImportAgainstEngineAlone(benchmark::State &state)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("temp")));
    SetTempDir(folder.filePath(QStringLiteral("temp")));
    NoQuestions dialogs;
    SetDialogs(&dialogs);
    const QString file = makeDocument(folder.path());
    double ours = 0, engine = 0;
    try {
        auto form = std::make_unique<TMainForm>();
        form->ShowMainForm();
        for (auto _ : state) {
            const double seconds = throughWindow(*form, file);
            ours += seconds;
            state.SetIterationTime(seconds);
            engine += engineAlone(file);
        }
        dialogs.messages.clear();
        form->ProjectSession()->ClearProject();
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
    const double runs = double(state.iterations());
    state.counters["window_s"] = ours / runs;
    state.counters["engine_s"] = engine / runs;
    state.counters["vs_engine"] = ours / engine;
    SetDialogs(nullptr);
    SetTempDir(QString());
}
BENCHMARK(BM_WindowImportAgainstEngineAlone)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    RunOnVirtualDisplay(argc, argv);
    QApplication app(argc, argv);
    CreateUILanguage(UILanguageConfigFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
