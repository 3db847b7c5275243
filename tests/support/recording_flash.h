// Page-editor fakes for tests: a control that records every request it is sent (and can be told to
// fail like a control without a movie), and a way to fill a page's element list.
#pragma once

#include "app/flash/flash_call_target.h"
#include "common/error.h"
#include "model/page_elements.h"

#include <QStringList>

#include <memory>

// Appends a new element of class Element to list and returns it.
template <class Element> Element *append(TBasicVisualPageElements &list)
{
    auto element = std::make_unique<Element>(&list);
    Element *raw = element.get();
    list.Add(std::move(element));
    return raw;
}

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
