/*
 * Tests the music dialog and its helpers: time text, span trimming and the file filter, then the
 * form itself. Each form is driven through its click handlers and real mouse events on the
 * trackbar, over a fake audio library that records every call as text. The fake's take() returns
 * the recorded calls and clears them, so each check sees only what followed the last take.
 * Playback positions are fed in through the fake's position() rather than a running player. File
 * choices and message boxes go through ScriptedDialogs. The last tests show the dialog modally
 * through a library factory, or convert tones generated here with the real library.
 */
#include "app/music/music_form.h"

#include "app/bitmap_button.h"
#include "app/controls/trackbar.h"
#include "app/generate_form.h"
#include "app/music/music_rules.h"
#include "app/process_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "fake_audio_library.h"
#include "model/book.h"
#include "platform/audio/audio_decoder.h"
#include "scripted_dialogs.h"
#include "storage/config.h"
#include "test_support.h"
#include "tone_maker.h"

#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The messages read as the user sees them: from the shipped language file, for one test.
struct ShippedLanguage
{
    ShippedLanguage()
    {
        // Replaces the global UILanguage, so the form's captions and messages come from the
        // shipped language file.
        UILanguage = std::make_unique<TUILanguage>();
        UILanguage->LoadLanguage(UILanguageConfigFile());
    }
    // The global would otherwise outlive the fixture and leak the language into later tests.
    ~ShippedLanguage() { UILanguage.reset(); }
};

// Hours are not capped at two digits: 3725 s is 1 h 2 min 5 s, giving 01:02:05, and 360000 s is
// exactly 100 h, giving 100:00:00.
TEST(MusicTimes, HoursMinutesAndSeconds)
{
    // Each case pairs a count of seconds with the exact text expected for it.
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00:00"},      {59, "00:00:59"},      {120, "00:02:00"},      {3725, "01:02:05"},
                 {359999, "99:59:59"}, {360000, "100:00:00"}, {3600000, "1000:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatMusicTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// The cases show a span kept at least six seconds long and clamped to the file. Moving the start
// to 116 with the end at 120 snaps it to 114. Moving the end to 12 with the start at 10 snaps it
// to 16. In a 4 s file the start snaps to 0 and the end to 4.
TEST(MusicTrimming, SpansKeepHeadAndTailInsideTheFile)
{
    // One input is reused for every case; its TotalTime is overwritten per case before each call.
    TInput input;
    input.TotalTime = 120;
    const struct
    {
        qint64 total, segStart, segEnd;
        // Picks TrimmedStartTime when true and TrimmedEndTime when false, with segStart..segEnd as
        // the handle positions after the move.
        bool startMoved;
        qint64 time;
        // Whether the moved handle had to be put back to the returned time rather than kept where
        // it was dropped.
        bool snapped;
    } cases[] = {
        {120, 10, 100, true, 10, false}, {120, 116, 120, true, 114, true}, {120, 114, 120, true, 114, false},
        {120, 0, 20, false, 20, false},  {120, 10, 12, false, 16, true},   {120, 118, 120, false, 120, true},
        {4, 3, 4, true, 0, true},        {4, 0, 1, false, 4, true},        {0, 0, 0, false, 0, true},
    };
    for (const auto &c : cases) {
        input.TotalTime = c.total;
        const TrimmedTime t =
            c.startMoved ? TrimmedStartTime(input, c.segStart, c.segEnd) : TrimmedEndTime(input, c.segStart, c.segEnd);
        EXPECT_EQ(t.time, c.time) << c.total << " " << c.segStart << ".." << c.segEnd;
        EXPECT_EQ(t.snapped, c.snapped) << c.total << " " << c.segStart << ".." << c.segEnd;
    }
}

// The fourth entry groups several extensions, including *.aac and *.ac3, and does not contain
// "acc".
TEST(MusicFilter, NamesEveryKindOnce)
{
    const QStringList filters = FileFilterToNameFilters(QString::fromLatin1(MusicFileFilter));
    ASSERT_EQ(filters.size(), 4);
    EXPECT_EQ(filters[0], "MP3 File(*.mp3) (*.mp3)");
    EXPECT_EQ(filters[1], "Wave File(*.wav) (*.wav)");
    EXPECT_TRUE(filters[3].contains(QLatin1String("*.aac *.ac3")));
    EXPECT_FALSE(filters[3].contains(QLatin1String("acc")));
}

// Each test gets a shown form over a fake library that knows four files by their lengths in
// seconds. Names not in the map, such as broken.mp3, are refused when added. The book has one
// chapter for the tests that hand it to the form.
class MusicFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto library = std::make_unique<FakeAudioLibrary>();
        // The raw pointer is taken before the library is moved into the form. It stays valid only
        // while the form owns it.
        fake = library.get();
        fake->lengths = {{QStringLiteral("two minutes.mp3"), 120},
                         {QStringLiteral("short.wav"), 4},
                         {QStringLiteral("b.flac"), 60},
                         {QStringLiteral("c.ogg"), 90}};
        form = std::make_unique<TMusicForm>(std::move(library));
        // Shown so the widgets have real geometry and visibility, which the trackbar pixel mapping
        // and the isVisible checks read.
        form->show();
        book.Chapters.Add();
    }

    void add(const QString &name)
    {
        // The scripted file dialog answers the form's next file request with this path. The folder
        // is always /music/.
        dialogs.fileNames.enqueue(QStringLiteral("/music/") + name);
        form->rbt_addClick();
    }
    // Columns are name, start, end and span length, e.g. "two minutes.mp3", "00:00:00",
    // "00:02:00", "00:02:00".
    QStringList rowTexts(int row) const
    {
        QTreeWidgetItem *item = form->rlv_music->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }
    // The trackbar's pixel for value, for mouse events.
    int pixelOf(qint64 value) const
    {
        const QRect track = form->ktb_bar->CurrentGeometry().layout.track;
        // Maps value over the range 0..Max onto the track rectangle's x span, the same mapping the
        // form uses for its handles.
        return TrackbarValueToPixel(value, 0, form->ktb_bar->Max(), track.x(), 0, track.width());
    }
    void moveHandle(bool start, qint64 value)
    {
        TQorTrackbar *bar = form->ktb_bar;
        // Grabs the handle three pixels outside the segment, left of the start or right of the
        // end, then drags to value's pixel and releases there.
        const QPoint from(start ? bar->SegStartX() - 3 : bar->SegEndX() + 3, 30);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, QPoint(pixelOf(value), 30));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(pixelOf(value), 30));
    }
    // Positions are in microseconds, with a quarter second added: report(12) sends 12250000, which
    // the form shows as second 12.
    void report(qint64 seconds) { fake->position(seconds * 1000000 + 250000); }

    // Declared before form, so the language is in place while the form is built and is torn down
    // only after it.
    ShippedLanguage language;
    ScriptedDialogs dialogs;
    FakeAudioLibrary *fake = nullptr;
    std::unique_ptr<TMusicForm> form;
    TMBook book;
};

TEST_F(MusicFormTest, AtFirstOnlyAddingAndClosingWork)
{
    // The dialog keeps a fixed 500 by 338 size.
    EXPECT_EQ(form->size(), QSize(500, 338));
    EXPECT_EQ(form->windowTitle(), "Music");
    // The initial text is compared exactly, including its trailing space.
    EXPECT_EQ(form->lb_pos->text(), "00:00:00 ");
    // With no rows, only adding, OK, cancel and close are enabled.
    for (QWidget *enabled :
         std::initializer_list<QWidget *>{form->rbt_add, form->rbt_ok, form->rbt_cancel, form->rbt_close})
        EXPECT_TRUE(enabled->isEnabled()) << enabled->objectName().toStdString();
    for (QWidget *disabled : std::initializer_list<QWidget *>{
             form->rbt_del, form->rbt_up, form->rbt_down, form->rbt_play, form->rbt_stop, form->rbt_reset,
             form->rbt_vol, form->ktb_bar, form->rbt_startlisten, form->rbt_stoplisten})
        EXPECT_FALSE(disabled->isEnabled()) << disabled->objectName().toStdString();
    const QTreeWidgetItem *header = form->rlv_music->headerItem();
    EXPECT_EQ(header->text(0), "Music File");
    EXPECT_EQ(header->text(3), "TimeLength");
    EXPECT_EQ(form->rlv_music->columnWidth(0), 180);
    EXPECT_EQ(form->rlv_music->columnWidth(3), 80);
    EXPECT_EQ(form->ktb_bar->size(), QSize(179, 40));
}

TEST_F(MusicFormTest, AddingAFileAppendsASelectedRow)
{
    add(QStringLiteral("two minutes.mp3"));
    ASSERT_EQ(form->rlv_music->topLevelItemCount(), 1);
    EXPECT_EQ(rowTexts(0), QStringList({"two minutes.mp3", "00:00:00", "00:02:00", "00:02:00"}));
    const TInput &r = form->Records().at(0);
    EXPECT_EQ(r.FileName, "/music/two minutes.mp3");
    EXPECT_EQ(r.Volume, 50);
    EXPECT_EQ(r.TotalTime, 120);
    // A new row starts at volume 50 with three-second head and tail flags set. These are the last
    // two numbers in the later SetStartEndTime calls.
    EXPECT_EQ(r.HeadTime, 3);
    EXPECT_TRUE(r.HeadFlag && r.TailFlag);
    EXPECT_TRUE(form->rlv_music->topLevelItem(0)->isSelected());
    for (QWidget *enabled : std::initializer_list<QWidget *>{form->rbt_play, form->rbt_startlisten, form->rbt_reset,
                                                             form->rbt_del, form->rbt_vol, form->ktb_bar})
        EXPECT_TRUE(enabled->isEnabled()) << enabled->objectName().toStdString();
    // With a single row there is nothing to move, so both order buttons stay disabled.
    EXPECT_FALSE(form->rbt_up->isEnabled());
    EXPECT_FALSE(form->rbt_down->isEnabled());
    EXPECT_EQ(form->ktb_bar->Max(), 120);
    EXPECT_EQ(form->ktb_bar->SegEndPos(), 120);
    // The folder of the last added file is remembered in the configuration.
    EXPECT_EQ(Config().ElemMusic, "/music/");

    // A file the library refuses is not added, and the user learns why.
    add(QStringLiteral("broken.mp3"));
    // The refused file leaves the list at one row and raises exactly one message naming the file.
    EXPECT_EQ(form->rlv_music->topLevelItemCount(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("broken.mp3: no audio")));
}

TEST_F(MusicFormTest, MovingTheStartTooCloseToTheEndSnapsItBack)
{
    add(QStringLiteral("two minutes.mp3"));
    // Discards the calls made while adding, so constLast below is the call caused by the drag.
    fake->take();
    // Dropping the start at 116 would leave 4 s before the end at 120, so it snaps to 114, six
    // seconds before the end.
    moveHandle(true, 116);
    EXPECT_EQ(form->Records()[0].StartTime, 114);
    EXPECT_EQ(form->ktb_bar->SegStartPos(), 114);
    EXPECT_EQ(rowTexts(0), QStringList({"two minutes.mp3", "00:01:54", "00:02:00", "00:00:06"}));
    // Arguments are start, end, head and tail in seconds.
    EXPECT_EQ(fake->calls.constLast(), "SetStartEndTime(114,120,3,3)");
    moveHandle(false, 60); // the end cannot pass the start; it snaps to six seconds after it
    EXPECT_EQ(form->Records()[0].EndTime, 120);
    EXPECT_EQ(rowTexts(0)[2], "00:02:00");
    // With the start at 30, an end at 60 leaves 30 s, more than six, so both are kept as dropped.
    moveHandle(true, 30);
    moveHandle(false, 60);
    EXPECT_EQ(rowTexts(0), QStringList({"two minutes.mp3", "00:00:30", "00:01:00", "00:00:30"}));
}

TEST_F(MusicFormTest, AShortFileKeepsItsSpanInsideItself)
{
    add(QStringLiteral("short.wav"));
    // In a 4 s file the end cannot keep six seconds after the start at 0, so it snaps to the
    // file's end.
    moveHandle(false, 2);
    EXPECT_EQ(form->Records()[0].EndTime, 4); // never beyond the file
    EXPECT_EQ(form->ktb_bar->SegEndPos(), 4);
    // Likewise a start of 3 would leave only 1 s, so it snaps to 0, the file's start.
    moveHandle(true, 3);
    EXPECT_EQ(form->Records()[0].StartTime, 0); // never before it
    EXPECT_EQ(rowTexts(0), QStringList({"short.wav", "00:00:00", "00:00:04", "00:00:04"}));
}

TEST_F(MusicFormTest, PlayingLoopsTheSpanAndSkipsThreeReports)
{
    add(QStringLiteral("two minutes.mp3"));
    moveHandle(true, 10);
    moveHandle(false, 30);
    // Clears the calls from adding and dragging, so only playback calls are compared next.
    fake->take();
    form->rbt_playClick();
    // Playing sets the span, opens the file, applies the row volume and seeks to the span start,
    // in this order.
    EXPECT_EQ(fake->take(), QStringList({"SetStartEndTime(10,30,3,3)", "OpenAudioFile(two minutes.mp3)",
                                         "SetAudioVolume(50)", "AudioSeekTo(10)"}));
    EXPECT_TRUE(form->Playing());
    EXPECT_FALSE(form->rbt_play->isEnabled());
    EXPECT_TRUE(form->rbt_stop->isEnabled());
    report(12);
    EXPECT_EQ(form->ktb_bar->Position(), 12);
    EXPECT_EQ(form->lb_pos->text(), "00:00:12");
    report(30);
    EXPECT_EQ(form->ktb_bar->Position(), 30);
    // 31 is past the span end of 30, so the form seeks back to 10 and moves the bar there itself.
    report(31); // the span has played to its end
    EXPECT_EQ(fake->take(), QStringList({"AudioSeekTo(10)"}));
    EXPECT_EQ(form->ktb_bar->Position(), 10);
    // The three reports after a seek are skipped, so stale positions from before the seek (31, 32,
    // 30) leave the bar at 10. The fourth report, 11, is shown again.
    for (int late : {31, 32, 30}) {
        report(late);
        EXPECT_EQ(form->ktb_bar->Position(), 10) << late;
    }
    report(11);
    EXPECT_EQ(form->ktb_bar->Position(), 11);
    form->rbt_stopClick();
    EXPECT_EQ(fake->take(), QStringList({"StopAudio"}));
    // Stopping puts the bar back at the span start.
    EXPECT_EQ(form->ktb_bar->Position(), 10);
    EXPECT_TRUE(form->rbt_play->isEnabled());
}

TEST_F(MusicFormTest, AClickOnTheTrackSeeksButATouchOfTheTickDoesNot)
{
    add(QStringLiteral("two minutes.mp3"));
    form->rbt_playClick();
    fake->take();
    TQorTrackbar *bar = form->ktb_bar;
    const QPoint tick(bar->TickX(), 30);
    // A press and release on the tick without moving sends nothing to the library.
    QTest::mousePress(bar, Qt::LeftButton, {}, tick);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, tick);
    EXPECT_TRUE(fake->take().isEmpty());
    // At height 21 the press lands on the track itself, so the form seeks to the value under the
    // mouse.
    const QPoint track(pixelOf(60), 21);
    QTest::mousePress(bar, Qt::LeftButton, {}, track);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, track);
    EXPECT_EQ(fake->take(), QStringList({"AudioSeekTo(60)"}));
    // A seek on the track also arms the three-report skip seen in the playing test.
    EXPECT_EQ(form->SkipCount(), 3);
    // Dragging the tick seeks where it was let go.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->TickX(), 30));
    QTest::mouseMove(bar, QPoint(pixelOf(90), 30));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(pixelOf(90), 30));
    EXPECT_EQ(fake->take(), QStringList({"AudioSeekTo(90)"}));
    // The start handle pushing the playhead seeks to the new start when it is let go.
    moveHandle(true, 100);
    // Moving the start past the playhead at 90 sets the span first and seeks last.
    const QStringList calls = fake->take();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.constFirst(), "SetStartEndTime(100,120,3,3)");
    EXPECT_EQ(calls.constLast(), "AudioSeekTo(100)");
    EXPECT_EQ(form->ktb_bar->Position(), 100);
    // A start handle moved without reaching the playhead does not seek.
    moveHandle(true, 50);
    moveHandle(true, 40);
    EXPECT_FALSE(fake->take().contains(QStringLiteral("AudioSeekTo(40)")));
}

TEST_F(MusicFormTest, OrderAndDeletion)
{
    add(QStringLiteral("two minutes.mp3"));
    add(QStringLiteral("b.flac"));
    add(QStringLiteral("c.ogg"));
    // The third row is selected after adding, so it can move up but not down.
    EXPECT_TRUE(form->rbt_up->isEnabled());
    EXPECT_FALSE(form->rbt_down->isEnabled());
    // Moving up swaps rows 1 and 2 together with their records. The moved row stays selected, and
    // the bar's maximum follows it (90 s).
    form->rbt_upClick();
    EXPECT_EQ(rowTexts(1)[0], "c.ogg");
    EXPECT_EQ(form->Records()[1].TotalTime, 90);
    EXPECT_TRUE(form->rlv_music->topLevelItem(1)->isSelected());
    EXPECT_EQ(form->ktb_bar->Max(), 90);
    form->rbt_downClick();
    EXPECT_EQ(rowTexts(2)[0], "c.ogg");
    // Deleting removes the selected row, c.ogg here. Each further delete needs a row selected
    // again.
    form->rbt_delClick();
    EXPECT_EQ(form->Records().size(), 2u);
    form->rlv_music->topLevelItem(0)->setSelected(true);
    form->rbt_delClick();
    form->rlv_music->topLevelItem(0)->setSelected(true);
    form->rbt_delClick();
    EXPECT_EQ(form->rlv_music->topLevelItemCount(), 0);
    // Once the list is empty, every control that works on a row is disabled again.
    for (QWidget *disabled : std::initializer_list<QWidget *>{form->rbt_play, form->rbt_startlisten, form->rbt_reset,
                                                              form->rbt_del, form->rbt_vol, form->ktb_bar})
        EXPECT_FALSE(disabled->isEnabled()) << disabled->objectName().toStdString();
}

TEST_F(MusicFormTest, VolumeSliderSetsTheRowsVolume)
{
    add(QStringLiteral("two minutes.mp3"));
    fake->take();
    // Opening the volume slider shows the row's volume without calling the library.
    form->rbt_volClick();
    EXPECT_TRUE(form->rtb_vol->isVisible());
    EXPECT_EQ(form->rtb_vol->value(), 50);
    EXPECT_TRUE(fake->calls.isEmpty());
    // Changing the slider stores the row volume and passes it on to the library at once.
    form->rtb_vol->setValue(100);
    EXPECT_EQ(form->Records()[0].Volume, 100);
    EXPECT_EQ(fake->take(), QStringList({"SetAudioVolume(100)"}));
    // A Leave event on the slider hides it again.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->rtb_vol, &leave);
    EXPECT_FALSE(form->rtb_vol->isVisible());
}

// The knob dragged with the mouse sets the volume; the dialog stays where it is.
TEST_F(MusicFormTest, DraggingTheVolumeKnobSetsTheVolume)
{
    add(QStringLiteral("two minutes.mp3"));
    QTest::mouseClick(form->rbt_vol, Qt::LeftButton);
    ASSERT_TRUE(form->rtb_vol->isVisible());
    const QPoint place = form->pos();
    // Builds a slider style option that matches the volume slider, so the style can report where
    // its knob is drawn.
    QStyleOptionSlider option;
    option.initFrom(form->rtb_vol);
    option.orientation = Qt::Vertical;
    option.minimum = form->rtb_vol->minimum();
    option.maximum = form->rtb_vol->maximum();
    option.sliderPosition = option.sliderValue = form->rtb_vol->value();
    const QPoint knob = form->rtb_vol->style()
                            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, form->rtb_vol)
                            .center();
    fake->take();
    QTest::mousePress(form->rtb_vol, Qt::LeftButton, {}, knob);
    // Dragging 30 pixels up raises a vertical slider's value, hence the greater-than check.
    QTest::mouseMove(form->rtb_vol, knob - QPoint(0, 30));
    QTest::mouseRelease(form->rtb_vol, Qt::LeftButton, {}, knob - QPoint(0, 30));
    EXPECT_GT(form->Records()[0].Volume, 50);
    EXPECT_EQ(form->Records()[0].Volume, form->rtb_vol->value());
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("SetAudioVolume(%1)").arg(form->rtb_vol->value())));
    EXPECT_TRUE(form->rtb_vol->isVisible());
    // The dialog must not move while the knob is dragged.
    EXPECT_EQ(form->pos(), place);
}

TEST_F(MusicFormTest, AuditionPlaysEveryRowToItsEnd)
{
    add(QStringLiteral("two minutes.mp3"));
    add(QStringLiteral("b.flac"));
    // The start is moved while b.flac, the last added row, is selected, so that row's span becomes
    // 20..60.
    moveHandle(true, 20);
    add(QStringLiteral("c.ogg"));
    fake->take();
    form->rbt_startlistenClick();
    // The first row starts at 0, so no seek follows the open, unlike in plain playing.
    EXPECT_EQ(fake->take(),
              QStringList({"SetStartEndTime(0,120,3,3)", "OpenAudioFile(two minutes.mp3)", "SetAudioVolume(50)"}));
    EXPECT_TRUE(form->Auditioning());
    // The list panel is locked while the rows are auditioned.
    EXPECT_FALSE(form->rpnl_music->isEnabled());
    EXPECT_FALSE(form->rbt_startlisten->isEnabled());
    EXPECT_TRUE(form->rbt_stoplisten->isEnabled());
    EXPECT_TRUE(form->rlv_music->topLevelItem(0)->isSelected());
    report(119);
    EXPECT_EQ(form->ktb_bar->Position(), 119);
    // Reaching 120, the end of the first row, stops it, advances the index and starts a one-second
    // pause timer.
    report(120);
    EXPECT_EQ(fake->take(), QStringList({"StopAudio"}));
    EXPECT_EQ(form->AuditionIndex(), 1);
    EXPECT_TRUE(form->tmr_music.isActive());
    EXPECT_EQ(form->tmr_music.interval(), 1000);
    report(121); // nothing plays between two rows
    EXPECT_EQ(form->AuditionIndex(), 1);
    // Calls the timer handler directly instead of waiting a second. It stops the timer and starts
    // the next row at its own span start.
    form->tmr_musicTimer();
    EXPECT_FALSE(form->tmr_music.isActive());
    EXPECT_EQ(fake->take(), QStringList({"SetStartEndTime(20,60,3,3)", "OpenAudioFile(b.flac)", "SetAudioVolume(50)",
                                         "AudioSeekTo(20)"}));
    EXPECT_TRUE(form->rlv_music->topLevelItem(1)->isSelected());
    EXPECT_EQ(form->ktb_bar->SegStartPos(), 20);
    // 60 ends the second row, and the next timer tick starts the third.
    report(60);
    form->tmr_musicTimer();
    fake->take();
    // 90 ends the last row, which stops audition and unlocks the dialog.
    report(90);
    EXPECT_FALSE(form->Auditioning());
    EXPECT_EQ(fake->take(), QStringList({"StopAudio"}));
    EXPECT_TRUE(form->rbt_startlisten->isEnabled());
    EXPECT_FALSE(form->rbt_stoplisten->isEnabled());
    EXPECT_TRUE(form->rpnl_music->isEnabled());
}

TEST_F(MusicFormTest, OkWithAnEmptyListClearsTheBackgroundSound)
{
    form->SetBook(&book, nullptr);
    book.Chapters[0]->bgsound = QStringLiteral("old.mp3");
    // The sounds directory is created so the stale output file can be written into it.
    QDir().mkpath(GetSoundsDir(true));
    writeFileBytes(TMusicForm::OutputFile(), "old music");
    // OK with no rows clears the chapter's background sound and deletes the old output file. It
    // makes no library call.
    form->rbt_okClick();
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_TRUE(book.Chapters[0]->bgsound.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TMusicForm::OutputFile()));
    EXPECT_TRUE(fake->calls.isEmpty());
}

TEST_F(MusicFormTest, OkConvertsTheListUnderTheProgressDialog)
{
    add(QStringLiteral("two minutes.mp3"));
    moveHandle(true, 20);
    add(QStringLiteral("b.flac"));
    add(QStringLiteral("c.ogg"));
    int percentSeen = -1;
    QString labelSeen;
    // Runs when the conversion starts, with the progress dialog's handle. singleShot 0 defers the
    // body until the dialog's modal loop is running.
    fake->onStartConvert = [&](const WindowHandle &dialog) {
        QTimer::singleShot(0, [&, dialog] {
            // Progress 40 for index 1 is shown as 40 percent and as file number 2.
            fake->progress(1, 40);
            percentSeen = form->ProcessForm()->Percent();
            labelSeen = form->ProcessForm()->findChild<QLabel *>(QStringLiteral("lb_display"))->text();
            dialog.post(CM_CONVERT_PROGRESS, 1);
            dialog.post(CM_CONVERT_PROGRESS, 2);
            dialog.post(CM_CONVERT_PROGRESS, 3);
            // -1 is the last progress post; it ends the dialog with OK in this test.
            dialog.post(CM_CONVERT_PROGRESS, -1);
        });
    };
    fake->take();
    Watchdog watchdog;
    form->rbt_okClick();
    EXPECT_EQ(form->ModalResult(), mrOk);
    // The first row becomes the task, the others are its input files, and the output is bg.mp3, in
    // this order.
    EXPECT_EQ(fake->take(), QStringList({"StopAudio", "AddTask(two minutes.mp3)", "AddInputFile(0,b.flac)",
                                         "AddInputFile(0,c.ogg)", "SetOutputFile(0,bg.mp3)", "StartConvert"}));
    ASSERT_EQ(fake->inputs.size(), 3u);
    // The first row's trimmed start reaches the conversion input.
    EXPECT_EQ(fake->inputs[0].StartTime, 20);
    EXPECT_EQ(percentSeen, 40);
    EXPECT_EQ(labelSeen, "Converting the number 2 of the files");
}

TEST_F(MusicFormTest, CancelledOrFailedConversionKeepsTheDialogOpen)
{
    add(QStringLiteral("two minutes.mp3"));
    // The progress dialog is replaced by one that reports cancel at once. The form must then stop
    // the conversion and stay open with no result.
    form->showProcessForm = [](TProcessForm &) { return int(mrCancel); };
    fake->take();
    form->rbt_okClick();
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(fake->calls.constLast(), "StopConvert");

    // Restores the real modal progress dialog for the failure cases.
    form->showProcessForm = [](TProcessForm &process) { return process.ShowModal(); };
    fake->onStartConvert = [](const WindowHandle &dialog) {
        // A failure post carries its reason as text, which the form shows to the user.
        dialog.post(CM_CONVERT_FAILED, 0, 0, QStringLiteral("disk full"));
    };
    Watchdog watchdog;
    form->rbt_okClick();
    EXPECT_EQ(form->ModalResult(), mrNone);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("disk full")));

    // With taskResult at -1 the task cannot be created. A second message is shown and the dialog
    // stays open.
    fake->taskResult = -1;
    form->rbt_okClick();
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("SetOutputFile(0,bg.mp3)")) &&
                 fake->calls.constLast() == QStringLiteral("SetOutputFile(0,bg.mp3)"));
}

TEST_F(MusicFormTest, ResetListEmptiesTheDialog)
{
    add(QStringLiteral("two minutes.mp3"));
    add(QStringLiteral("b.flac"));
    form->rbt_playClick();
    // Resetting while playing stops playback and returns the form to its empty state.
    form->ResetList();
    EXPECT_EQ(form->rlv_music->topLevelItemCount(), 0);
    EXPECT_TRUE(form->Records().empty());
    EXPECT_FALSE(form->Playing());
    EXPECT_FALSE(form->rbt_play->isEnabled());
    EXPECT_FALSE(form->ktb_bar->isEnabled());
    EXPECT_TRUE(form->rbt_add->isEnabled());
}

// Without a sound device the dialog still opens and converts; the first attempt to play says why.
TEST(MusicFormWithoutSound, SaysOnceThatItCannotPlay)
{
    ShippedLanguage language;
    ScriptedDialogs dialogs;
    auto library = std::make_unique<FakeAudioLibrary>();
    FakeAudioLibrary *fake = library.get();
    // The player is set not to work, so play and audition are refused while conversion still
    // works.
    fake->playerWorks = false;
    fake->lengths = {{QStringLiteral("a.mp3"), 30}};
    TMusicForm form(std::move(library));
    dialogs.fileNames.enqueue(QStringLiteral("/music/a.mp3"));
    form.rbt_addClick();
    form.rbt_playClick();
    form.rbt_startlistenClick();
    form.rbt_playClick();
    // Three attempts to play produce one message only, and the file is never opened.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("No sound output device")));
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("OpenAudioFile(a.mp3)")));
    EXPECT_FALSE(form.Playing());
    // Conversion finishes at once, so OK still closes with mrOk.
    fake->onStartConvert = [](const WindowHandle &dialog) { dialog.post(CM_CONVERT_PROGRESS, -1); };
    Watchdog watchdog;
    form.rbt_okClick();
    EXPECT_EQ(form.ModalResult(), mrOk);
}

// The music dialogs made from now on play and convert with a fake library that knows the files of
// lengths and finishes each conversion at once; fake points at the latest one.
void useFakeLibrary(FakeAudioLibrary *&fake, const QMap<QString, qint64> &lengths)
{
    // The factory keeps a reference to fake. Each test that installs it resets the factory to
    // nullptr before fake goes out of scope.
    SetMusicAudioLibraryFactory([&fake, lengths] {
        auto library = std::make_unique<FakeAudioLibrary>();
        fake = library.get();
        fake->lengths = lengths;
        // Posting -1 at once finishes each conversion without any progress steps.
        fake->onStartConvert = [](const WindowHandle &dialog) { dialog.post(CM_CONVERT_PROGRESS, -1); };
        return library;
    });
}

TEST(MusicDialog, ShowsModallyAndSetsTheBackgroundSound)
{
    ScriptedDialogs dialogs;
    FakeAudioLibrary *fake = nullptr;
    useFakeLibrary(fake, {{QStringLiteral("a.mp3"), 30}});
    TMBook book;
    book.Chapters.Add();
    QWidget owner;
    Watchdog watchdog;
    // Runs inside ShowMusicDialog's modal loop, where the form is a child of owner.
    QTimer::singleShot(0, [&] {
        auto *form = owner.findChild<TMusicForm *>();
        dialogs.fileNames.enqueue(QStringLiteral("/music/a.mp3"));
        form->rbt_addClick();
        form->rbt_okClick();
    });
    // OK returns true and sets the chapter's background sound to the output file.
    EXPECT_TRUE(ShowMusicDialog(&owner, &book, nullptr));
    EXPECT_EQ(book.Chapters[0]->bgsound, TMusicForm::OutputFile());
    // The list lives on between showings until the project changes.
    QTimer::singleShot(0, [&] { owner.findChild<TMusicForm *>()->rbt_cancelClick(); });
    EXPECT_FALSE(ShowMusicDialog(&owner, &book, nullptr));
    EXPECT_EQ(owner.findChild<TMusicForm *>()->Records().size(), 1u);
    // Reset empties the list; FreeMusicForm then deletes the form from owner.
    ResetMusicDialog();
    EXPECT_TRUE(owner.findChild<TMusicForm *>()->Records().empty());
    FreeMusicForm();
    EXPECT_EQ(owner.findChild<TMusicForm *>(), nullptr);
    // Clears the factory, since it still refers to this test's local pointer.
    SetMusicAudioLibraryFactory(nullptr);
}

// An opened project's music is listed, so that OK keeps it; deleting the row removes it.
TEST(MusicDialog, ListsTheBooksMusicSoThatOkKeepsIt)
{
    ScriptedDialogs dialogs;
    FakeAudioLibrary *fake = nullptr;
    useFakeLibrary(fake, {{QStringLiteral("bg.mp3"), 42}});
    QTemporaryDir work;
    // The temporary directory is given with a trailing slash.
    SetTempDir(work.path() + QLatin1Char('/'));
    QDir().mkpath(GetSoundsDir(true));
    // The chapter already uses the output file, so the dialog lists it as bg.mp3, 42 s long.
    writeFileBytes(TMusicForm::OutputFile(), "converted music");
    TMBook book;
    book.Chapters.Add();
    book.Chapters[0]->bgsound = TMusicForm::OutputFile();
    QWidget owner;
    Watchdog watchdog;
    QStringList row;
    QTimer::singleShot(0, [&] {
        auto *form = owner.findChild<TMusicForm *>();
        ASSERT_EQ(form->rlv_music->topLevelItemCount(), 1);
        QTreeWidgetItem *item = form->rlv_music->topLevelItem(0);
        row = QStringList{item->text(0), item->text(1), item->text(2), item->text(3)};
        QTest::mouseClick(form->rbt_ok, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowMusicDialog(&owner, &book, nullptr));
    EXPECT_EQ(row, QStringList({"bg.mp3", "00:00:00", "00:00:42", "00:00:42"}));
    EXPECT_EQ(book.Chapters[0]->bgsound, TMusicForm::OutputFile());
    EXPECT_EQ(readFileBytes(TMusicForm::OutputFile()), "converted music");
    // Unchanged listed music is kept as it is, without converting.
    EXPECT_FALSE(fake->calls.contains(QStringLiteral("StartConvert")));

    // A new showing of the same project keeps its list; a reopened project lists its music again.
    ResetMusicDialog();
    QTimer::singleShot(0, [&] {
        auto *form = owner.findChild<TMusicForm *>();
        form->rlv_music->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(form->rbt_del, Qt::LeftButton);
        // Deleting the only row and pressing OK clears the background sound and removes its file.
        QTest::mouseClick(form->rbt_ok, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowMusicDialog(&owner, &book, nullptr));
    EXPECT_TRUE(book.Chapters[0]->bgsound.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TMusicForm::OutputFile()));
    FreeMusicForm();
    SetMusicAudioLibraryFactory(nullptr);
    SetTempDir(QString());
}

// The listed music changed by the user is converted from itself into itself.
TEST(MusicDialogWithTheRealLibrary, ConvertsTheListedMusicIntoItself)
{
    QTemporaryDir work;
    SetTempDir(work.path() + QLatin1Char('/'));
    QDir().mkpath(GetSoundsDir(true));
    // The tone is nine seconds long.
    WriteTestTone(work.filePath(QStringLiteral("tone.wav")), 9.0);
    ScriptedDialogs dialogs;
    TMBook book;
    book.Chapters.Add();
    {
        TMusicForm form(CreateAudioLibrary());
        form.show();
        form.SetBook(&book, nullptr);
        dialogs.fileNames.enqueue(work.filePath(QStringLiteral("tone.wav")));
        form.rbt_addClick();
        // A longer timeout for a conversion done by the real library.
        Watchdog watchdog(60000);
        form.rbt_okClick();
        ASSERT_EQ(form.ModalResult(), mrOk) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    }
    book.Chapters[0]->bgsound = TMusicForm::OutputFile();
    TMusicForm form(CreateAudioLibrary());
    form.show();
    form.SetBook(&book, nullptr);
    // Lists the nine-second output as the only row.
    form.ListBookMusic();
    ASSERT_EQ(form.Records().size(), 1u);
    form.ktb_bar->SetSegStartPos(3);
    // Emitted by hand, as a handle drag would, so the form takes up the new start.
    emit form.ktb_bar->OnStartChange(form.ktb_bar);
    Watchdog watchdog(60000);
    form.rbt_okClick();
    ASSERT_EQ(form.ModalResult(), mrOk) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    // Trimming from 3 keeps about 6 of the 9 s, with a second of tolerance.
    EXPECT_NEAR(MeasureAudioFile(TMusicForm::OutputFile()), 9 - 3, 1);
    SetTempDir(QString());
}

// The dialog over the real library: sounds made here, trimmed, converted into bg.mp3.
TEST(MusicDialogWithTheRealLibrary, ConvertsTrimmedRowsIntoTheBackgroundMusic)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.wav"));
    const QString second = dir.filePath(QStringLiteral("second.flac"));
    WriteTestTone(first, 8.5);
    // The second tone is 6.2 s; its third argument is passed through unchanged.
    WriteTestTone(second, 6.2, 660);
    ScriptedDialogs dialogs;
    TMusicForm form(CreateAudioLibrary());
    form.show();
    TMBook book;
    book.Chapters.Add();
    form.SetBook(&book, nullptr);
    QDir().mkpath(GetSoundsDir(true));
    for (const QString &file : {first, second}) {
        dialogs.fileNames.enqueue(file);
        form.rbt_addClick();
    }
    ASSERT_EQ(form.Records().size(), 2u);
    // Lengths are whole seconds, truncated: 8.5 gives 8 and 6.2 gives 6.
    EXPECT_EQ(form.Records()[0].TotalTime, 8);
    EXPECT_EQ(form.Records()[1].TotalTime, 6);
    // The first row keeps 2 .. 8.
    form.rlv_music->topLevelItem(1)->setSelected(false);
    form.rlv_music->topLevelItem(0)->setSelected(true);
    form.ktb_bar->SetSegStartPos(2);
    emit form.ktb_bar->OnStartChange(form.ktb_bar);
    ASSERT_EQ(form.Records()[0].StartTime, 2);
    Watchdog watchdog;
    form.rbt_okClick();
    ASSERT_EQ(form.ModalResult(), mrOk) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    AudioDecoder decoder(TMusicForm::OutputFile(), 44100, 2);
    // Decodes as 44100 Hz stereo. read counts frames, so the buffer holds 44100 frames of two
    // floats.
    std::vector<float> buffer(44100 * 2);
    qint64 frames = 0;
    int got;
    while ((got = decoder.read(buffer.data(), 44100)) > 0)
        frames += got;
    // 8 - 2 from the first row plus 6 from the second gives about 12 seconds.
    EXPECT_NEAR(double(frames) / 44100, 6 + 6, 0.1);
}

TEST(MusicFormLook, Screenshot)
{
    auto library = std::make_unique<FakeAudioLibrary>();
    library->lengths = {{QStringLiteral("Morning theme.mp3"), 185},
                        {QStringLiteral("Interlude for strings.flac"), 3725},
                        {QStringLiteral("A rather long file name of a closing song.ogg"), 242}};
    FakeAudioLibrary *fake = library.get();
    ScriptedDialogs dialogs;
    TMusicForm form(std::move(library));
    form.show();
    // QMap keys come sorted, so row 1 is the 3725 s interlude that the span and playhead below
    // work on.
    for (const QString &name : fake->lengths.keys()) {
        dialogs.fileNames.enqueue(QStringLiteral("/music/") + name);
        form.rbt_addClick();
    }
    form.rlv_music->topLevelItem(2)->setSelected(false);
    form.rlv_music->topLevelItem(1)->setSelected(true);
    form.ktb_bar->SetSegStartPos(600);
    emit form.ktb_bar->OnStartChange(form.ktb_bar);
    form.ktb_bar->SetSegEndPos(3000);
    emit form.ktb_bar->OnEndChange(form.ktb_bar);
    form.rbt_playClick();
    // Places the playhead at 1500 s, reported in microseconds.
    fake->position(1500LL * 1000000);
    QCoreApplication::processEvents();
    const QImage shot = form.grab().toImage();
    // The grabbed image is in device pixels, so the expected size is scaled by its pixel ratio.
    ASSERT_EQ(shot.size(), QSize(500, 338) * shot.devicePixelRatio());
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    // The picture is saved only when the artifact folder variable is set.
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/music_dialog.png")));
    }
}

} // namespace
