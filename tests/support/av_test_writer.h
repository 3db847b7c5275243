// The FFmpeg side of the test media writers: one file with one stream, its encoder set up by the
// caller, frames sent in and the packets written out. Every failure throws.
#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class TestAvWriter
{
public:
    // Opens path (container by its extension) with an encoder for codecId; setUp fills in the
    // encoder's settings before it opens. prefix starts every error message ("test tone").
    TestAvWriter(const QString &path, AVCodecID codecId, const char *prefix,
                 const std::function<void(AVCodecContext *, const AVOutputFormat *)> &setUp)
        : m_prefix(prefix)
    {
        const QByteArray file = QFile::encodeName(path);
        check(avformat_alloc_output_context2(&m_format, nullptr, nullptr, file.constData()), "container");
        const AVCodec *codec = avcodec_find_encoder(codecId);
        if (!codec)
            throw std::runtime_error(m_prefix + ": no encoder");
        m_stream = avformat_new_stream(m_format, nullptr);
        encoder = avcodec_alloc_context3(codec);
        m_packet = av_packet_alloc();
        setUp(encoder, m_format->oformat);
        check(avcodec_open2(encoder, codec, nullptr), "encoder");
        check(avcodec_parameters_from_context(m_stream->codecpar, encoder), "parameters");
        m_stream->time_base = encoder->time_base;
        check(avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE), "file");
        check(avformat_write_header(m_format, nullptr), "header");
    }
    TestAvWriter(const TestAvWriter &) = delete;
    TestAvWriter &operator=(const TestAvWriter &) = delete;

    ~TestAvWriter()
    {
        av_packet_free(&m_packet);
        avcodec_free_context(&encoder);
        if (m_format && m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }

    // Encodes frame and writes what the encoder gives back; each packet lasts packetDuration
    // encoder ticks when that is above 0.
    void Send(AVFrame *frame, int64_t packetDuration = 0)
    {
        check(avcodec_send_frame(encoder, frame), frame ? "encode" : "flush");
        while (avcodec_receive_packet(encoder, m_packet) == 0) {
            if (packetDuration > 0)
                m_packet->duration = packetDuration;
            av_packet_rescale_ts(m_packet, encoder->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            check(av_interleaved_write_frame(m_format, m_packet), "packet");
        }
    }

    // Flushes the encoder and ends the file.
    void Finish(int64_t packetDuration = 0)
    {
        Send(nullptr, packetDuration);
        check(av_write_trailer(m_format), "trailer");
    }

    void check(int result, const char *what) const
    {
        if (result < 0)
            throw std::runtime_error(m_prefix + ": " + what + " failed");
    }

    AVCodecContext *encoder = nullptr;

private:
    std::string m_prefix;
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVPacket *m_packet = nullptr;
};
