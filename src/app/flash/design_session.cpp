/*
 * Keeps the open page's element list and the page-editor movie in step. An edit first changes the
 * list and m_index, then emits ModelChanged or ElementsChanged, then sends one request built with
 * TFlashParamMerger through the flash call target. elements() and flash() throw TovexError until
 * OpenPage has supplied a page and editor, and again after ClosePage, so the edits need a page
 * opened first. Index 0 is the page's picture: PlaceElement, SendElemChanged, RemoveElement and
 * MoveElement all refuse it.
 */
#include "app/flash/design_session.h"

#include "app/flash/flash_call_target.h"
#include "app/flash/flash_params.h"
#include "app/main/design_view.h"
#include "app/tools/element_kind.h"
#include "common/error.h"
#include "model/book.h"
#include "model/page_elements.h"

#include <QFileInfo>

namespace {

// The request for function with one string argument.
QString stringRequest(const QString &function, const QString &text)
{
    // The merger is built with the function's name and holds this single string argument.
    TFlashParamMerger merger(function);
    merger.AddString(text);
    return merger.GetRequest();
}

// The tag under which the movie receives an element changed by the host.
QString tagOf(const TBasicVisualPageElement &element)
{
    // ElementKindNames can give null for a kind; the image tag is used then.
    const TElementKindNames *names = ElementKindNames(ElementKindOf(&element));
    return QLatin1String(names ? names->tag : ElementKindNames(TElementKind::Image)->tag);
}

// Sets only the place and size; each Add method fills its kind's own fields. The element is not in
// the list until addElement appends it.
template <class Element>
std::unique_ptr<Element> placed(TBasicVisualPageElements &owner, int left, int top, int width, int height)
{
    auto element = std::make_unique<Element>(&owner);
    element->left = left;
    element->top = top;
    element->width = width;
    element->height = height;
    return element;
}

} // namespace

TBasicVisualPageElements &TDesignSession::elements() const
{
    // Thrown rather than returning null, so every caller stops before it changes anything.
    if (!m_elements)
        throw TovexError(QStringLiteral("No page is open in the page editor."));
    return *m_elements;
}

TFlashCallTarget &TDesignSession::flash() const
{
    if (!m_flash)
        throw TovexError(QStringLiteral("No page editor shows the page."));
    return *m_flash;
}

TBasicVisualPageElement *TDesignSession::CurrentElement() const
{
    // Null for index 0 (the page's picture) and for an index left past the end, such as one stored
    // by ChooseElement or left over after a delete.
    if (!m_elements || m_index < 1 || m_index >= m_elements->Count())
        return nullptr;
    return m_elements->GetItem(m_index);
}

void TDesignSession::OpenPage(TBasicVisualPageElements *elements, TFlashCallTarget *flash, const TMBook *book)
{
    m_flash = flash;
    m_elements = elements;
    m_book = book;
    // Reset because an index from the previous page would name an unrelated element of this list.
    m_index = 0;
    emit ElementsChanged();
    emit ElementChosen(0);
}

void TDesignSession::ClosePage()
{
    // Nothing is emitted here, unlike OpenPage, so the windows keep what they show until the next
    // OpenPage.
    m_elements = nullptr;
    m_flash = nullptr;
    m_book = nullptr;
    m_index = 0;
}

void TDesignSession::ChooseElement(int index)
{
    // No bounds check: any value is stored and passed on, and CurrentElement is what rejects one
    // outside the list.
    m_index = index;
    emit ElementChosen(index);
}

void TDesignSession::PlaceElement(const TElementChange &change)
{
    if (!m_elements || change.index < 1 || change.index >= m_elements->Count())
        return;
    // Made current before the fields are written, so ElementPlaced listeners already see Index
    // equal to change.index.
    m_index = change.index;
    TBasicVisualPageElement &element = *m_elements->GetItem(change.index);
    element.left = change.left;
    element.top = change.top;
    element.width = change.width;
    element.height = change.height;
    element.scaleX = change.scaleX;
    element.scaleY = change.scaleY;
    element.rotation = change.rotation;
    emit ElementPlaced(change.index);
    emit ModelChanged();
}

void TDesignSession::addElement(std::unique_ptr<TBasicVisualPageElement> element, TElementKind kind)
{
    // Dereferenced without a check, so kind must be one that has names.
    const TElementKindNames &names = *ElementKindNames(kind);
    // Taken before the size check and before the list changes, so without an editor the call
    // throws and nothing is added.
    TFlashCallTarget &target = flash();
    // A book past the limit saves but no longer opens.
    if (m_book) {
        // The book's current counts plus one more part; a non-empty SizeProblem text means that
        // total is over the limit. The throw then destroys the unadded element along with the
        // unique_ptr.
        TMBook::Size after = m_book->CountSize();
        ++after.parts;
        if (const QString problem = TMBook::SizeProblem(after); !problem.isEmpty())
            throw TovexError(QStringLiteral("The element is not added: the book would then hold %1. Delete some "
                                            "elements or links first.")
                                 .arg(problem));
    }
    // The reference is taken before the move; moving the unique_ptr hands the same object to the
    // list, so the reference stays valid.
    const TBasicVisualPageElement &added = *element;
    // Add returns the new element's position, which becomes the current index.
    m_index = m_elements->Add(std::move(element));
    emit ModelChanged();
    emit ElementsChanged();
    // The movie is told last, so a throw here reaches the caller with the element already in the
    // list and both signals already sent.
    target.CallFunction(stringRequest(QLatin1String(names.addCall),
                                      added.SaveToXMLString(QLatin1String(names.tag), BookWriteMode::Publish)));
}

void TDesignSession::AddText(int left, int top, int width, int height)
{
    auto text = placed<TMTxt>(elements(), left, top, width, height);
    text->content.clear();
    addElement(std::move(text), TElementKind::Text);
}

void TDesignSession::AddLink(int left, int top, int width, int height)
{
    // A link is added as a plain text element of the Text kind; no separate link element is made
    // here.
    AddText(left, top, width, height);
}

void TDesignSession::AddImage(int left, int top, int width, int height)
{
    auto image = placed<TMImg>(elements(), left, top, width, height);
    image->orgwd = width;
    image->orght = height;
    addElement(std::move(image), TElementKind::Image);
}

void TDesignSession::AddSwf(int left, int top, int width, int height)
{
    // The source stays empty without SetSrc, which would take IsSwf from the (missing) extension.
    auto movie = placed<TMImg>(elements(), left, top, width, height);
    movie->SetIsSwf(true);
    movie->orgwd = width;
    movie->orght = height;
    movie->onlywhenactive = true;
    addElement(std::move(movie), TElementKind::Swf);
}

void TDesignSession::AddYouTube(int left, int top, int width, int height)
{
    auto clip = placed<TMImg>(elements(), left, top, width, height);
    // Only the yt flag is set; no source and no orgwd or orght, unlike the image and movie cases.
    clip->yt = true;
    addElement(std::move(clip), TElementKind::YouTube);
}

void TDesignSession::AddSound(int left, int top, int width, int height)
{
    // A sound gets nothing beyond its place and size.
    addElement(placed<TMSnd>(elements(), left, top, width, height), TElementKind::Sound);
}

void TDesignSession::AddVideo(int left, int top, int width, int height)
{
    auto video = placed<TMVid>(elements(), left, top, width, height);
    video->orgwd = width;
    video->orght = height;
    addElement(std::move(video), TElementKind::Video);
}

void TDesignSession::AddHotSpot(int left, int top, int width, int height)
{
    auto area = placed<TMArea>(elements(), left, top, width, height);
    area->orgWidth = width;
    area->orgHeight = height;
    addElement(std::move(area), TElementKind::HotSpot);
}

void TDesignSession::SendMouseDown(int x, int y)
{
    TFlashParamMerger merger(QStringLiteral("onMouseDown"));
    // Coordinates go as numbers written in decimal text.
    merger.AddNumber(QString::number(x));
    merger.AddNumber(QString::number(y));
    flash().CallFunction(merger.GetRequest());
}

void TDesignSession::LoadPage(const QString &pageXml, const QString &folder, int pageWidth, int pageHeight)
{
    // The movie reads the arguments in this order: page XML, folder, width, height.
    TFlashParamMerger merger(QStringLiteral("loadPDFPage"));
    merger.AddString(pageXml);
    merger.AddString(folder);
    merger.AddNumber(QString::number(pageWidth));
    merger.AddNumber(QString::number(pageHeight));
    flash().CallFunction(merger.GetRequest());
}

void TDesignSession::MoveElement(int from, int to)
{
    TBasicVisualPageElements &list = elements();
    TFlashCallTarget &target = flash();
    // The page's picture keeps place 0: only the user's elements change their layer.
    const int count = list.Count();
    // With 5 elements, both from and to must lie in 1..4; 0 or 5 throws before anything changes.
    if (from < 1 || from >= count || to < 1 || to >= count)
        throw TovexError(QStringLiteral("Element %1 cannot move to place %2 of %3.").arg(from).arg(to).arg(count));
    // The current element is held by pointer, not position, because the move can shift the
    // positions between from and to; its new position is then looked up.
    const TBasicVisualPageElement *current = m_index >= 0 && m_index < count ? list.GetItem(m_index) : nullptr;
    list.Move(from, to);
    if (current)
        m_index = list.IndexOf(current);
    emit ModelChanged();
    emit ElementsChanged();

    TFlashParamMerger merger(QStringLiteral("moveElem"));
    merger.AddNumber(QString::number(from));
    merger.AddNumber(QString::number(to));
    target.CallFunction(merger.GetRequest());
}

void TDesignSession::SendSelectElem()
{
    TFlashParamMerger merger(QStringLiteral("selectElem"));
    // m_index is sent as it is, 0 included.
    merger.AddNumber(QString::number(m_index));
    flash().CallFunction(merger.GetRequest());
}

void TDesignSession::SendElemChanged()
{
    const TBasicVisualPageElements &list = elements();
    // No current element: nothing changes and no signal is sent.
    if (m_index < 1 || m_index >= list.Count())
        return;
    const TBasicVisualPageElement &element = *list.GetItem(m_index);
    // Emitted before the call, so it fires even if the request then throws.
    emit ModelChanged();
    TFlashParamMerger merger(QStringLiteral("elemChanged"));
    merger.AddNumber(QString::number(m_index));
    merger.AddString(element.SaveToXMLString(tagOf(element), BookWriteMode::Publish));
    flash().CallFunction(merger.GetRequest());
}

void TDesignSession::RemoveElement()
{
    TBasicVisualPageElements &list = elements();
    // Kept because m_index is reset before the request, which still has to name the deleted
    // position.
    const int index = m_index;
    const bool removed = index >= 1 && index < list.Count();
    if (removed)
        list.Delete(index);
    // Reset before the signals so listeners already see no element current.
    m_index = 0;
    if (removed) {
        emit ModelChanged();
        emit ElementsChanged();
    }
    // The request goes out whether or not the list changed, carrying the old index; a missing
    // editor's TovexError is caught here too.
    try {
        TFlashParamMerger merger(QStringLiteral("removeElem"));
        merger.AddNumber(QString::number(index));
        flash().CallFunction(merger.GetRequest());
    } catch (const std::exception &) {
        // A movie that is not loaded or cannot remove the element changes nothing the model holds.
    }
}

void TDesignSession::Dispose(TFlashCallTarget *control, const QString &movie)
{
    // No call is made without a control, with an empty path, or when the file does not exist.
    if (!control || movie.isEmpty() || !QFileInfo::exists(movie))
        return;
    try {
        // A request with no arguments.
        control->CallFunction(TFlashParamMerger(QStringLiteral("dispose")).GetRequest());
    } catch (const std::exception &) {
        // A movie without the callback has nothing to empty.
    }
}
