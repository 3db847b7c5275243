// A page-editor control for tests: records every request it is sent, and can be told to fail like a
// control without a movie.
#pragma once

#include "app/flash/flash_call_target.h"
#include "common/error.h"

#include <QStringList>

class RecordingFlash : public TFlashCallTarget
{
public:
    void CallFunction(const QString &request) override
    {
        if (fail)
            throw TovexError(QStringLiteral("no movie is loaded"));
        requests << request;
    }

    QStringList requests;
    bool fail = false;
};
