// Joins the kept spans of a music list into one MP3 file: each source trimmed, its volume applied,
// faded in and out, resampled to one rate and encoded with LAME.
#pragma once

#include "platform/audio/audio_library.h"

#include <atomic>
#include <functional>
#include <vector>

// The rate and channel count of the joined music.
constexpr int MusicRate = 44100;
constexpr int MusicChannels = 2;

// The gain at t seconds into a kept span of length seconds: Volume / 128, ramped up from 0 over the
// first HeadTime seconds (with HeadFlag) and down to 0 over the last TailTime seconds (with TailFlag).
float SpanGain(const TInput &input, double t, double length);

// The part of the source that is kept, clamped to 0 .. the file's duration (when known), so that a
// record with a span beyond the file never reads past its end.
struct KeptSpan
{
    double start = 0;
    double end = 0;
};
KeptSpan KeptSpanOf(const TInput &input, double duration);

struct ConversionReports
{
    std::function<void(int index, int percent)> progress; // percent of source index done, on change
    std::function<void(int done)> sourceDone;             // sources done so far
};

// Writes the joined spans of inputs to output as MP3 through a temporary file in output's folder
// that is renamed into place at the end. Returns false when cancel was set before the end; throws
// TovexError when a source cannot be decoded or the file cannot be written. Either way output is
// left as it was. Runs on the calling thread.
bool ConvertMusicList(const std::vector<TInput> &inputs, const QString &output, const std::atomic<bool> &cancel,
                      const ConversionReports &reports = {});
