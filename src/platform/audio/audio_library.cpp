/*
 * Implements the dialog's audio interface by handing playback to one MusicPlayer and running
 * conversions on one worker thread. A conversion task is built on the user-interface thread with
 * AddTask, AddInputFile and SetOutputFile. StartConvert then copies the task's sources and output
 * path into a thread that calls ConvertMusicList and posts every report back to this object's
 * thread. The two threads share only the m_cancel and m_finished atomics. StopConvert and the
 * destructor join the thread before anything it uses goes away.
 */
#include "platform/audio/audio_library.h"

#include "common/error.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/music_conversion.h"
#include "platform/audio/music_player.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class FFmpegAudioLibrary : public QObject, public TAudioLibrary
{
public:
    FFmpegAudioLibrary() : m_player(this) {}
    // Joining here keeps the worker from reading members, or posting to this object, after they
    // are destroyed.
    ~FFmpegAudioLibrary() override { StopConvert(); }

    bool InitAudioPlayer(const TPositionCallback &position) override { return m_player.init(position); }
    QString PlayerError() const override { return m_player.error(); }
    void InitAudioConverter(const WindowHandle &dialog, const TConvertCallback &progress) override
    {
        m_dialog = dialog;
        m_progress = progress;
    }

    bool LoadAudioFile(const QString &fileName, qint64 &length, QString *reason) override
    {
        try {
            // MeasureAudioFile refuses a file by throwing TovexError; only that type becomes false
            // plus a reason, and any other exception passes on to the caller.
            length = MeasureAudioFile(fileName);
            return true;
        } catch (const TovexError &error) {
            if (reason)
                *reason = error.message();
            return false;
        }
    }

    void SetStartEndTime(qint64 startTime, qint64 endTime, qint64 headTime, qint64 tailTime) override
    {
        m_player.setSpan(startTime, endTime, headTime, tailTime);
    }
    bool OpenAudioFile(const QString &fileName) override { return m_player.open(fileName); }
    void SetAudioVolume(int volume) override { m_player.setVolume(volume); }
    void AudioSeekTo(qint64 seconds) override { m_player.seekTo(seconds); }
    void StopAudio() override { m_player.stop(); }

    int AddTask(const TInput &input) override
    {
        // A worker that has set m_finished may still be joinable; only a worker still running
        // refuses the task, with -1.
        if (m_worker.joinable() && !m_finished.load())
            return -1;
        // assign drops the sources of any earlier task, so the new task holds exactly this one
        // source.
        m_inputs.assign(1, input);
        m_output.clear();
        m_taskOpen = true;
        return 0;
    }
    void AddInputFile(int task, const TInput &input) override
    {
        // Only task 0 exists; sources given before AddTask or after StartConvert are ignored.
        if (task == 0 && m_taskOpen)
            m_inputs.push_back(input);
    }
    bool SetOutputFile(int task, const TOutPut &output) override
    {
        // A missing folder is refused here, before any thread starts; ConvertMusicList checks
        // again when it runs.
        if (task != 0 || !m_taskOpen || output.FileName.isEmpty() || !QFileInfo(output.FileName).dir().exists())
            return false;
        m_output = output.FileName;
        return true;
    }

    void StartConvert() override
    {
        if (!m_taskOpen || m_output.isEmpty())
            return;
        // A finished worker must still be joined before m_worker takes a new thread, because
        // assigning over a joinable std::thread terminates the program.
        StopConvert();
        // Closing the task makes AddInputFile and SetOutputFile do nothing until the next AddTask.
        m_taskOpen = false;
        m_cancel = false;
        m_finished = false;
        // The thread gets its own copies of the sources and path, so later changes to m_inputs and
        // m_output on the user-interface thread do not reach it.
        m_worker = std::thread([this, inputs = m_inputs, output = m_output] { convert(inputs, output); });
    }

    void StopConvert() override
    {
        m_cancel = true;
        if (m_worker.joinable())
            m_worker.join();
    }

private:
    // Worker thread: everything it reports goes through the user-interface thread's event queue,
    // in order, and is dropped once the library is gone.
    void convert(const std::vector<TInput> &inputs, const QString &output)
    {
        // Each queued call runs later on the thread that owns this object.
        const auto onUiThread = [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        };
        ConversionReports reports;
        // The report lambdas capture onUiThread by reference, which holds only because
        // ConvertMusicList returns before convert does.
        reports.progress = [&](int index, int percent) {
            onUiThread([this, index, percent] {
                if (m_progress)
                    m_progress(index, percent);
            });
        };
        reports.sourceDone = [&](int done) { onUiThread([this, done] { m_dialog.send(CM_CONVERT_PROGRESS, done); }); };
        try {
            // A false result means the conversion was cancelled; then no message is sent.
            if (ConvertMusicList(inputs, output, m_cancel, reports))
                onUiThread([this] { m_dialog.send(CM_CONVERT_PROGRESS, -1); });
        } catch (const TovexError &error) {
            onUiThread([this, text = error.message()] { m_dialog.send(CM_CONVERT_FAILED, 0, 0, text); });
        }
        // This is set last, after every report is queued, so AddTask sees the worker as busy until
        // then.
        m_finished = true;
    }

    MusicPlayer m_player;
    WindowHandle m_dialog;
    TConvertCallback m_progress;
    std::vector<TInput> m_inputs;
    QString m_output;
    bool m_taskOpen = false;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{true};
};

} // namespace

std::unique_ptr<TAudioLibrary> CreateAudioLibrary()
{
    return std::make_unique<FFmpegAudioLibrary>();
}
