/*
 * Turns a list of sources into one MP3 file. Each source is decoded at MusicRate stereo, cut to
 * its kept span, scaled by SpanGain sample by sample, and appended to a single Mp3Writer.
 * ConvertMusicList creates a hidden temporary file beside the output, runs appendSpan for each
 * source in order, finishes the encoder and renames the temporary file over the output.
 * TemporaryOutput deletes the temporary file on every path that does not reach the rename, whether
 * by cancel or by TovexError. Cancel is polled between chunks of 8192 frames, and progress is
 * reported from the same loop.
 */
#include "platform/audio/music_conversion.h"

#include "common/error.h"
#include "platform/audio/audio_decoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

float SpanGain(const TInput &input, double t, double length)
{
    // Volume is clamped to 0 .. 128 first, so 64 gives 0.5. Example: Volume 64, HeadTime 3 and t
    // 1.5 give 0.5 × 0.5 = 0.25. In a 20-second span with TailTime 3, t 19 leaves 1 second and
    // multiplies by 1/3. Both ramps multiply together when a span is shorter than the two fades
    // combined.
    double gain = std::clamp(input.Volume, 0, 128) / 128.0;
    if (input.HeadFlag && input.HeadTime > 0 && t < input.HeadTime)
        gain *= std::max(0.0, t / double(input.HeadTime));
    const double left = length - t;
    if (input.TailFlag && input.TailTime > 0 && left < input.TailTime)
        gain *= std::max(0.0, left / double(input.TailTime));
    return static_cast<float>(gain);
}

KeptSpan KeptSpanOf(const TInput &input, double duration)
{
    // Negative times count as 0, and a negative duration leaves the times unclamped. Example:
    // StartTime 30, EndTime 20 and duration 25 give start 25 and end 20; end is then raised to 25,
    // an empty span.
    KeptSpan span{double(std::max<qint64>(input.StartTime, 0)), double(std::max<qint64>(input.EndTime, 0))};
    if (duration >= 0) {
        span.start = std::min(span.start, duration);
        span.end = std::min(span.end, duration);
    }
    span.end = std::max(span.end, span.start);
    return span;
}

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The MP3 writer: LAME through libavcodec into the MP3 muxer.
class Mp3Writer
{
public:
    // A constructor that throws never runs the destructor, so a partly opened writer is released
    // here before the error goes on.
    explicit Mp3Writer(const QString &path)
    {
        try {
            open(path);
        } catch (...) {
            release();
            throw;
        }
    }
    ~Mp3Writer() { release(); }

    void open(const QString &path)
    {
        const QByteArray file = QFile::encodeName(path);
        // The muxer is chosen by name rather than by the file's extension, because the temporary
        // file's name does not end in .mp3.
        check(avformat_alloc_output_context2(&m_format, nullptr, "mp3", file.constData()), "the MP3 writer");
        const AVCodec *codec = avcodec_find_encoder_by_name("libmp3lame");
        if (!codec)
            throw TovexError(QStringLiteral("The MP3 encoder (LAME) is not available."));
        m_stream = avformat_new_stream(m_format, nullptr);
        m_codec = avcodec_alloc_context3(codec);
        if (!m_stream || !m_codec)
            throw TovexError(QStringLiteral("Out of memory for the MP3 encoder."));
        // The format is planar float at MusicRate with MusicChannels channels, at 128 kbit/s; a
        // time base of one sample lets pts count samples.
        m_codec->sample_rate = MusicRate;
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&m_codec->ch_layout, MusicChannels);
        m_codec->bit_rate = 128000;
        m_codec->time_base = AVRational{1, MusicRate};
        check(avcodec_open2(m_codec, codec, nullptr), "the MP3 encoder");
        check(avcodec_parameters_from_context(m_stream->codecpar, m_codec), "the MP3 encoder");
        // The muxer may change the stream's time base when it writes the header, which is why
        // drain rescales each packet.
        m_stream->time_base = m_codec->time_base;
        check(avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE), "the output file");
        check(avformat_write_header(m_format, nullptr), "the output file");
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        // Frames go to the encoder at its own frame size; 1152 is used when the encoder reports
        // none.
        m_frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 1152;
        m_frame->nb_samples = m_frameSize;
        m_frame->format = m_codec->sample_fmt;
        check(av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout), "the MP3 encoder");
        // The frame's buffers are allocated once and reused for every frame sent.
        check(av_frame_get_buffer(m_frame, 0), "the MP3 encoder");
    }
    void release()
    {
        // release may run after a partial open: each pointer that was never allocated is still
        // null.
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_codec);
        // finish closes pb and sets it to null, so the file of a finished writer is not closed a
        // second time here.
        if (m_format && m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }

    // Takes frames interleaved stereo samples.
    void write(const float *samples, int frames)
    {
        while (frames > 0) {
            // At the start of each frame the encoder may still hold the last frame's buffers;
            // av_frame_make_writable gives fresh ones if so.
            if (m_filled == 0)
                check(av_frame_make_writable(m_frame), "the MP3 encoder");
            // Samples are split into the left and right planes, and one call may fill only part of
            // a frame, which the next call continues. Example: with 1152-sample frames, m_filled
            // 1000 and 500 incoming frames, 152 complete the frame and 348 start the next one.
            const int take = std::min(frames, m_frameSize - m_filled);
            auto *left = reinterpret_cast<float *>(m_frame->data[0]) + m_filled;
            auto *right = reinterpret_cast<float *>(m_frame->data[1]) + m_filled;
            for (int i = 0; i < take; ++i) {
                left[i] = samples[2 * i];
                right[i] = samples[2 * i + 1];
            }
            samples += 2 * take;
            frames -= take;
            m_filled += take;
            if (m_filled == m_frameSize)
                sendFrame();
        }
    }

    void finish()
    {
        // The last, short frame goes out with nb_samples set to the count it actually holds.
        if (m_filled > 0) {
            m_frame->nb_samples = m_filled;
            sendFrame();
        }
        // Sending null starts draining, and drain then collects every packet the encoder still
        // buffers.
        check(avcodec_send_frame(m_codec, nullptr), "the MP3 encoder");
        drain();
        check(av_write_trailer(m_format), "the output file");
        // Closing here, with the result checked, turns a failed final write into an error; release
        // then finds pb null.
        check(avio_closep(&m_format->pb), "the output file");
    }

private:
    static void check(int result, const char *what)
    {
        if (result < 0)
            throw TovexError(
                QStringLiteral("Writing the music failed (%1): %2").arg(QLatin1String(what), avError(result)));
    }

    void sendFrame()
    {
        // pts counts samples in the 1/MusicRate time base.
        m_frame->pts = m_pts;
        m_pts += m_frame->nb_samples;
        m_filled = 0;
        check(avcodec_send_frame(m_codec, m_frame), "the MP3 encoder");
        drain();
    }

    void drain()
    {
        int result;
        // EAGAIN means the encoder wants more input and EOF means it is fully drained; both end
        // the loop without an error.
        while ((result = avcodec_receive_packet(m_codec, m_packet)) == 0) {
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            check(av_interleaved_write_frame(m_format, m_packet), "the output file");
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
            check(result, "the MP3 encoder");
    }

    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int m_frameSize = 1152;
    int m_filled = 0;
    int64_t m_pts = 0;
};

// Removes the temporary file unless it was renamed into place.
struct TemporaryOutput
{
    QString path;
    bool kept = false;
    ~TemporaryOutput()
    {
        // An empty path means the temporary file was never created.
        if (!kept && !path.isEmpty())
            QFile::remove(path);
    }
};

// Appends the kept span of input to writer; false when cancelled.
bool appendSpan(const TInput &input, int index, Mp3Writer &writer, const std::atomic<bool> &cancel,
                const ConversionReports &reports)
{
    AudioDecoder decoder(input.FileName, MusicRate, MusicChannels);
    const KeptSpan span = KeptSpanOf(input, decoder.statedDuration());
    // Example: a span of 10 .. 40 seconds gives 30 × 44100 = 1,323,000 frames.
    const auto wanted = static_cast<qint64>(std::llround((span.end - span.start) * MusicRate));
    if (span.start > 0)
        decoder.seek(span.start);
    constexpr int Chunk = 8192;
    std::vector<float> buffer(size_t(Chunk) * MusicChannels);
    // Fades are computed over the length actually wanted, in seconds, with t counted from the
    // span's start.
    const double length = double(wanted) / MusicRate;
    qint64 done = 0;
    int percent = -1;
    while (done < wanted) {
        // Relaxed ordering is enough here, because only the flag's own value is read.
        if (cancel.load(std::memory_order_relaxed))
            return false;
        const int got = decoder.read(buffer.data(), int(std::min<qint64>(Chunk, wanted - done)));
        if (got <= 0)
            break; // the file ends before the span (its stated length was too long)
        for (int i = 0; i < got; ++i) {
            const float gain = SpanGain(input, double(done + i) / MusicRate, length);
            buffer[2 * size_t(i)] *= gain;
            buffer[2 * size_t(i) + 1] *= gain;
        }
        writer.write(buffer.data(), got);
        done += got;
        // Progress goes out only when the whole percent changes, so a source gets at most 101
        // reports; the max with 1 keeps an empty span from dividing by zero.
        const int now = int(done * 100 / std::max<qint64>(wanted, 1));
        if (now != percent && reports.progress)
            reports.progress(index, percent = now);
    }
    return true;
}

} // namespace

bool ConvertMusicList(const std::vector<TInput> &inputs, const QString &output, const std::atomic<bool> &cancel,
                      const ConversionReports &reports)
{
    const QFileInfo target(output);
    if (!target.dir().exists())
        throw TovexError(QStringLiteral("The folder of %1 does not exist.").arg(QDir::toNativeSeparators(output)));
    // Declared outside both blocks so that it removes the file on any return or throw from here
    // on, after the writer's block has already closed it.
    TemporaryOutput temporary;
    {
        // The hidden name in the output's own folder keeps the final rename on one file system.
        QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX"));
        // The QTemporaryFile only creates a uniquely named file; its removal is left to temporary,
        // since the file must outlive this block.
        file.setAutoRemove(false);
        if (!file.open())
            throw TovexError(
                QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(output), file.errorString()));
        temporary.path = file.fileName();
        // A temporary file is private to its owner; the music is an ordinary file of the book.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
    }
    {
        // The writer opens the temporary file again by name, after the block above has closed it.
        Mp3Writer writer(temporary.path);
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (!appendSpan(inputs[i], int(i), writer, cancel, reports))
                return false;
            if (reports.sourceDone)
                reports.sourceDone(int(i) + 1);
        }
        // appendSpan polls cancel only before each chunk; this check catches a cancel that comes
        // after the last source's final chunk.
        if (cancel.load())
            return false;
        writer.finish();
    }
    std::error_code error;
    // std::filesystem::rename replaces an output file that already exists.
    std::filesystem::rename(QFile::encodeName(temporary.path).toStdString(), QFile::encodeName(output).toStdString(),
                            error);
    if (error)
        throw TovexError(QStringLiteral("%1 cannot be written: %2")
                             .arg(QDir::toNativeSeparators(output), QString::fromStdString(error.message())));
    temporary.kept = true;
    return true;
}
