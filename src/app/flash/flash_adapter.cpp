/*
 * Carries element edits between a page's element list and the page-editor movie. Each operation
 * changes the list through Elements, moves Index, calls OnModelChanged when it is set, and sends
 * one TFlashParamMerger request through Flash. Elements, Flash and Index are fields that callers
 * set directly; elements() and flash() throw TovexError while Elements or Flash is null.
 * FlashAdapter is a global owning pointer, empty until assigned.
 */
#include "app/flash/flash_adapter.h"

#include "app/flash/flash_call_target.h"
#include "app/flash/flash_params.h"
#include "common/error.h"
#include "model/page_elements.h"

#include <QFileInfo>

// The adapter it holds is freed when the pointer is reset or at program exit.
std::unique_ptr<TFlashAdapter> FlashAdapter;

namespace {

// The request for function with one string argument.
QString stringRequest(const QString &function, const QString &text)
{
    TFlashParamMerger merger(function);
    merger.AddString(text);
    return merger.GetRequest();
}

// The tag under which the movie receives an element changed by the host.
QString tagOf(const TBasicVisualPageElement &element)
{
    // Anything that is not an area, video, sound or text goes as img; that includes Swf and
    // YouTube elements, which are made as TMImg.
    if (dynamic_cast<const TMArea *>(&element))
        return QStringLiteral("area");
    if (dynamic_cast<const TMVid *>(&element))
        return QStringLiteral("vid");
    if (dynamic_cast<const TMSnd *>(&element))
        return QStringLiteral("snd");
    if (dynamic_cast<const TMTxt *>(&element))
        return QStringLiteral("txt");
    return QStringLiteral("img");
}

template <class Element>
std::unique_ptr<Element> placed(TBasicVisualPageElements &owner, int left, int top, int width, int height)
{
    // Only the place and size are set; callers add their kind's fields before addElement appends
    // it.
    auto element = std::make_unique<Element>(&owner);
    element->left = left;
    element->top = top;
    element->width = width;
    element->height = height;
    return element;
}

} // namespace

TBasicVisualPageElements &TFlashAdapter::elements() const
{
    if (!Elements)
        throw TovexError(QStringLiteral("No page is open in the page editor."));
    return *Elements;
}

void TFlashAdapter::modelChanged() const
{
    // OnModelChanged is optional; while it is unset, changes are not reported.
    if (OnModelChanged)
        OnModelChanged();
}

TFlashCallTarget &TFlashAdapter::flash() const
{
    if (!Flash)
        throw TovexError(QStringLiteral("No page editor shows the page."));
    return *Flash;
}

void TFlashAdapter::addElement(std::unique_ptr<TBasicVisualPageElement> element, const QString &function,
                               const QString &tag)
{
    // Taken before the list changes, so without an editor nothing is added. Elements is then used
    // directly, because every caller already went through elements() when it built the element.
    TFlashCallTarget &target = flash();
    const TBasicVisualPageElement &added = *element;
    // Add returns the new element's position, which becomes Index.
    Index = Elements->Add(std::move(element));
    modelChanged();
    // The movie is told after the list and the callback, so a throwing call leaves the element
    // added.
    target.CallFunction(stringRequest(function, added.SaveToXMLString(tag, BookWriteMode::Publish)));
}

void TFlashAdapter::AddText(int left, int top, int width, int height)
{
    auto text = placed<TMTxt>(elements(), left, top, width, height);
    text->content.clear();
    addElement(std::move(text), QStringLiteral("addTextElem"), QStringLiteral("txt"));
}

void TFlashAdapter::AddLink(int left, int top, int width, int height)
{
    // A link is added as a text element through addTextElem.
    AddText(left, top, width, height);
}

void TFlashAdapter::AddImage(int left, int top, int width, int height)
{
    auto image = placed<TMImg>(elements(), left, top, width, height);
    image->orgwd = width;
    image->orght = height;
    addElement(std::move(image), QStringLiteral("addImgElem"), QStringLiteral("img"));
}

void TFlashAdapter::AddSwf(int left, int top, int width, int height)
{
    // The source stays empty without SetSrc, which would take IsSwf from the (missing) extension.
    auto movie = placed<TMImg>(elements(), left, top, width, height);
    movie->SetIsSwf(true);
    movie->orgwd = width;
    movie->orght = height;
    movie->onlywhenactive = true;
    // Swf uses the same image call and tag as images and YouTube clips.
    addElement(std::move(movie), QStringLiteral("addImgElem"), QStringLiteral("img"));
}

void TFlashAdapter::AddYouTube(int left, int top, int width, int height)
{
    auto clip = placed<TMImg>(elements(), left, top, width, height);
    clip->yt = true;
    addElement(std::move(clip), QStringLiteral("addImgElem"), QStringLiteral("img"));
}

void TFlashAdapter::AddSound(int left, int top, int width, int height)
{
    addElement(placed<TMSnd>(elements(), left, top, width, height), QStringLiteral("addSndElem"),
               QStringLiteral("snd"));
}

void TFlashAdapter::AddVideo(int left, int top, int width, int height)
{
    auto video = placed<TMVid>(elements(), left, top, width, height);
    video->orgwd = width;
    video->orght = height;
    addElement(std::move(video), QStringLiteral("addVidElem"), QStringLiteral("vid"));
}

void TFlashAdapter::AddHotSpot(int left, int top, int width, int height)
{
    auto area = placed<TMArea>(elements(), left, top, width, height);
    area->orgWidth = width;
    area->orgHeight = height;
    addElement(std::move(area), QStringLiteral("addAreaElem"), QStringLiteral("area"));
}

void TFlashAdapter::SendMouseDown(int x, int y)
{
    TFlashParamMerger merger(QStringLiteral("onMouseDown"));
    // x and y go as numbers in decimal text.
    merger.AddNumber(QString::number(x));
    merger.AddNumber(QString::number(y));
    flash().CallFunction(merger.GetRequest());
}

void TFlashAdapter::LoadPage(const QString &pageXml, const QString &folder, int pageWidth, int pageHeight)
{
    TFlashParamMerger merger(QStringLiteral("loadPDFPage"));
    // The movie reads the arguments in this order: page XML, folder, width, height.
    merger.AddString(pageXml);
    merger.AddString(folder);
    merger.AddNumber(QString::number(pageWidth));
    merger.AddNumber(QString::number(pageHeight));
    flash().CallFunction(merger.GetRequest());
}

void TFlashAdapter::MoveElement(int from, int to)
{
    TBasicVisualPageElements &list = elements();
    TFlashCallTarget &target = flash();
    // The page's picture keeps place 0: only the user's elements change their layer.
    const int count = list.Count();
    // With 5 elements, from and to must both lie in 1..4; place 0 (the page's picture) and 5 are
    // refused before anything moves.
    if (from < 1 || from >= count || to < 1 || to >= count)
        throw TovexError(QStringLiteral("Element %1 cannot move to place %2 of %3.").arg(from).arg(to).arg(count));
    // The current element is held by pointer because the move can shift positions; its new place
    // is looked up afterwards.
    const TBasicVisualPageElement *current = Index >= 0 && Index < count ? list.GetItem(Index) : nullptr;
    list.Move(from, to);
    if (current)
        Index = list.IndexOf(current);
    // Reported before the request, so the callback runs even if the movie call throws.
    modelChanged();

    TFlashParamMerger merger(QStringLiteral("moveElem"));
    merger.AddNumber(QString::number(from));
    merger.AddNumber(QString::number(to));
    target.CallFunction(merger.GetRequest());
}

void TFlashAdapter::SendSelectElem()
{
    TFlashParamMerger merger(QStringLiteral("selectElem"));
    // Index is sent as it is, including 0.
    merger.AddNumber(QString::number(Index));
    flash().CallFunction(merger.GetRequest());
}

void TFlashAdapter::SendElemChanged()
{
    const TBasicVisualPageElements &list = elements();
    if (Index < 1 || Index >= list.Count())
        return;
    const TBasicVisualPageElement &element = *list.GetItem(Index);
    // Called before the request is built, so it runs even if the call then fails.
    modelChanged();
    TFlashParamMerger merger(QStringLiteral("elemChanged"));
    merger.AddNumber(QString::number(Index));
    merger.AddString(element.SaveToXMLString(tagOf(element), BookWriteMode::Publish));
    flash().CallFunction(merger.GetRequest());
}

void TFlashAdapter::RemoveElement()
{
    TBasicVisualPageElements &list = elements();
    // Only a user's element inside the list is deleted; index 0 and out-of-range values leave the
    // list alone.
    if (Index >= 1 && Index < list.Count()) {
        list.Delete(Index);
        modelChanged();
    }
    try {
        TFlashParamMerger merger(QStringLiteral("removeElem"));
        // Index still holds the deleted position here; it is cleared only after the request.
        merger.AddNumber(QString::number(Index));
        flash().CallFunction(merger.GetRequest());
    } catch (const std::exception &) {
        // A movie that is not loaded or cannot remove the element changes nothing the model holds.
    }
    // Reached even when the call failed, because the exception was caught above.
    Index = 0;
}

void TFlashAdapter::Dispose(TFlashCallTarget *control, const QString &movie)
{
    // No call is made without a control, with an empty path, or when the file is missing.
    if (!control || movie.isEmpty() || !QFileInfo::exists(movie))
        return;
    try {
        // A request with no arguments.
        control->CallFunction(TFlashParamMerger(QStringLiteral("dispose")).GetRequest());
    } catch (const std::exception &) {
        // A movie without the callback has nothing to empty.
    }
}
