// The main window's preview command: the book is built under the progress dialog and played by the
// viewer in the window's preview control; the viewer's errors reach the log.
#include "app/main/main_form.h"

#include "app/bitmap_button.h"
#include "app/flash/shockwave_flash.h"
#include "app/main/startup.h"
#include "app/music/music_form.h"
#include "app/settings/setting_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "gui_waits.h"
#include "model/book.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "when_shown.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

class MainPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartAppLog(dir.filePath(QStringLiteral("log")));
        CreateUILanguage(UILanguageConfigFile());
        form = std::make_unique<TMainForm>();
        form->ShowMainForm();
    }
    void TearDown() override
    {
        form.reset();
        EndAppLog();
    }

    QString logText() const
    {
        QFile file(dir.filePath(QStringLiteral("log/log1.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Imports pictures through the import button: pages in soft colours with a dark title bar.
    void importPages(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            QImage image(420, 594, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(200 + i * 30, 50, 245));
            QPainter painter(&image);
            painter.fillRect(40, 60, 340, 40, QColor(40, 60, 90));
            for (int line = 0; line < 12; ++line)
                painter.fillRect(40, 140 + line * 30, line % 4 == 3 ? 200 : 340, 10, QColor(150, 160, 175));
            painter.end();
            files << dir.filePath(QStringLiteral("page%1.png").arg(i));
            ASSERT_TRUE(image.save(files.last()));
        }
        dialogs.fileLists.enqueue(files);
        QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("rbt_Add")), Qt::LeftButton);
        ASSERT_EQ(form->Book()->Chapters[0]->Pages.Count(), count);
    }

    // Runs the preview command and waits until the viewer has opened the book.
    void preview()
    {
        calls.clear();
        form->Action(QStringLiteral("ActionPreview"))->trigger();
        ASSERT_EQ(form->View(), TMainForm::PagePreview) << dialogs.messages.join('\n').toStdString();
        ASSERT_NE(form->PreviewControl(), nullptr);
        ASSERT_EQ(form->PreviewControl()->Movie(), GetBookSwf(true));
        if (!connected) {
            QObject::connect(form->PreviewControl(), &TShockwaveFlashEx::FlashCall,
                             [this](const QString &request) { calls << request; });
            connected = true;
        }
        ASSERT_TRUE(
            waitUntil([this] { return calls.join(QString()).contains(QStringLiteral("onMagazineComplete")); }, 30000))
            << calls.join('\n').toStdString();
    }

    Watchdog watchdog;
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    QStringList calls;
    bool connected = false;
};

TEST_F(MainPreview, TheViewerOpensTheBuiltBookAndItsErrorsAreLogged)
{
    form->resize(1025, 700);
    importPages(2);
    // The control's calls are connected once it exists: connect before the book loads.
    form->Action(QStringLiteral("ActionPreview"))->trigger();
    ASSERT_NE(form->PreviewControl(), nullptr);
    EXPECT_FALSE(form->IsSaved());
    EXPECT_TRUE(QFileInfo::exists(GetBookSwf(true)));
    // Preview again while showing it: nothing happens; after the design view it is built again.
    form->Action(QStringLiteral("ActionDesign"))->trigger();
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    EXPECT_EQ(form->PreviewControl()->Movie(), "None.swf");
    preview();

    // The viewer's error callback goes to the log as "first: second"; the other calls write nothing.
    const QString before = logText();
    emit form->PreviewControl()->FlashCall(QStringLiteral(
        "<invoke name=\"flash_error\" returntype=\"xml\"><arguments><string>The book could not be opened</string>"
        "<string>mag.xml is missing</string></arguments></invoke>"));
    emit form->PreviewControl()->FlashCall(QStringLiteral(
        "<invoke name=\"onPageChange\" returntype=\"xml\"><arguments><number>2</number></arguments></invoke>"));
    emit form->PreviewControl()->FlashCall(QStringLiteral("function(){ return 1; }"));
    emit form->PreviewControl()->FlashCall(QStringLiteral("not a request"));
    const QString added = logText().mid(before.size());
    EXPECT_TRUE(added.contains(QStringLiteral("The book could not be opened: mag.xml is missing")))
        << added.toStdString();
    EXPECT_EQ(added.count(QLatin1Char('\n')), 1) << added.toStdString();
}

TEST_F(MainPreview, AFailedBuildIsNotPlayed)
{
    importPages(1);
    // The work folder cannot take the book: a file stands where its folder must be.
    const QString files = GetWorkRoot(true) + QStringLiteral("files");
    ASSERT_TRUE(DeleteFolder(files));
    writeFileBytes(files, "in the way");
    form->Action(QStringLiteral("ActionPreview"))->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Cannot copy file, please try again!")});
    EXPECT_EQ(form->View(), TMainForm::PageView);
    ASSERT_NE(form->PreviewControl(), nullptr);
    EXPECT_EQ(form->PreviewControl()->Movie(), "None.swf");
    QFile::remove(files);
}

TEST_F(MainPreview, SettingsAndMusicAcceptedWhileThePreviewShowsBuildItAgain)
{
    form->resize(1025, 700);
    importPages(2);
    preview();
    const QString toolbar = GetOtherDir(true) + QStringLiteral("toolbardata.xml");
    const auto acceptSettings = [this](const QString &title) {
        WhenShown<TSettingForm> settings([title](TSettingForm &dialog) {
            dialog.rdt_text->setText(title);
            QTest::mouseClick(dialog.rbt_ok, Qt::LeftButton);
        });
        form->Action(QStringLiteral("ActionSetting"))->trigger();
        EXPECT_TRUE(settings.done());
    };
    const auto acceptMusic = [this] {
        WhenShown<TMusicForm> music([](TMusicForm &dialog) { QTest::mouseClick(dialog.rbt_ok, Qt::LeftButton); });
        form->Action(QStringLiteral("ActionSound"))->trigger();
        EXPECT_TRUE(music.done());
    };
    const auto shownTitle = [this] {
        return evaluateScript(form->PreviewControl()->view()->page(),
                              QStringLiteral("(document.querySelector('.tv-title') || {}).textContent || ''"))
            .toString();
    };

    // The settings: the preview is built again and shows the new title.
    acceptSettings(QStringLiteral("Second Thoughts"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(form->View(), TMainForm::PagePreview);
    EXPECT_EQ(form->PreviewControl()->Movie(), GetBookSwf(true));
    EXPECT_TRUE(readFileBytes(toolbar).contains("Second Thoughts"));
    QString title;
    EXPECT_TRUE(waitUntil([&] { return (title = shownTitle()) == QStringLiteral("Second Thoughts"); }, 30000))
        << title.toStdString();

    // The music: built again as well (the search text it writes is back).
    ASSERT_TRUE(QFile::remove(GetSearchFile(true)));
    acceptMusic();
    EXPECT_EQ(form->View(), TMainForm::PagePreview);
    EXPECT_TRUE(QFileInfo::exists(GetSearchFile(true)));
    EXPECT_FALSE(form->IsSaved());

    // In the design view the preview is unloaded and nothing is built until it shows again.
    form->Action(QStringLiteral("ActionDesign"))->trigger();
    ASSERT_EQ(form->View(), TMainForm::PageDesign);
    ASSERT_TRUE(QFile::remove(GetSearchFile(true)));
    acceptSettings(QStringLiteral("Third Thoughts"));
    acceptMusic();
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    EXPECT_EQ(form->PreviewControl()->Movie(), "None.swf");
    EXPECT_FALSE(QFileInfo::exists(GetSearchFile(true)));
    EXPECT_FALSE(readFileBytes(toolbar).contains("Third Thoughts"));
    preview();
    EXPECT_TRUE(readFileBytes(toolbar).contains("Third Thoughts"));
}

// The preview view of the window, kept as a picture when TOVEX_ARTIFACT_DIR names a folder.
using MainPreviewLook = MainPreview;
TEST_F(MainPreviewLook, MainWindowPreview)
{
    if (qEnvironmentVariableIsEmpty("TOVEX_ARTIFACT_DIR"))
        GTEST_SKIP() << "TOVEX_ARTIFACT_DIR is not set";
    form->resize(1025, 700);
    importPages(3);
    form->Action(QStringLiteral("ActionDesign"))->trigger();
    form->Action(QStringLiteral("ActionPreview"))->trigger();
    form->Action(QStringLiteral("ActionDesign"))->trigger();
    preview();
    EXPECT_TRUE(waitForPageSettled(form->PreviewControl()->view()->page()));
    const QImage shot = form->grab().toImage();
    const QString folder = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/main_window_preview.png")));
}

} // namespace
