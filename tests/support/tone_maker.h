// Writes test sounds with the FFmpeg libraries: a sine tone of a known length and level, as WAV,
// MP3 or FLAC by the file's extension.
#pragma once

#include <QFile>
#include <QString>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "av_test_writer.h"

// seconds of a tone of frequency Hz at amplitude (0..1) in stereo at rate Hz. Throws on failure.
inline void WriteTestTone(const QString &path, double seconds, double frequency = 440, double amplitude = 0.5,
                          int rate = 44100)
{
    // Only a path ending exactly in ".mp3" or ".flac" (case-sensitive) picks a compressed codec;
    // any other path, such as ".wav", is written as 16-bit little-endian PCM.
    AVCodecID id = AV_CODEC_ID_PCM_S16LE;
    if (path.endsWith(QLatin1String(".mp3")))
        id = AV_CODEC_ID_MP3;
    else if (path.endsWith(QLatin1String(".flac")))
        id = AV_CODEC_ID_FLAC;
    TestAvWriter writer(path, id, "test tone", [&](AVCodecContext *encoder, const AVOutputFormat *) {
        encoder->sample_rate = rate;
        // The first sample format the codec lists is used, so the switch below must know it or the
        // call throws.
        encoder->sample_fmt = encoder->codec->sample_fmts[0];
        av_channel_layout_default(&encoder->ch_layout, 2);
        // One time-base tick per sample lets frame timestamps count samples directly.
        encoder->time_base = AVRational{1, rate};
        if (id == AV_CODEC_ID_MP3)
            encoder->bit_rate = 128000;
    });
    AVCodecContext *encoder = writer.encoder;
    const auto check = [&](int result, const char *what) { writer.check(result, what); };

    // A frame size of 0 means the codec takes any number of samples per frame, as PCM does; the
    // tone is then sent in 1024-sample chunks.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    AVFrame *frame = av_frame_alloc();
    // Example: 3 seconds at 44100 Hz gives 132300 samples.
    const auto total = static_cast<int64_t>(std::llround(seconds * rate));
    for (int64_t done = 0; done < total;) {
        // Only the last frame is short: 132300 samples in 1024-sample frames give 129 full frames
        // plus one of 204.
        const int count = int(std::min<int64_t>(frameSize, total - done));
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = rate;
        check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "layout");
        check(av_frame_get_buffer(frame, 0), "frame");
        for (int i = 0; i < count; ++i) {
            // The phase comes from the absolute sample index, so the sine runs on without a break
            // across frame boundaries.
            const double value = amplitude * std::sin(2 * M_PI * frequency * double(done + i) / rate);
            for (int c = 0; c < 2; ++c) {
                switch (encoder->sample_fmt) {
                case AV_SAMPLE_FMT_S16:
                    // Packed formats interleave the two channels in one buffer (left, right,
                    // left...), while the planar cases below give each channel its own data plane.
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
        // The timestamp is the index of the frame's first sample, which matches the
        // one-tick-per-sample time base.
        frame->pts = done;
        done += count;
        writer.Send(frame);
    }
    av_frame_free(&frame);
    writer.Finish();
}
