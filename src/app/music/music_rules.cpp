/*
 * Holds the music list's rules that need no window: the add dialog's file filter, the "hh:mm:ss"
 * time text, the minimum span a start or end handle may leave, and the record that stands for a
 * book's already converted music. IsUntouchedKeptMusic rebuilds that record from a row's own file
 * and length, so a row made by KeptMusicRecord compares equal until the user trims it, moves its
 * volume or sets a fade.
 */
#include "app/music/music_rules.h"

#include <QFileInfo>

#include <algorithm>

const char *const MusicFileFilter =
    "MP3 File(*.mp3)|*.mp3|Wave File(*.wav)|*.wav|Windows Media Audio(*.wma)|*.wma|"
    "Other Support File(*.aac;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg)|"
    "*.aac;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg";

QString FormatMusicTime(qint64 seconds)
{
    // Precision 2 on an integer pads it with zeros to at least two digits, so 3725 seconds gives
    // "01:02:05", since 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5; hours are never taken
    // modulo, so they may grow past two digits.
    return QString::asprintf("%.2lld:%.2lld:%.2lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

TrimmedTime TrimmedStartTime(const TInput &input, qint64 segStart, qint64 segEnd)
{
    if (segEnd - segStart >= input.HeadTime + input.TailTime)
        return {segStart, false};
    // A span too short is pulled back from the end: with HeadTime 3, TailTime 2, segStart 8 and
    // segEnd 10 the span of 2 is under 5, so the start snaps to 5.
    return {std::max<qint64>(0, segEnd - input.TailTime - input.HeadTime), true};
}

TInput KeptMusicRecord(const QString &fileName, qint64 length)
{
    TInput record;
    record.FileName = fileName;
    record.StartTime = 0;
    record.EndTime = length;
    record.TotalTime = length;
    record.Volume = 128;
    record.HeadFlag = false;
    record.TailFlag = false;
    return record;
}

bool IsUntouchedKeptMusic(const TInput &input, const QString &output)
{
    const TInput kept = KeptMusicRecord(input.FileName, input.TotalTime);
    // Files compare by QFileInfo, not by the text of the path; TotalTime is left out because kept
    // was built from it, and HeadTime and TailTime are never compared.
    return QFileInfo(input.FileName) == QFileInfo(output) && input.StartTime == kept.StartTime &&
           input.EndTime == kept.EndTime && input.Volume == kept.Volume && input.HeadFlag == kept.HeadFlag &&
           input.TailFlag == kept.TailFlag;
}

TrimmedTime TrimmedEndTime(const TInput &input, qint64 segStart, qint64 segEnd)
{
    if (segEnd - segStart >= input.HeadTime + input.TailTime)
        return {segEnd, false};
    // With segStart 8, HeadTime 3, TailTime 2 and TotalTime 12 the end would be 13, so it is held
    // at 12 and the span is then shorter than the minimum.
    return {std::min(input.TotalTime, segStart + input.TailTime + input.HeadTime), true};
}
