// Writes test sounds with the FFmpeg libraries: a sine tone of a known length and level, as WAV,
// MP3 or FLAC by the file's extension.
#pragma once

#include <QFile>
#include <QString>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// seconds of a tone of frequency Hz at amplitude (0..1) in stereo at rate Hz. Throws on failure.
inline void WriteTestTone(const QString &path, double seconds, double frequency = 440, double amplitude = 0.5,
                          int rate = 44100)
{
    const auto check = [](int result, const char *what) {
        if (result < 0)
            throw std::runtime_error(std::string("test tone: ") + what + " failed");
    };
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext *format = nullptr;
    check(avformat_alloc_output_context2(&format, nullptr, nullptr, file.constData()), "container");
    AVCodecID id = AV_CODEC_ID_PCM_S16LE;
    if (path.endsWith(QLatin1String(".mp3")))
        id = AV_CODEC_ID_MP3;
    else if (path.endsWith(QLatin1String(".flac")))
        id = AV_CODEC_ID_FLAC;
    const AVCodec *codec = avcodec_find_encoder(id);
    if (!codec)
        throw std::runtime_error("test tone: no encoder");
    AVStream *stream = avformat_new_stream(format, nullptr);
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    encoder->sample_rate = rate;
    encoder->sample_fmt = codec->sample_fmts[0];
    av_channel_layout_default(&encoder->ch_layout, 2);
    encoder->time_base = AVRational{1, rate};
    if (id == AV_CODEC_ID_MP3)
        encoder->bit_rate = 128000;
    check(avcodec_open2(encoder, codec, nullptr), "encoder");
    check(avcodec_parameters_from_context(stream->codecpar, encoder), "parameters");
    stream->time_base = encoder->time_base;
    check(avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE), "file");
    check(avformat_write_header(format, nullptr), "header");

    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    const auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "packet");
        }
    };
    const auto total = static_cast<int64_t>(std::llround(seconds * rate));
    for (int64_t done = 0; done < total;) {
        const int count = int(std::min<int64_t>(frameSize, total - done));
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = rate;
        check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "layout");
        check(av_frame_get_buffer(frame, 0), "frame");
        for (int i = 0; i < count; ++i) {
            const double value = amplitude * std::sin(2 * M_PI * frequency * double(done + i) / rate);
            for (int c = 0; c < 2; ++c) {
                switch (encoder->sample_fmt) {
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t *>(frame->data[0])[2 * i + c] = int16_t(value * 32767);
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<int16_t *>(frame->data[c])[i] = int16_t(value * 32767);
                    break;
                case AV_SAMPLE_FMT_S32:
                    reinterpret_cast<int32_t *>(frame->data[0])[2 * i + c] = int32_t(value * 2147483647.0);
                    break;
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<int32_t *>(frame->data[c])[i] = int32_t(value * 2147483647.0);
                    break;
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float *>(frame->data[c])[i] = float(value);
                    break;
                default:
                    throw std::runtime_error("test tone: sample format");
                }
            }
        }
        frame->pts = done;
        done += count;
        check(avcodec_send_frame(encoder, frame), "encode");
        drain();
    }
    check(avcodec_send_frame(encoder, nullptr), "flush");
    drain();
    check(av_write_trailer(format), "trailer");
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avio_closep(&format->pb);
    avformat_free_context(format);
}
