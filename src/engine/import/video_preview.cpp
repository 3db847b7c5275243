#include "engine/import/video_preview.h"

#include "common/error.h"
#include "common/file_kinds.h"
#include "common/log.h"
#include "media/image_file.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

// Sides above this come from a damaged header rather than from a real video.
constexpr int kMaxVideoSide = 16384;
// A stream that gives no picture after this many of its packets is not read to its end.
constexpr int kMaxPacketsWithoutPicture = 2000;

struct FormatCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScalerFreer
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The opened file, or null with the library's reason in error.
FormatPtr openVideo(const QString &video, QString &error)
{
    // The libraries would write their own complaints about damaged files to the standard error
    // output; what matters reaches the program's log through our callers.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext *raw = nullptr;
    const int result = avformat_open_input(&raw, QFile::encodeName(video).constData(), nullptr, nullptr);
    if (result < 0) {
        error = errorText(result);
        return nullptr;
    }
    return FormatPtr(raw);
}

// The first stream that carries moving pictures (a cover picture of an audio file does not count),
// or -1.
int firstVideoStream(const AVFormatContext &format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream *stream = format.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

bool plausibleSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxVideoSide && height <= kMaxVideoSide;
}

// Decodes the stream until frame `wanted` (0-based) or the stream's end and returns the last frame
// decoded, or null when none was.
FramePtr decodeFrame(AVFormatContext &format, int streamIndex, int wanted)
{
    const AVCodecParameters *parameters = format.streams[streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;

    FramePtr frame(av_frame_alloc());
    FramePtr last(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!frame || !last || !packet)
        return nullptr;
    int decoded = 0;
    int packetsWithoutPicture = 0;
    // Takes every frame the decoder has ready; true once the wanted frame is among them.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
            packetsWithoutPicture = 0;
            if (decoded++ == wanted)
                return true;
        }
        return false;
    };

    bool done = false;
    while (!done && av_read_frame(&format, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            // A damaged packet is passed over; the frames after it may still decode.
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                done = drain();
            if (++packetsWithoutPicture > kMaxPacketsWithoutPicture)
                break;
        }
        av_packet_unref(packet.get());
    }
    if (!done && avcodec_send_packet(decoder.get(), nullptr) >= 0) // frames the decoder still holds
        drain();
    if (decoded == 0)
        return nullptr;
    return last;
}

// The frame as a picture, or a null picture when it cannot be converted.
QImage frameToImage(const AVFrame &frame)
{
    if (!plausibleSize(frame.width, frame.height))
        return {};
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // AV_PIX_FMT_RGB32 is one native-endian 0xAARRGGBB word per pixel, the layout of Format_RGB32.
    ScalerPtr scaler(sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height,
                                    AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) != frame.height)
        return {};
    return image;
}

} // namespace

bool IsVideoFile(const QString &fileName)
{
    return IsVideoFileExt(fileName);
}

bool CreateVideoPreview(const QString &video, const QString &target, int n)
{
    if (!IsVideoFile(video))
        return false;
    QString error;
    const FormatPtr format = openVideo(video, error);
    if (!format) {
        AppLog().WriteError(QStringLiteral("[Error]: ***File load error: ") + error);
        return false;
    }
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return false;
    const int stream = firstVideoStream(*format);
    if (stream < 0)
        return false;
    const FramePtr frame = decodeFrame(*format, stream, std::max(n, -1) + 1);
    if (!frame)
        return false;
    const QImage picture = frameToImage(*frame);
    if (picture.isNull())
        return false;
    try {
        SaveImageByExt(picture, target);
    } catch (const TovexError &e) {
        AppLog().WriteError(QStringLiteral("[Error]: ") + e.message());
        return false;
    }
    return true;
}

void GetVideoSize(const QString &video, int &width, int &height)
{
    width = 4;
    height = 3;
    QString error;
    const FormatPtr format = openVideo(video, error);
    if (!format)
        return;
    int stream = firstVideoStream(*format);
    // Containers that keep no streams or sizes in their header (FLV) give them once a few packets are read.
    if ((stream < 0 ||
         !plausibleSize(format->streams[stream]->codecpar->width, format->streams[stream]->codecpar->height)) &&
        avformat_find_stream_info(format.get(), nullptr) >= 0)
        stream = firstVideoStream(*format);
    if (stream < 0)
        return;
    const AVCodecParameters *parameters = format->streams[stream]->codecpar;
    if (plausibleSize(parameters->width, parameters->height)) {
        width = parameters->width;
        height = parameters->height;
    }
}

QSize VideoPictureSize(const QString &video)
{
    int width = 0;
    int height = 0;
    GetVideoSize(video, width, height);
    return QSize(width, height);
}

QString VideoBrowserProblem(const QString &video)
{
    QString error;
    const FormatPtr format = openVideo(video, error);
    if (!format || avformat_find_stream_info(format.get(), nullptr) < 0)
        return QStringLiteral("it cannot be read");
    const QString container = QString::fromLatin1(format->iformat->name);
    static const QStringList playedContainers{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("webm"),
                                              QStringLiteral("matroska"), QStringLiteral("ogg")};
    const QStringList names = container.split(QLatin1Char(','));
    if (std::none_of(names.begin(), names.end(), [](const QString &name) { return playedContainers.contains(name); }))
        return QStringLiteral("its container %1").arg(names.constFirst());
    static const AVCodecID playedVideo[] = {AV_CODEC_ID_H264, AV_CODEC_ID_VP8, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1,
                                            AV_CODEC_ID_THEORA};
    static const AVCodecID playedAudio[] = {AV_CODEC_ID_AAC, AV_CODEC_ID_MP3, AV_CODEC_ID_OPUS, AV_CODEC_ID_VORBIS,
                                            AV_CODEC_ID_FLAC};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        const AVCodecID codec = stream->codecpar->codec_id;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            std::find(std::begin(playedVideo), std::end(playedVideo), codec) == std::end(playedVideo))
            return QStringLiteral("its video codec %1").arg(QString::fromLatin1(avcodec_get_name(codec)));
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            std::find(std::begin(playedAudio), std::end(playedAudio), codec) == std::end(playedAudio))
            return QStringLiteral("its audio codec %1").arg(QString::fromLatin1(avcodec_get_name(codec)));
    }
    return QString();
}
