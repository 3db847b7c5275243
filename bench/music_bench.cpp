// Converting ten minutes of background music from three files (WAV, MP3, FLAC; each trimmed, its
// volume set, faded in and out, joined and encoded as MP3) against the ffmpeg command line doing
// the same trim (by input seeking), volume, fades, join and LAME encode at the same bit rate: what a
// user would reach for instead. Wall time of each, in the same run.
#include "platform/audio/music_conversion.h"

#include "tone_maker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

// Three sources of 220 s, each kept from 10 to 210: 600 s of music.
std::vector<TInput> makeSources(const QTemporaryDir &folder)
{
    std::vector<TInput> inputs;
    const struct
    {
        const char *name;
        double frequency;
        int volume;
    } sources[] = {{"one.wav", 440, 50}, {"two.mp3", 523.25, 80}, {"three.flac", 659.25, 128}};
    for (const auto &s : sources) {
        const QString path = folder.filePath(QString::fromLatin1(s.name));
        WriteTestTone(path, 220, s.frequency, 0.6);
        TInput input;
        input.FileName = path;
        input.StartTime = 10;
        input.EndTime = 210;
        input.TotalTime = 220;
        input.Volume = s.volume;
        inputs.push_back(input);
    }
    return inputs;
}

// The same job as one ffmpeg filter graph.
QStringList ffmpegArguments(const std::vector<TInput> &inputs, const QString &output)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
    QString graph;
    QString joined;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TInput &in = inputs[i];
        const qint64 length = in.EndTime - in.StartTime;
        // Trimmed by seeking in the input, as we do, rather than by decoding and dropping the start.
        arguments << QStringLiteral("-ss") << QString::number(in.StartTime) << QStringLiteral("-t")
                  << QString::number(length) << QStringLiteral("-i") << in.FileName;
        graph += QStringLiteral("[%1:a]volume=%2,afade=t=in:d=%3,afade=t=out:st=%4:d=%5,aresample=44100,"
                                "aformat=sample_fmts=fltp:channel_layouts=stereo[a%1];")
                     .arg(i)
                     .arg(in.Volume / 128.0)
                     .arg(in.HeadTime)
                     .arg(length - in.TailTime)
                     .arg(in.TailTime);
        joined += QStringLiteral("[a%1]").arg(i);
    }
    graph += joined + QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(inputs.size());
    arguments << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[out]")
              << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
              << QStringLiteral("128k") << output;
    return arguments;
}

void BM_MusicConversionAgainstFfmpeg(benchmark::State &state)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    QTemporaryDir folder;
    const std::vector<TInput> inputs = makeSources(folder);
    const QString ours = folder.filePath(QStringLiteral("bg.mp3"));
    const QString theirs = folder.filePath(QStringLiteral("ffmpeg.mp3"));
    double oursSeconds = 0;
    double ffmpegSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::atomic<bool> cancel{false};
        if (!ConvertMusicList(inputs, ours, cancel)) {
            state.SkipWithError("the conversion stopped");
            break;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        oursSeconds += seconds;
        state.SetIterationTime(seconds);

        clock.restart();
        QProcess process;
        process.start(ffmpeg, ffmpegArguments(inputs, theirs));
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError(("ffmpeg failed: " + process.readAllStandardError().toStdString()).c_str());
            break;
        }
        ffmpegSeconds += clock.nsecsElapsed() / 1e9;
    }
    const double runs = double(state.iterations());
    state.counters["s_per_10_min"] = oursSeconds / runs;
    state.counters["ffmpeg_s_per_10_min"] = ffmpegSeconds / runs;
    state.counters["ratio"] = oursSeconds / ffmpegSeconds;
    state.counters["bytes"] = double(QFile(ours).size());
    state.counters["ffmpeg_bytes"] = double(QFile(theirs).size());
}
BENCHMARK(BM_MusicConversionAgainstFfmpeg)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
