// The rules of the music list that need no window: how times read and where a trimmed span ends.
#pragma once

#include "platform/audio/audio_library.h"

#include <QString>

// "hh:mm:ss" (hours take as many digits as they need).
QString FormatMusicTime(qint64 seconds);

// The file filter of the add dialog, in the program's "description|patterns|..." form.
extern const char *const MusicFileFilter;

// A handle's new time after the user moved it, and whether the trackbar must be put back there.
struct TrimmedTime
{
    qint64 time = 0;
    bool snapped = false;
};
// The start handle moved to segStart: the span keeps at least HeadTime + TailTime seconds, the start
// never below 0.
TrimmedTime TrimmedStartTime(const TInput &input, qint64 segStart, qint64 segEnd);
// The end handle moved to segEnd: the span keeps at least HeadTime + TailTime seconds, the end never
// beyond the file's length.
TrimmedTime TrimmedEndTime(const TInput &input, qint64 segStart, qint64 segEnd);

// The row that stands for a book's converted music (fileName, length seconds long): the whole file
// at its own level, without fades of its own, since the conversion already gave it its fades.
TInput KeptMusicRecord(const QString &fileName, qint64 length);
// True when input is still the kept music of output as KeptMusicRecord made it: converting it again
// would only re-encode the same sound.
bool IsUntouchedKeptMusic(const TInput &input, const QString &output);
