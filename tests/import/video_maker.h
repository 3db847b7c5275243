// Writes short videos for the import tests with the FFmpeg libraries: solid grey frames whose
// brightness tells which frame a preview shows.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>
#include <stdexcept>
#include <string>

#include "av_test_writer.h"

// Luma of frame i; neighbouring frames differ clearly even after lossy coding.
inline int TestVideoLuma(int frame)
{
    return 16 + (frame * 20) % 220;
}

// The grey an RGB picture of frame i shows (limited-range luma expanded to 0..255).
inline int TestVideoGrey(int frame)
{
    return (TestVideoLuma(frame) - 16) * 255 / 219;
}

// Writes frames solid grey frames of width x height to path; the container comes from the
// extension (".mp4", ".mov" with MPEG-4 video, ".flv" with Sorenson video, ".webm" with VP8), the
// video codec from codecId unless it is AV_CODEC_ID_NONE. Throws on failure.
inline void WriteTestVideo(const QString &path, int width, int height, int frames, AVCodecID codecId = AV_CODEC_ID_NONE)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (codecId == AV_CODEC_ID_NONE)
        codecId = suffix == QLatin1String("flv")    ? AV_CODEC_ID_FLV1
                  : suffix == QLatin1String("webm") ? AV_CODEC_ID_VP8
                                                    : AV_CODEC_ID_MPEG4;
    TestAvWriter writer(path, codecId, "test video", [&](AVCodecContext *encoder, const AVOutputFormat *format) {
        encoder->width = width;
        encoder->height = height;
        encoder->time_base = AVRational{1, 25};
        encoder->framerate = AVRational{25, 1};
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->gop_size = 4;
        encoder->max_b_frames = 0;
        // A fixed fine quantiser keeps the solid greys close to what was written.
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * 2;
        if (format->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
    AVCodecContext *encoder = writer.encoder;
    const auto check = [&](int result, const char *what) { writer.check(result, what); };

    AVFrame *frame = av_frame_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    check(av_frame_get_buffer(frame, 0), "frame");
    for (int i = 0; i < frames; ++i) {
        check(av_frame_make_writable(frame), "frame");
        for (int y = 0; y < height; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], TestVideoLuma(i), size_t(width));
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, size_t(width / 2));
        frame->pts = i;
        frame->quality = encoder->global_quality;
        writer.Send(frame, 1);
    }
    av_frame_free(&frame);
    writer.Finish(1);
}
