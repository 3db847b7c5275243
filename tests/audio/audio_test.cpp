/*
 * Tests the audio layer: reading file lengths, the span and gain arithmetic, turning trimmed music
 * rows into one MP3, the library's threaded conversion with its dialog messages, and the player's
 * span source. The fixture writes test tones of 4, 10.5 and 8.7 seconds as WAV, MP3 and FLAC into
 * a fresh temporary folder, and results go to a sounds subfolder that starts empty. decodeAll and
 * levelBetween turn a result back into stereo samples and left-channel RMS levels, so lengths,
 * fades and volume ratios can be checked in seconds. Library tests call InitAudioConverter,
 * AddTask, AddInputFile, SetOutputFile and StartConvert in that order, then pump the event loop
 * until the recording receiver holds the expected messages.
 */
#include "common/error.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/music_conversion.h"
#include "platform/audio/music_player.h"
#include "platform/recording_receiver.h"
#include "test_support.h"
#include "tone_maker.h"

#include <QAudioFormat>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// Everything a file decodes to, as stereo samples at the music rate.
std::vector<float> decodeAll(const QString &path)
{
    // read takes a count of frames, so each pass keeps got times MusicChannels floats; the loop
    // ends on the first read that returns zero or less, so a failing read just ends the data
    // early.
    AudioDecoder decoder(path, MusicRate, MusicChannels);
    std::vector<float> all;
    std::vector<float> buffer(8192 * MusicChannels);
    int got;
    while ((got = decoder.read(buffer.data(), 8192)) > 0)
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * MusicChannels);
    return all;
}

// Root mean square of the left channel from second from to second to.
double levelBetween(const std::vector<float> &samples, double from, double to)
{
    // Seconds become frame indices, and last is capped at the frame count, which assumes two
    // channels. For example, 3.1..4.0 of a 4-second result is kept whole, while a window lying
    // wholly past the end has last <= first and measures 0.
    const auto first = size_t(from * MusicRate), last = std::min(size_t(to * MusicRate), samples.size() / 2);
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += double(samples[2 * i]) * samples[2 * i];
    // An empty window gives 0 instead of dividing by zero.
    return last > first ? std::sqrt(sum / double(last - first)) : 0;
}

// Builds one music-list row. TotalTime is set to the span end, and by default the volume is 50
// with 3-second head and tail fades.
TInput row(const QString &file, qint64 start, qint64 end, int volume = 50, qint64 head = 3, qint64 tail = 3)
{
    TInput input;
    input.FileName = file;
    input.StartTime = start;
    input.EndTime = end;
    input.TotalTime = end;
    input.Volume = volume;
    input.HeadTime = head;
    input.TailTime = tail;
    return input;
}

class AudioFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        wav = dir.filePath(QStringLiteral("tone.wav"));
        mp3 = dir.filePath(QStringLiteral("tone.mp3"));
        flac = dir.filePath(QStringLiteral("tone.flac"));
        WriteTestTone(wav, 4.0);
        WriteTestTone(mp3, 10.5);
        WriteTestTone(flac, 8.7);
        QDir().mkpath(dir.filePath(QStringLiteral("sounds")));
        output = dir.filePath(QStringLiteral("sounds/bg.mp3"));
    }

    // Hidden files are listed as well, so a leftover temporary or partial file in the sounds
    // folder fails the tests that expect only bg.mp3 or nothing at all.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString wav, mp3, flac, output;
};

// Lengths are truncated, not rounded: 10.5 s gives 10 and 8.7 s gives 8.
TEST_F(AudioFiles, LoadAudioFileGivesWholeSecondsRoundedDown)
{
    const struct
    {
        QString file;
        qint64 seconds;
    } cases[] = {{wav, 4}, {mp3, 10}, {flac, 8}};
    auto library = CreateAudioLibrary();
    for (const auto &c : cases) {
        qint64 length = -1;
        EXPECT_TRUE(library->LoadAudioFile(c.file, length)) << c.file.toStdString();
        EXPECT_EQ(length, c.seconds) << c.file.toStdString();
    }
}

TEST_F(AudioFiles, DamagedOrMissingFilesAreRefusedWithAReason)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.mp3"));
    writeFileBytes(garbage, QByteArray("this is no sound at all, only text\n").repeated(200));
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    writeFileBytes(empty, QByteArray());
    const QString headerOnly = dir.filePath(QStringLiteral("header.wav"));
    // The first 44 bytes of a real WAV give a file with a header but no samples.
    writeFileBytes(headerOnly, readFileBytes(wav).left(44));
    auto library = CreateAudioLibrary();
    for (const QString &file : {garbage, empty, headerOnly, dir.filePath(QStringLiteral("missing.flac"))}) {
        qint64 length = 77;
        QString reason;
        EXPECT_FALSE(library->LoadAudioFile(file, length, &reason)) << file.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << file.toStdString();
    }
}

TEST(SpanGain, VolumeAndFadesAtTheEnds)
{
    TInput input = row(QString(), 0, 10, 64, 2, 4);
    const struct
    {
        double t;
        float gain;
    } cases[] = {{0, 0}, {1, 0.25f}, {2, 0.5f}, {5, 0.5f}, {6, 0.5f}, {8, 0.25f}, {10, 0}};
    for (const auto &c : cases)
        EXPECT_NEAR(SpanGain(input, c.t, 10), c.gain, 1e-6) << c.t;
    input.HeadFlag = input.TailFlag = false;
    EXPECT_NEAR(SpanGain(input, 0, 10), 0.5f, 1e-6);
    EXPECT_NEAR(SpanGain(input, 10, 10), 0.5f, 1e-6);
    input.Volume = 128;
    EXPECT_NEAR(SpanGain(input, 3, 10), 1.0f, 1e-6);
    input.Volume = 500; // out of range: the loudest allowed
    EXPECT_NEAR(SpanGain(input, 3, 10), 1.0f, 1e-6);
}

TEST(KeptSpan, NeverLeavesTheFile)
{
    const struct
    {
        qint64 start, end;
        double duration;
        double keptStart, keptEnd;
    } cases[] = {
        {2, 8, 10.5, 2, 8},    {0, 6, 4.0, 0, 4.0}, {-3, 3, 4.0, 0, 3},
        {5, 9, 4.0, 4.0, 4.0}, {2, 8, -1, 2, 8},    {6, 2, 10, 6, 6},
    };
    for (const auto &c : cases) {
        TInput input = row(QString(), c.start, c.end);
        const KeptSpan span = KeptSpanOf(input, c.duration);
        EXPECT_DOUBLE_EQ(span.start, c.keptStart) << c.start << ".." << c.end;
        EXPECT_DOUBLE_EQ(span.end, c.keptEnd) << c.start << ".." << c.end;
    }
}

TEST_F(AudioFiles, ThreeTrimmedRowsBecomeOneMp3)
{
    // 4 s of the WAV at full level, 2..8 of the MP3 at half that, 1..6 of the FLAC.
    const std::vector<TInput> rows = {row(wav, 0, 4, 128, 1, 1), row(mp3, 2, 8, 64, 1, 1), row(flac, 1, 6, 128, 1, 1)};
    std::atomic<bool> cancel{false};
    QList<int> done;
    int reports = 0;
    ConversionReports reportsTo;
    reportsTo.progress = [&](int, int) { ++reports; };
    reportsTo.sourceDone = [&](int n) { done << n; };
    ASSERT_TRUE(ConvertMusicList(rows, output, cancel, reportsTo));
    // sourceDone reports rows counted from 1, once each and in list order.
    EXPECT_EQ(done, QList<int>({1, 2, 3}));
    EXPECT_GT(reports, 3);
    // Only the finished file may stay in the sounds folder; no working copies are left behind.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("sounds"))), QStringList{QStringLiteral("bg.mp3")});

    const std::vector<float> music = decodeAll(output);
    const double seconds = double(music.size()) / MusicChannels / MusicRate;
    // 4 s of WAV, 8-2 = 6 s of MP3 and 6-1 = 5 s of FLAC, back to back.
    EXPECT_NEAR(seconds, 4 + 6 + 5, 0.1);
    // The tone at amplitude 0.5 has a level of 0.354; each row fades in and out over a second.
    const double full = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(levelBetween(music, 1.5, 2.5), full, 0.03);
    // Near silence at the start, on both sides of the WAV/MP3 join at 4 s, and at the end at 15 s
    // shows that each row fades separately.
    EXPECT_LT(levelBetween(music, 0, 0.2), full * 0.25);
    EXPECT_LT(levelBetween(music, 3.8, 4.0), full * 0.25);
    EXPECT_LT(levelBetween(music, 4.0, 4.2), full * 0.25);
    EXPECT_LT(levelBetween(music, 14.8, 15.0), full * 0.25);
    // Volume 64 of 128 halves the level, measured against each source's own level.
    const double wavLevel = levelBetween(decodeAll(wav), 1.5, 2.5);
    const double mp3Level = levelBetween(decodeAll(mp3), 4.0, 6.0);
    // Result seconds 6..8 are MP3 seconds 4..6, because the MP3 row starts at result second 4 and
    // source second 2. Dividing out each source's own level leaves only the volume ratio, 128/64 =
    // 2.
    const double ratio = (levelBetween(music, 1.5, 2.5) / wavLevel) / (levelBetween(music, 6.0, 8.0) / mp3Level);
    EXPECT_NEAR(ratio, 2.0, 0.05);
}

TEST_F(AudioFiles, SpanBeyondTheFileStopsAtItsEnd)
{
    // A 4-second file whose record claims an end at 9 (as a trimmed short file may).
    std::atomic<bool> cancel{false};
    // The kept span 1..4 of the 4-second file gives 3 s, not the 8 s of the record.
    ASSERT_TRUE(ConvertMusicList({row(wav, 1, 9, 128, 3, 3)}, output, cancel));
    const std::vector<float> music = decodeAll(output);
    EXPECT_NEAR(double(music.size()) / MusicChannels / MusicRate, 3.0, 0.1);
}

TEST_F(AudioFiles, StoppingInTheMiddleLeavesTheOldFile)
{
    writeFileBytes(output, "the music before");
    std::atomic<bool> cancel{false};
    ConversionReports reports;
    // Cancels once the reported index is 1 and its percent reaches 50, so the stop falls inside a
    // conversion that is already writing.
    reports.progress = [&](int index, int percent) {
        if (index == 1 && percent >= 50)
            cancel = true;
    };
    EXPECT_FALSE(ConvertMusicList({row(wav, 0, 4), row(mp3, 0, 10)}, output, cancel, reports));
    EXPECT_EQ(readFileBytes(output), "the music before");
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("sounds"))), QStringList{QStringLiteral("bg.mp3")});
}

TEST_F(AudioFiles, ADamagedSourceFailsTheConversionWithoutAFile)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.wav"));
    writeFileBytes(garbage, QByteArray(5000, '\x7f'));
    std::atomic<bool> cancel{false};
    // The first row is valid, so work has begun before the damaged source fails; even so, the
    // sounds folder must end up with no file at all.
    EXPECT_THROW(ConvertMusicList({row(wav, 0, 4), row(garbage, 0, 4)}, output, cancel), TovexError);
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("sounds"))).isEmpty());
    // A result path whose folder does not exist also throws instead of returning false.
    EXPECT_THROW(ConvertMusicList({row(wav, 0, 4)}, dir.filePath(QStringLiteral("no folder/bg.mp3")), cancel),
                 TovexError);
}

// The library converts on a worker and reports on the user-interface thread, in order.
TEST_F(AudioFiles, LibraryReportsOnTheCallingThread)
{
    auto library = CreateAudioLibrary();
    RecordingReceiver dialog;
    QList<QThread *> progressThreads;
    library->InitAudioConverter(dialog.handle(), [&](int, int) { progressThreads << QThread::currentThread(); });
    TInput first = row(wav, 0, 4);
    ASSERT_EQ(library->AddTask(first), 0);
    // Changing the row after AddTask must not reach the conversion: the 7-second result below
    // still includes the WAV.
    first.FileName = QStringLiteral("changed after the call"); // the library keeps its own copy
    library->AddInputFile(0, row(flac, 2, 5));
    // An output path in a missing folder is refused, and the task still accepts a valid path
    // afterwards.
    EXPECT_FALSE(library->SetOutputFile(0, TOutPut{dir.filePath(QStringLiteral("no folder/bg.mp3"))}));
    ASSERT_TRUE(library->SetOutputFile(0, TOutPut{output}));
    library->StartConvert();
    ASSERT_TRUE(dialog.waitForMessage(CM_CONVERT_PROGRESS, 20000));
    QDeadlineTimer deadline(20000);
    // Messages from the worker reach the receiver only through the event loop, so events are
    // pumped for up to 20 s until all three have arrived.
    while (!deadline.hasExpired() && !(dialog.messages().size() == 3))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QList<RecordedMessage> messages = dialog.messages();
    ASSERT_EQ(messages.size(), 3);
    // The three messages carry wParam 1, 2 and -1, in that order.
    EXPECT_EQ(messages[0].wParam, 1);
    EXPECT_EQ(messages[1].wParam, 2);
    EXPECT_EQ(messages[2].wParam, -1);
    for (const RecordedMessage &m : messages)
        EXPECT_EQ(m.thread, QThread::currentThread());
    ASSERT_FALSE(progressThreads.isEmpty());
    for (QThread *thread : progressThreads)
        EXPECT_EQ(thread, QThread::currentThread());
    // 4 s of WAV plus 5-2 = 3 s of FLAC.
    EXPECT_NEAR(double(decodeAll(output).size()) / MusicChannels / MusicRate, 7.0, 0.1);
}

TEST_F(AudioFiles, LibraryStopLeavesNoHalfFile)
{
    // Enough music that the conversion is still running when it is stopped.
    const QString longer = dir.filePath(QStringLiteral("long.wav"));
    // 120 s of tone keeps the worker busy long enough to still be running when StopConvert is
    // called.
    WriteTestTone(longer, 120);
    auto library = CreateAudioLibrary();
    RecordingReceiver dialog;
    library->InitAudioConverter(dialog.handle(), {});
    ASSERT_EQ(library->AddTask(row(longer, 0, 120)), 0);
    library->AddInputFile(0, row(longer, 0, 120));
    ASSERT_TRUE(library->SetOutputFile(0, TOutPut{output}));
    library->StartConvert();
    // While a conversion runs, AddTask refuses a new task with a negative result.
    EXPECT_LT(library->AddTask(row(wav, 0, 4)), 0); // one conversion at a time
    library->StopConvert();
    QCoreApplication::processEvents();
    // After the stop, only progress messages with a non-negative wParam may have arrived.
    for (const RecordedMessage &m : dialog.messages())
        EXPECT_TRUE(m.message == CM_CONVERT_PROGRESS && m.wParam >= 0) << m.message << " " << m.wParam;
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("sounds"))).isEmpty());
}

TEST_F(AudioFiles, ADamagedSourceIsReportedToTheDialog)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.flac"));
    writeFileBytes(garbage, QByteArray(3000, 'x'));
    auto library = CreateAudioLibrary();
    RecordingReceiver dialog;
    library->InitAudioConverter(dialog.handle(), {});
    ASSERT_EQ(library->AddTask(row(garbage, 0, 4)), 0);
    ASSERT_TRUE(library->SetOutputFile(0, TOutPut{output}));
    library->StartConvert();
    // The failure message must name the damaged file, and no partial result may stay behind.
    ASSERT_TRUE(dialog.waitForMessage(CM_CONVERT_FAILED, 20000));
    EXPECT_TRUE(dialog.messages().constLast().text.contains(QStringLiteral("garbage.flac")));
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("sounds"))).isEmpty());
}

// Where there is no sound device the player says why and opens nothing; everything else works.
TEST_F(AudioFiles, PlayerStartsOnlyWithASoundDevice)
{
    auto library = CreateAudioLibrary();
    QList<qint64> positions;
    const bool ready = library->InitAudioPlayer([&](qint64 position) { positions << position; });
    library->SetStartEndTime(0, 4, 3, 3);
    // Whether a sound device exists decides the outcome: PlayerError is empty and OpenAudioFile
    // succeeds only when InitAudioPlayer reported ready. A missing file fails either way, and the
    // remaining calls must not break without a device.
    EXPECT_EQ(library->PlayerError().isEmpty(), ready);
    EXPECT_EQ(library->OpenAudioFile(wav), ready);
    EXPECT_FALSE(library->OpenAudioFile(dir.filePath(QStringLiteral("missing.wav"))));
    library->SetAudioVolume(64);
    library->AudioSeekTo(2);
    library->StopAudio();
    qint64 length = 0;
    EXPECT_TRUE(library->LoadAudioFile(wav, length));
    EXPECT_EQ(length, 4);
}

// What the player feeds the sound device: the file from the seek on, faded at the span's ends.
TEST_F(AudioFiles, PlayerSourceFadesTheSpanAndGoesOnWithSilence)
{
    QAudioFormat format;
    format.setSampleRate(MusicRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    // Float stereo at the music rate; span 1..3 with 1-second fades.
    SpanSource source(wav, format);
    source.setSpan(1, 3, 1, 1);
    source.seekTo(1);
    // Positions are in microseconds: the seek to 1 s reads back as 1000000.
    EXPECT_EQ(source.readPosition(), 1000000);
    // Four seconds of stereo floats, reaching 1 s past the end of the 4-second file.
    std::vector<float> samples(size_t(MusicRate) * 2 * 4);
    const qint64 bytes = source.read(reinterpret_cast<char *>(samples.data()), qint64(samples.size() * sizeof(float)));
    ASSERT_EQ(bytes, qint64(samples.size() * sizeof(float)));
    // The whole request is filled, even past the file's end, and the position moves 4 s on to
    // 5000000.
    EXPECT_EQ(source.readPosition(), 5000000);
    const double full = 0.5 / std::sqrt(2.0);
    // Times here count from the read start, so sample time t is file time t + 1: 0.9..1.1 is the
    // middle of the span at 2 s, 1.9..2.0 ends at 3 s, and 3.1..4.0 is file time 4.1..5.0.
    EXPECT_LT(levelBetween(samples, 0, 0.1), full * 0.15);    // fading in from the start at 1 s
    EXPECT_NEAR(levelBetween(samples, 0.9, 1.1), full, 0.05); // the middle of the span
    EXPECT_LT(levelBetween(samples, 1.9, 2.0), full * 0.15);  // faded out at the end at 3 s
    EXPECT_EQ(levelBetween(samples, 3.1, 4.0), 0.0);          // past the file's end: silence
}

} // namespace
