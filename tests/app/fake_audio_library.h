// An audio library for the music dialog's tests: records every call as text, answers from what the
// test sets, and hands the test the callbacks the dialog gave it.
#pragma once

#include "platform/audio/audio_library.h"

#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <functional>
#include <vector>

class FakeAudioLibrary : public TAudioLibrary
{
public:
    // What the fake answers.
    bool playerWorks = true;
    QString playerError = QStringLiteral("No sound output device was found.");
    QMap<QString, qint64> lengths; // file name without folder -> length; others are refused
    bool openWorks = true;
    int taskResult = 0;
    bool outputWorks = true;
    // Runs on StartConvert, with the dialog's window; the test posts the library's messages from it.
    std::function<void(const WindowHandle &dialog)> onStartConvert;

    // What the dialog did.
    QStringList calls;
    std::vector<TInput> inputs;
    TPositionCallback position;
    TConvertCallback progress;
    WindowHandle dialog;

    bool InitAudioPlayer(const TPositionCallback &callback) override
    {
        position = callback;
        return playerWorks;
    }
    QString PlayerError() const override { return playerWorks ? QString() : playerError; }
    void InitAudioConverter(const WindowHandle &window, const TConvertCallback &callback) override
    {
        dialog = window;
        progress = callback;
    }
    bool LoadAudioFile(const QString &fileName, qint64 &length, QString *reason) override
    {
        const QString name = QFileInfo(fileName).fileName();
        calls << QStringLiteral("LoadAudioFile(%1)").arg(name);
        if (!lengths.contains(name)) {
            if (reason)
                *reason = name + QStringLiteral(": no audio that can be decoded");
            return false;
        }
        length = lengths.value(name);
        return true;
    }
    void SetStartEndTime(qint64 start, qint64 end, qint64 head, qint64 tail) override
    {
        calls << QStringLiteral("SetStartEndTime(%1,%2,%3,%4)").arg(start).arg(end).arg(head).arg(tail);
    }
    bool OpenAudioFile(const QString &fileName) override
    {
        calls << QStringLiteral("OpenAudioFile(%1)").arg(QFileInfo(fileName).fileName());
        return openWorks;
    }
    void SetAudioVolume(int volume) override { calls << QStringLiteral("SetAudioVolume(%1)").arg(volume); }
    void AudioSeekTo(qint64 seconds) override { calls << QStringLiteral("AudioSeekTo(%1)").arg(seconds); }
    void StopAudio() override { calls << QStringLiteral("StopAudio"); }
    int AddTask(const TInput &input) override
    {
        calls << QStringLiteral("AddTask(%1)").arg(QFileInfo(input.FileName).fileName());
        inputs.assign(1, input);
        return taskResult;
    }
    void AddInputFile(int task, const TInput &input) override
    {
        calls << QStringLiteral("AddInputFile(%1,%2)").arg(task).arg(QFileInfo(input.FileName).fileName());
        inputs.push_back(input);
    }
    bool SetOutputFile(int task, const TOutPut &output) override
    {
        calls << QStringLiteral("SetOutputFile(%1,%2)").arg(task).arg(QFileInfo(output.FileName).fileName());
        return outputWorks;
    }
    void StartConvert() override
    {
        calls << QStringLiteral("StartConvert");
        if (onStartConvert)
            onStartConvert(dialog);
    }
    void StopConvert() override { calls << QStringLiteral("StopConvert"); }

    // The calls since the last take, and none kept.
    QStringList take()
    {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
};
