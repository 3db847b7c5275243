// Decodes one audio file with FFmpeg into interleaved float samples at a chosen rate and channel
// count, from any point of the file, sample-exact.
#pragma once

#include <QString>

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class AudioDecoder
{
public:
    // Opens the first audio stream of fileName; rate 0 keeps the source's own rate. Throws
    // TovexError when the file cannot be read or holds no audio that FFmpeg decodes.
    AudioDecoder(const QString &fileName, int rate, int channels);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    // The duration the container states, in seconds; negative when it states none.
    double statedDuration() const { return m_duration; }

    // The next read starts at seconds from the beginning.
    void seek(double seconds);
    // Fills out with up to frames frames (frames x channels floats); fewer only at the end of the
    // file. Throws TovexError when the file turns out damaged before any sample was decoded.
    int read(float *out, int frames);

private:
    void open();
    void release();
    bool decodeMore();
    void takeFrame(const AVFrame *frame);
    void resetResampler();

    QString m_fileName;
    int m_rate;
    int m_channels;
    double m_duration = -1;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    double m_streamStart = 0;
    // Input samples before this time (seconds) are dropped: the target of the last seek.
    double m_skipUntil = 0;
    double m_nextTime = 0; // time of the next input sample when a frame carries no timestamp
    bool m_inputDone = false;
    bool m_flushed = false;
    bool m_decodedAny = false;
    std::vector<float> m_pending; // decoded, not yet read
    size_t m_pendingPos = 0;
};

// Reads the whole of fileName's audio to measure it: whole seconds, rounded down. Throws TovexError
// when the file is damaged or holds no audio.
qint64 MeasureAudioFile(const QString &fileName);
