// The design session: the page the page designer edits, its current element, and the one bridge
// between the book model and the page-editor movie. Every element operation changes the page's
// element list first, then tells the movie with one request and the windows with a signal.
#pragma once

#include "model/element_kinds.h"

#include <QObject>
#include <QString>

#include <memory>

class TBasicVisualPageElement;
class TBasicVisualPageElements;
class TFlashCallTarget;
class TMBook;
struct TElementChange;

// Indices are positions in the page's element list, shared with the movie, the properties panel and
// the layer list: element 0 is the page's own picture and is never edited; Index 0 means none.
// Owned by the main window; the tool windows hold a non-owning pointer. User-interface thread only.
class TDesignSession : public QObject
{
    Q_OBJECT
public:
    explicit TDesignSession(QObject *parent = nullptr) : QObject(parent) {}

    // The page editor that shows the page, the page's element list and the current element. None is
    // owned; each starts empty (Index 0).
    TFlashCallTarget *Flash() const { return m_flash; }
    TBasicVisualPageElements *Elements() const { return m_elements; }
    int Index() const { return m_index; }
    // The element at Index, null without one (Index 0 or outside the list).
    TBasicVisualPageElement *CurrentElement() const;

    // Each stores its value and tells no window.
    void SetFlash(TFlashCallTarget *flash) { m_flash = flash; }
    void SetIndex(int index) { m_index = index; }
    void SetElements(TBasicVisualPageElements *elements) { m_elements = elements; }

    // Edits the page of elements, shown by flash, with no element current; the windows show the
    // page's elements and none chosen (ElementsChanged, then ElementChosen(0)). book, when given,
    // holds the page and bounds what may be added to it.
    void OpenPage(TBasicVisualPageElements *elements, TFlashCallTarget *flash, const TMBook *book = nullptr);
    // Forgets the page, its editor and its current element (the page is gone or no longer shown).
    void ClosePage();
    // Makes element index current (0: none) and tells the windows (ElementChosen).
    void ChooseElement(int index);
    // Stores the place, size, scale and turn the movie reports for element change.index and makes
    // it current (ModelChanged, ElementPlaced). An index outside the user's elements changes nothing.
    void PlaceElement(const TElementChange &change);

    // The add operations append a new element of their kind with the given place and size, make it
    // current and send it to the movie. A failing call throws TovexError; the new element stays.
    // When the page's book already holds MaxBookPageParts elements, links and link addresses, they
    // add nothing and throw TovexError saying so.
    void AddText(int left, int top, int width, int height);
    void AddLink(int left, int top, int width, int height);
    void AddImage(int left, int top, int width, int height);
    void AddSwf(int left, int top, int width, int height);
    void AddYouTube(int left, int top, int width, int height);
    void AddSound(int left, int top, int width, int height);
    void AddVideo(int left, int top, int width, int height);
    void AddHotSpot(int left, int top, int width, int height);

    // Starts drawing a new element in the movie at (x, y), pixels of the control.
    void SendMouseDown(int x, int y);
    // Shows a page: its XML in publish form, the program folder, the book's page size.
    void LoadPage(const QString &pageXml, const QString &folder, int pageWidth, int pageHeight);
    // Moves the element at from to to (its layer); the current element stays current at its new place.
    void MoveElement(int from, int to);
    // Selects the current element in the movie.
    void SendSelectElem();
    // Sends the current element again after its properties changed. Without a current element
    // (Index 0 or outside the list, as after a delete) nothing is sent.
    void SendElemChanged();
    // Deletes the current element (when Index is inside the list) and tells the movie; afterwards
    // no element is current. A failing call is not reported.
    void RemoveElement();
    // Empties the movie of control, when movie (the control's Movie) names an existing file. A
    // failing call is not reported.
    void Dispose(TFlashCallTarget *control, const QString &movie);

signals:
    // After each change the session makes to an element (added, moved, placed, sent again after an
    // edit, deleted), so that the owner of the book can mark it changed.
    void ModelChanged();
    // Elements were added, deleted or reordered, or another page's list is edited.
    void ElementsChanged();
    // The page editor or a tool window chose element index (0: none); Index is index.
    void ElementChosen(int index);
    // The movie moved, sized or turned element index, which is now current.
    void ElementPlaced(int index);

private:
    // Appends element, makes it current and sends its XML to the movie with the call that adds kind.
    void addElement(std::unique_ptr<TBasicVisualPageElement> element, TElementKind kind);
    TBasicVisualPageElements &elements() const;
    TFlashCallTarget &flash() const;

    TFlashCallTarget *m_flash = nullptr;
    TBasicVisualPageElements *m_elements = nullptr;
    const TMBook *m_book = nullptr;
    int m_index = 0;
};
