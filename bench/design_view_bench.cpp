// Turning the design view to another spread of a 300-page book, measured through the main window:
// from making a page current in the page strip until both page editors show that spread's pages
// with their pictures drawn.
//
// Reference, in the same run and the same kind of web view: the preview book (the book viewer the
// user would otherwise page through to see the same spread) shown at the same spread by its own
// page call, timed until its pictures of that spread are drawn. Both show the same two pages of the
// same work folder; the editors also empty and refill two pages through the bridge, which is the
// cost the design view adds.
#include "app/flash/shockwave_flash.h"
#include "app/main/design_view_controller.h"
#include "app/main/main_form.h"
#include "app/main/page_strip_controller.h"
#include "app/main/project_session.h"
#include "app/main/startup.h"
#include "app/strip/book_viewer.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/user_dialogs.h"
#include "gui_waits.h"
#include "model/book.h"
#include "model/page_elements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr int PageCount = 300;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Answers every message box with its default and opens no file dialog.
class SilentDialogs : public UserDialogs
{
public:
    SilentDialogs() { SetDialogs(this); }
    ~SilentDialogs() override { SetDialogs(nullptr); }
    int messageBox(QWidget *, QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons,
                   QMessageBox::StandardButton defaultButton) override
    {
        return defaultButton;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString folderName(QWidget *, const QString &, const QString &) override { return {}; }
    QColor colorName(QWidget *, const QColor &) override { return {}; }
    void openUrl(const QString &) override {}
};

// Pages of a book: pictures with a title band and lines of text, one colour per page.
QStringList writePages(const QString &folder)
{
    QStringList files;
    for (int i = 0; i < PageCount; ++i) {
        QImage image(600, 800, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 40, 245));
        QPainter painter(&image);
        painter.fillRect(60, 70, 480, 60, QColor(40, 60, 90));
        for (int line = 0; line < 20; ++line)
            painter.fillRect(60, 170 + line * 28, line % 5 == 4 ? 260 : 480, 10, QColor(150, 160, 175));
        painter.end();
        files << folder + QStringLiteral("/page%1.png").arg(i, 3, 10, QLatin1Char('0'));
        if (!image.save(files.last()))
            throw std::runtime_error("cannot write a page picture");
    }
    return files;
}

// Whether the editor shows page (its picture named picture) with every picture drawn.
const QString EditorShows = QStringLiteral(
    "(function(name){var e=window.tovexEditor;if(!e||!e.fit||!e.items.length)return false;"
    "if(!String(e.items[0].element.src).endsWith(name))return false;"
    "var imgs=e.items[0].node.querySelectorAll('img');"
    "return imgs.length>0&&Array.prototype.every.call(imgs,function(i){return i.complete&&i.naturalWidth>0;});})");

// Whether the viewer shows the spread of page with every picture on screen drawn.
const QString ViewerShows =
    QStringLiteral("(function(page){var v=window.tovexViewer,c=v&&v.components;if(!c||v.turn)return false;"
                   "try{if(c.state.currentPages().indexOf(page)<0)return false;}catch(e){return false;}"
                   "var imgs=Array.prototype.filter.call(document.images,function(i){var r=i.getBoundingClientRect();"
                   "return r.width>0&&r.height>0;});"
                   "return imgs.length>0&&imgs.every(function(i){return i.complete&&i.naturalWidth>0;});})");

void BM_SwitchSpreadInTheDesignViewVsViewerTurn(benchmark::State &state)
{
    QTemporaryDir dir;
    SilentDialogs dialogs;
    CreateUILanguage(UILanguageConfigFile());
    TMainForm form;
    form.resize(1280, 860);
    form.ShowMainForm();
    const QStringList pictures = writePages(dir.path());
    form.ProjectSession()->ImportChosenFiles(pictures);
    if (!form.Book() || form.Book()->Chapters[0]->Pages.Count() != PageCount || !form.DesignView()->LeftEditor())
        throw std::runtime_error("the book was not imported");
    TBookViewer *strip = form.PageStrip();
    const auto pictureOf = [&](int page) {
        const auto *base = static_cast<const TMImg *>(form.Book()->Chapters[0]->Pages[page]->elem.GetItem(0));
        return QFileInfo(base->src()).fileName();
    };
    const auto shows = [](TShockwaveFlashEx *editor, const QString &script) {
        return evaluateScript(editor->view()->page(), script, 5000).toBool();
    };
    const auto designShows = [&](int page) {
        const TSpread spread = SpreadOfPage(page, PageCount);
        return (spread.left < 0 || shows(form.DesignView()->LeftEditor(),
                                         EditorShows + QStringLiteral("('%1')").arg(pictureOf(spread.left)))) &&
               (spread.right < 0 || shows(form.DesignView()->RightEditor(),
                                          EditorShows + QStringLiteral("('%1')").arg(pictureOf(spread.right))));
    };
    strip->SetItemIndex(1);
    if (!waitUntil([&] { return designShows(1); }, 60000))
        throw std::runtime_error("the editors did not show the first spread");

    // Spreads far apart, as a user jumps through a long book.
    std::vector<int> targets;
    for (int i = 0; i < 40; ++i)
        targets.push_back(1 + (i * 74) % (PageCount - 2));

    std::vector<double> ours, viewer;
    size_t next = 0;
    for (auto _ : state) {
        const int page = targets[next++ % targets.size()];
        QElapsedTimer timer;
        timer.start();
        strip->SetItemIndex(page);
        if (!waitUntil([&] { return designShows(page); }, 30000))
            throw std::runtime_error("the editors did not show the spread");
        const double seconds = timer.nsecsElapsed() / 1e9;
        ours.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }

    // The reference: the preview of the same book, turned to the same spreads.
    form.Action(QStringLiteral("ActionPreview"))->trigger();
    TShockwaveFlashEx *preview = form.PreviewControl();
    if (!preview || !waitUntil([&] { return shows(preview, ViewerShows + QStringLiteral("(0)")); }, 120000))
        throw std::runtime_error("the preview did not open");
    for (size_t i = 0; i < ours.size(); ++i) {
        const int page = targets[i % targets.size()];
        QElapsedTimer timer;
        timer.start();
        evaluateScript(preview->view()->page(),
                       QStringLiteral("window.tovexViewer.components.turning.showPage(%1)").arg(page), 5000);
        if (!waitUntil([&] { return shows(preview, ViewerShows + QStringLiteral("(%1)").arg(page)); }, 30000))
            throw std::runtime_error("the viewer did not show the spread");
        viewer.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["design_median_ms"] = median(ours);
    state.counters["viewer_median_ms"] = median(viewer);
    state.counters["vs_viewer"] = median(ours) / median(viewer);
    form.close();
}
BENCHMARK(BM_SwitchSpreadInTheDesignViewVsViewerTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
