// The address of a video-service clip: built from the clip's ID and player parameters, and read
// back into them.
#pragma once

#include <QString>

// The service's embed player: the clip's address is this, the ID, then the parameters.
extern const char *const VideoServiceEmbedAddress;

// The player address of clip id with params ("?rel=0", "rel=0" and "&rel=0" all mean the same).
// id may also be any address of the clip (a watch, short, embed or older player address), whose ID
// is then used.
QString VideoServiceAddress(const QString &id, const QString &params);

// The ID and parameters of a stored address, so that VideoServiceAddress gives it back. Also reads
// the older player form "<host>/v/<id><params>" followed by "?version=3" or "&version=3". An
// address of no known form gives itself as the ID and no parameters.
void SplitVideoServiceAddress(const QString &address, QString &id, QString &params);
