/*
 * Wraps FFmpeg's demuxer, decoder and resampler to hand out interleaved float frames at the rate
 * and channel count asked for. The constructor opens everything through open() and frees it
 * through release() when a step throws. read() drains m_pending and refills it through
 * decodeMore(), which pulls packets, receives frames and passes each to takeFrame() for trimming
 * and resampling. seek() moves the demuxer, flushes the decoder, rebuilds the resampler and sets
 * m_skipUntil, so takeFrame() drops the samples before the target. MeasureAudioFile decodes a
 * whole file at its own rate to count its samples.
 */
#include "platform/audio/audio_decoder.h"

#include "common/error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

AudioDecoder::AudioDecoder(const QString &fileName, int rate, int channels)
    : m_fileName(fileName), m_rate(rate), m_channels(channels)
{
    try {
        open();
    } catch (...) {
        // A constructor that throws runs no destructor: what was opened is freed here.
        release();
        throw;
    }
}

void AudioDecoder::open()
{
    const QString &fileName = m_fileName;
    // fail always throws, naming the file without its folder, e.g. "song.mp3: the file does not
    // exist".
    const auto fail = [&](const QString &why) {
        throw TovexError(QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), why));
    };
    if (!QFileInfo(fileName).isFile())
        fail(QStringLiteral("the file does not exist"));
    const QByteArray path = QFile::encodeName(fileName);
    int result = avformat_open_input(&m_format, path.constData(), nullptr, nullptr);
    if (result < 0) {
        // FFmpeg frees the context when opening fails; clearing the pointer keeps release() from
        // touching it.
        m_format = nullptr;
        fail(avError(result));
    }
    if ((result = avformat_find_stream_info(m_format, nullptr)) < 0)
        fail(avError(result));
    const AVCodec *codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        fail(QStringLiteral("no audio that can be decoded"));
    AVStream *stream = m_format->streams[m_stream];
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, stream->codecpar) < 0)
        fail(QStringLiteral("no audio that can be decoded"));
    // The stream's time base, in which takeFrame reads best_effort_timestamp.
    m_codec->pkt_timebase = stream->time_base;
    if ((result = avcodec_open2(m_codec, codec, nullptr)) < 0)
        fail(avError(result));
    if (m_codec->sample_rate <= 0 || m_codec->ch_layout.nb_channels <= 0)
        fail(QStringLiteral("no audio that can be decoded"));
    // Rate 0 keeps the source's own rate, e.g. 44100; MeasureAudioFile relies on this to count
    // source samples.
    if (m_rate <= 0)
        m_rate = m_codec->sample_rate;
    // Subtracted from frame timestamps so time 0 is the stream's first sample: start_time 1024 in
    // a 1/44100 base is about 0.023 s.
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
        m_streamStart = stream->start_time * av_q2d(stream->time_base);
    // The container's duration first, the stream's as a fallback; with neither, m_duration stays
    // -1.
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        m_duration = double(m_format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_duration = stream->duration * av_q2d(stream->time_base);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    // The resampler is built last: it needs the opened codec's layout, sample format and rate.
    resetResampler();
}

AudioDecoder::~AudioDecoder()
{
    release();
}

void AudioDecoder::release()
{
    // Each FFmpeg free function accepts a null pointer, so release() also works after a partial
    // open.
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

void AudioDecoder::resetResampler()
{
    swr_free(&m_swr);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, m_channels);
    // Converts the decoder's native format, layout and rate into interleaved float at m_rate with
    // the default layout for m_channels.
    const int result = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_FLT, m_rate, &m_codec->ch_layout,
                                           m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (result < 0 || swr_init(m_swr) < 0)
        throw TovexError(QStringLiteral("%1: the audio cannot be converted").arg(QFileInfo(m_fileName).fileName()));
}

void AudioDecoder::seek(double seconds)
{
    seconds = std::max(0.0, seconds);
    // Seconds are turned into AV_TIME_BASE units with the stream start added back: 2.5 s with
    // start 0 gives 2,500,000.
    const auto target = static_cast<int64_t>((seconds + m_streamStart) * AV_TIME_BASE);
    // Stream -1 uses AV_TIME_BASE units; the backward flag lands at or before the target, and
    // takeFrame trims the excess. If that seek fails, a byte seek to 0 rewinds to the start.
    if (av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
    avcodec_flush_buffers(m_codec);
    // Rebuilt so that samples buffered from before the seek do not come out after it.
    resetResampler();
    m_pending.clear();
    m_pendingPos = 0;
    m_skipUntil = seconds;
    m_nextTime = 0;
    m_inputDone = false;
    m_flushed = false;
}

void AudioDecoder::takeFrame(const AVFrame *frame)
{
    // A frame without a timestamp is taken to follow the previous one.
    double time = m_nextTime;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        time = frame->best_effort_timestamp * av_q2d(m_format->streams[m_stream]->time_base) - m_streamStart;
    const int inRate = frame->sample_rate > 0 ? frame->sample_rate : m_codec->sample_rate;
    m_nextTime = time + double(frame->nb_samples) / inRate;
    int skip = 0;
    // Seek to 2.0 s with a frame starting at 1.98 s at 44100 Hz: skip = round(0.02 × 44100) = 882
    // samples.
    if (time < m_skipUntil)
        skip = static_cast<int>(std::llround((m_skipUntil - time) * inRate));
    if (skip >= frame->nb_samples)
        return;
    const int count = frame->nb_samples - skip;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int bytes = av_get_bytes_per_sample(format);
    const int inChannels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t *in[AV_NUM_DATA_POINTERS] = {};
    // Planar formats hold one plane per channel, each advanced by skip samples; interleaved ones
    // hold one buffer, advanced by skip × channels samples.
    const int planes = planar ? std::min(inChannels, AV_NUM_DATA_POINTERS) : 1;
    for (int p = 0; p < planes; ++p)
        in[p] = frame->extended_data[p] + size_t(skip) * bytes * (planar ? 1 : inChannels);
    // An upper bound on the output; the vector grows to it, then shrinks to what swr_convert made.
    const int room = swr_get_out_samples(m_swr, count);
    const size_t old = m_pending.size();
    m_pending.resize(old + size_t(std::max(room, 0)) * m_channels);
    auto *out = reinterpret_cast<uint8_t *>(m_pending.data() + old);
    const int made = swr_convert(m_swr, &out, room, in, count);
    m_pending.resize(old + size_t(std::max(made, 0)) * m_channels);
}

bool AudioDecoder::decodeMore()
{
    // Compacts what was read, so the buffer never grows with the file.
    if (m_pendingPos > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(m_pendingPos));
        m_pendingPos = 0;
    }
    while (true) {
        // Returns true after each decoded frame, even one the seek skip drops entirely; read()
        // then calls again.
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            m_decodedAny = true;
            takeFrame(m_frame);
            av_frame_unref(m_frame);
            return true;
        }
        if (received == AVERROR_EOF) {
            // The resampler was drained by the previous EOF, so nothing remains.
            if (m_flushed)
                return false;
            m_flushed = true;
            // The samples the resampler still holds.
            const int room = swr_get_out_samples(m_swr, 0);
            if (room > 0) {
                const size_t old = m_pending.size();
                m_pending.resize(old + size_t(room) * m_channels);
                auto *out = reinterpret_cast<uint8_t *>(m_pending.data() + old);
                const int made = swr_convert(m_swr, &out, room, nullptr, 0);
                m_pending.resize(old + size_t(std::max(made, 0)) * m_channels);
            }
            return m_pending.size() > 0;
        }
        // Errors other than EAGAIN stop decoding only before any frame was decoded; later they
        // fall through to reading more packets.
        if (received != AVERROR(EAGAIN) && !m_decodedAny)
            throw TovexError(QStringLiteral("%1: %2").arg(QFileInfo(m_fileName).fileName(), avError(received)));
        if (m_inputDone)
            return false;
        const int readResult = av_read_frame(m_format, m_packet);
        if (readResult < 0) {
            m_inputDone = true;
            // A null packet puts the decoder into draining, so the next receives return its held
            // frames, then AVERROR_EOF.
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        // Packets of other streams are dropped.
        if (m_packet->stream_index == m_stream) {
            const int sent = avcodec_send_packet(m_codec, m_packet);
            // A damaged packet in the middle of a file is skipped, as players do; a file whose
            // first packets do not decode is refused.
            if (sent < 0 && sent != AVERROR(EAGAIN) && !m_decodedAny && sent != AVERROR_INVALIDDATA)
                throw TovexError(QStringLiteral("%1: %2").arg(QFileInfo(m_fileName).fileName(), avError(sent)));
        }
        // Unreferenced in every case so the next av_read_frame can reuse the packet.
        av_packet_unref(m_packet);
    }
}

int AudioDecoder::read(float *out, int frames)
{
    int done = 0;
    while (done < frames) {
        // Frames, not floats: 4096 pending floats in stereo are 2048 frames.
        const size_t available = (m_pending.size() - m_pendingPos) / m_channels;
        if (available == 0) {
            if (!decodeMore())
                break;
            continue;
        }
        const int take = static_cast<int>(std::min<size_t>(available, size_t(frames - done)));
        std::copy_n(m_pending.data() + m_pendingPos, size_t(take) * m_channels, out + size_t(done) * m_channels);
        m_pendingPos += size_t(take) * m_channels;
        done += take;
    }
    return done;
}

qint64 MeasureAudioFile(const QString &fileName)
{
    // At the source's own rate the count of samples is exact.
    AudioDecoder decoder(fileName, 0, 1);
    std::vector<float> buffer(8192);
    qint64 frames = 0;
    int got;
    while ((got = decoder.read(buffer.data(), int(buffer.size()))) > 0)
        frames += got;
    if (frames == 0)
        throw TovexError(QStringLiteral("%1: no audio that can be decoded").arg(QFileInfo(fileName).fileName()));
    // Integer division rounds down: 3,300,000 frames at 44100 Hz gives 74 seconds.
    return frames / decoder.rate();
}
