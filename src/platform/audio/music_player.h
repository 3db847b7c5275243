// Plays one audio file within its kept span through Qt Multimedia: the file is decoded with FFmpeg
// and fed to an audio sink, with the span's fades applied and silence after the file's end.
#pragma once

#include "platform/audio/audio_library.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class AudioDecoder;
class QAudioSink;

// The samples of one file from a position on, in the sink's format, faded as its span says.
class SpanSource : public QIODevice
{
    Q_OBJECT
public:
    // Throws TovexError when fileName cannot be decoded. format: 16-bit or float samples.
    SpanSource(const QString &fileName, const QAudioFormat &format, QObject *parent = nullptr);
    ~SpanSource() override;

    // The span and fades applied from now on (whole seconds; flags on wherever a time is above 0).
    void setSpan(qint64 startTime, qint64 endTime, qint64 headTime, qint64 tailTime);
    // The next sample read is the one at seconds.
    void seekTo(qint64 seconds);
    // Time of the next sample read, in microseconds.
    qint64 readPosition() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<AudioDecoder> m_decoder;
    QAudioFormat m_format;
    TInput m_span;
    qint64 m_frame = 0; // index of the next frame read
    std::vector<float> m_buffer;
};

class MusicPlayer : public QObject
{
    Q_OBJECT
public:
    explicit MusicPlayer(QObject *parent = nullptr);
    ~MusicPlayer() override;

    // Whether a sound output exists; error() says why not.
    bool init(const TPositionCallback &position);
    const QString &error() const { return m_error; }

    void setSpan(qint64 startTime, qint64 endTime, qint64 headTime, qint64 tailTime);
    bool open(const QString &fileName);
    void setVolume(int volume);
    void seekTo(qint64 seconds);
    void stop();

private:
    void report();

    QString m_error;
    bool m_ready = false;
    TPositionCallback m_position;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<SpanSource> m_source;
    qint64 m_startTime = 0, m_endTime = 0, m_headTime = 0, m_tailTime = 0;
    int m_volume = 50;
    // Position of the sample the sink started with, and the sink's processed time then.
    qint64 m_basePosition = 0;
    qint64 m_processedAtStart = 0;
    QTimer m_timer;
};
