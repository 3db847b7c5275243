/*
 * Plays a file through a QAudioSink that pulls samples from a SpanSource. The SpanSource is a
 * read-only device that decodes the file and applies SpanGain to each frame. MusicPlayer::init
 * must succeed before open: init picks the sink's format, open builds a new SpanSource and starts
 * the sink on it, and seekTo and stop restart or end that pair. The player keeps the span and
 * copies it into each new source, so setSpan may come before or after open. Position reports come
 * from a 100 ms timer and use the sink's processed time, counted from its last start.
 */
#include "platform/audio/music_player.h"

#include "common/error.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/music_conversion.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>

SpanSource::SpanSource(const QString &fileName, const QAudioFormat &format, QObject *parent)
    : QIODevice(parent),
      m_decoder(std::make_unique<AudioDecoder>(fileName, format.sampleRate(), format.channelCount())), m_format(format)
{
    // With both fade times at 0, SpanGain skips the ramps, and Volume 128 gives a gain of 1; the
    // volume itself is applied by the sink.
    m_span.HeadTime = m_span.TailTime = 0;
    m_span.Volume = 128;
    // The device is opened at once, because the sink reads from it as soon as it starts.
    open(QIODevice::ReadOnly);
}

SpanSource::~SpanSource() = default;

void SpanSource::setSpan(qint64 startTime, qint64 endTime, qint64 headTime, qint64 tailTime)
{
    m_span.StartTime = startTime;
    m_span.EndTime = endTime;
    m_span.HeadTime = headTime;
    m_span.TailTime = tailTime;
}

void SpanSource::seekTo(qint64 seconds)
{
    m_decoder->seek(double(seconds));
    // m_frame follows the decoder's position so that fades and readPosition line up; a negative
    // second counts as frame 0.
    m_frame = std::max<qint64>(seconds, 0) * m_format.sampleRate();
}

qint64 SpanSource::readPosition() const
{
    // Example: at 44100 Hz, frame 66150 gives 1,500,000 microseconds.
    return m_frame * 1000000 / m_format.sampleRate();
}

qint64 SpanSource::bytesAvailable() const
{
    // Silence follows the end of the file, so there is always more to read.
    return 1 << 16;
}

qint64 SpanSource::readData(char *data, qint64 maxSize)
{
    const int channels = m_format.channelCount();
    const int frameBytes = m_format.bytesPerFrame();
    // maxSize is rounded down to whole frames; a request smaller than one frame returns 0 bytes.
    const int frames = int(maxSize / frameBytes);
    if (frames <= 0)
        return 0;
    // The buffer is zeroed before each read, so frames the decoder cannot fill play as silence.
    m_buffer.assign(size_t(frames) * channels, 0.0f);
    m_decoder->read(m_buffer.data(), frames);
    const double rate = m_format.sampleRate();
    const double length = double(m_span.EndTime - m_span.StartTime);
    for (int i = 0; i < frames; ++i) {
        // t counts from the span's start, and times before the start are treated as 0. Example:
        // with span 10 .. 40 and HeadTime 3, second 11 gives t 1 and a gain of 1/3.
        const double t = double(m_frame + i) / rate - double(m_span.StartTime);
        const float gain = SpanGain(m_span, std::max(t, 0.0), length);
        for (int c = 0; c < channels; ++c) {
            // Clamping keeps the 16-bit conversion within -32767 .. 32767.
            const float sample = std::clamp(m_buffer[size_t(i) * channels + c] * gain, -1.0f, 1.0f);
            if (m_format.sampleFormat() == QAudioFormat::Float)
                reinterpret_cast<float *>(data)[size_t(i) * channels + c] = sample;
            else
                reinterpret_cast<qint16 *>(data)[size_t(i) * channels + c] = qint16(sample * 32767.0f);
        }
    }
    m_frame += frames;
    return qint64(frames) * frameBytes;
}

MusicPlayer::MusicPlayer(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &MusicPlayer::report);
}

MusicPlayer::~MusicPlayer()
{
    stop();
}

bool MusicPlayer::init(const TPositionCallback &position)
{
    m_position = position;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_error = QStringLiteral("No sound output device was found.");
        // A failed init leaves m_ready false, so open refuses every file.
        return m_ready = false;
    }
    QAudioFormat format;
    format.setSampleRate(MusicRate);
    format.setChannelCount(MusicChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    // The program's own format is tried first. Otherwise the device's preferred rate and channels
    // are kept, with a sample format readData can write: Float or Int16.
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
        if (format.sampleFormat() != QAudioFormat::Float)
            format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            m_error = QStringLiteral("The sound device %1 plays none of the sample formats of this program.")
                          .arg(device.description());
            return m_ready = false;
        }
    }
    m_format = format;
    m_sink = std::make_unique<QAudioSink>(device, m_format);
    m_error.clear();
    return m_ready = true;
}

void MusicPlayer::setSpan(qint64 startTime, qint64 endTime, qint64 headTime, qint64 tailTime)
{
    m_startTime = startTime;
    m_endTime = endTime;
    m_headTime = headTime;
    m_tailTime = tailTime;
    // The span is stored either way, so a later open applies it too.
    if (m_source)
        m_source->setSpan(startTime, endTime, headTime, tailTime);
}

bool MusicPlayer::open(const QString &fileName)
{
    if (!m_ready)
        return false;
    // Any source already playing is dropped first, so only one file plays at a time.
    stop();
    try {
        m_source = std::make_unique<SpanSource>(fileName, m_format);
    } catch (const TovexError &) {
        return false;
    }
    m_source->setSpan(m_startTime, m_endTime, m_headTime, m_tailTime);
    m_basePosition = 0;
    m_sink->setVolume(m_volume / 128.0);
    m_sink->start(m_source.get());
    // The sink's processed time at the start is the zero point for report.
    m_processedAtStart = m_sink->processedUSecs();
    // A sink that failed to start is stopped and its source dropped, which leaves the player as it
    // is after stop.
    if (m_sink->error() != QAudio::NoError) {
        m_sink->stop();
        m_source.reset();
        return false;
    }
    m_timer.start();
    return true;
}

void MusicPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 128);
    if (m_sink)
        m_sink->setVolume(m_volume / 128.0);
}

void MusicPlayer::seekTo(qint64 seconds)
{
    if (!m_source)
        return;
    // The sink's buffer holds samples of the old place: it starts afresh.
    m_sink->stop();
    m_source->seekTo(seconds);
    // Example: seeking to 30 gives a base of 30,000,000; after the sink has processed 500,000 more
    // microseconds, report gives 30,500,000.
    m_basePosition = m_source->readPosition();
    m_sink->start(m_source.get());
    m_processedAtStart = m_sink->processedUSecs();
}

void MusicPlayer::stop()
{
    m_timer.stop();
    if (m_sink)
        m_sink->stop();
    m_source.reset();
}

void MusicPlayer::report()
{
    // Nothing is reported without a source, as after stop or a failed open.
    if (!m_source || !m_position)
        return;
    // What the sink has played since it started from m_basePosition.
    m_position(m_basePosition + m_sink->processedUSecs() - m_processedAtStart);
}
