// The audio library of the background-music dialog: measuring and playing one file within its kept
// span, and converting a list of spans into one MP3 file on a worker thread. The dialog works through
// this interface so that its tests can put a fake in place of the real library.
#pragma once

#include "platform/messages.h"

#include <QString>

#include <functional>
#include <memory>

// One row of the music list as the library sees it. Times are whole seconds.
struct TInput
{
    QString FileName;     // full path of the source
    qint64 StartTime = 0; // kept span StartTime .. EndTime
    qint64 EndTime = 0;
    qint64 TotalTime = 0; // the file's length as LoadAudioFile measured it
    qint32 Volume = 50;   // 0 .. 128; 128 plays the source at its own level
    bool HeadFlag = true; // fade in over HeadTime at the span's start
    bool TailFlag = true; // fade out over TailTime at the span's end
    qint64 HeadTime = 3;
    qint64 TailTime = 3;
};

struct TOutPut
{
    QString FileName; // full path of the MP3 file to write
};

// Play position in microseconds from the file's beginning.
using TPositionCallback = std::function<void(qint64 position)>;
// index: the source being converted, from 0; percent: how much of its span is done.
using TConvertCallback = std::function<void(int index, int percent)>;

// The library reports the end of each source to the dialog with CM_CONVERT_PROGRESS (wParam: the
// number of sources done; -1 when the output file is complete), and a conversion that failed with
// CM_CONVERT_FAILED (text: the reason); nothing is left of the output file then.
constexpr unsigned CM_CONVERT_FAILED = WM_USER + 2105;

// Every operation is called on the user-interface thread; the callbacks and messages arrive there.
// The library copies every record and text it is given; nothing it keeps points into the caller.
class TAudioLibrary
{
public:
    virtual ~TAudioLibrary() = default;

    // Readies playback; false when this machine cannot play sound, with PlayerError() saying why.
    // Everything but playback works after a failure.
    virtual bool InitAudioPlayer(const TPositionCallback &position) = 0;
    virtual QString PlayerError() const = 0;
    // dialog receives CM_CONVERT_PROGRESS and CM_CONVERT_FAILED.
    virtual void InitAudioConverter(const WindowHandle &dialog, const TConvertCallback &progress) = 0;

    // Whether fileName holds audio that can be decoded; length receives its duration in whole
    // seconds (rounded down). reason, when given, receives why a file was refused.
    virtual bool LoadAudioFile(const QString &fileName, qint64 &length, QString *reason = nullptr) = 0;

    // The span and fades of what OpenAudioFile plays next (and of what plays now).
    virtual void SetStartEndTime(qint64 startTime, qint64 endTime, qint64 headTime, qint64 tailTime) = 0;
    // Starts playing fileName from its beginning; position callbacks follow while it plays.
    virtual bool OpenAudioFile(const QString &fileName) = 0;
    virtual void SetAudioVolume(int volume) = 0;
    virtual void AudioSeekTo(qint64 seconds) = 0;
    virtual void StopAudio() = 0;

    // Starts a new conversion task with its first source; returns its number (0), or a negative
    // number while a conversion runs.
    virtual int AddTask(const TInput &input) = 0;
    virtual void AddInputFile(int task, const TInput &input) = 0;
    // False when task is not the open task or the output's folder does not exist.
    virtual bool SetOutputFile(int task, const TOutPut &output) = 0;
    // Converts the open task on a worker thread.
    virtual void StartConvert() = 0;
    // Asks the worker to stop and waits for it; the output file is left as it was before.
    virtual void StopConvert() = 0;
};

// The library over FFmpeg and Qt Multimedia.
std::unique_ptr<TAudioLibrary> CreateAudioLibrary();
