// What the page-editor bridge and the windows need of a movie control: one call into the movie.
// The movie host control implements it; tests use a recording fake.
#pragma once

#include <QString>

class TFlashCallTarget
{
public:
    virtual ~TFlashCallTarget() = default;
    // Sends an ExternalInterface request text to the movie. A call that cannot be made (no movie
    // loaded) throws TovexError; the movie's answer is not used. User-interface thread only.
    virtual void CallFunction(const QString &request) = 0;
};
