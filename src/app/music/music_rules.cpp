#include "app/music/music_rules.h"

#include <algorithm>

const char *const MusicFileFilter =
    "MP3 File(*.mp3)|*.mp3|Wave File(*.wav)|*.wav|Windows Media Audio(*.wma)|*.wma|"
    "Other Support File(*.aac;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg)|"
    "*.aac;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg";

QString FormatMusicTime(qint64 seconds)
{
    return QString::asprintf("%.2lld:%.2lld:%.2lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

TrimmedTime TrimmedStartTime(const TInput &input, qint64 segStart, qint64 segEnd)
{
    if (segEnd - segStart >= input.HeadTime + input.TailTime)
        return {segStart, false};
    return {std::max<qint64>(0, segEnd - input.TailTime - input.HeadTime), true};
}

TrimmedTime TrimmedEndTime(const TInput &input, qint64 segStart, qint64 segEnd)
{
    if (segEnd - segStart >= input.HeadTime + input.TailTime)
        return {segEnd, false};
    return {std::min(input.TotalTime, segStart + input.TailTime + input.HeadTime), true};
}
