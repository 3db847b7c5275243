// The one bridge between the book model and the page-editor movie: every element operation of the
// host changes the page's element list first, then tells the movie with one request.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class TBasicVisualPageElement;
class TBasicVisualPageElements;
class TFlashCallTarget;

// Indices are positions in the page's element list, shared with the movie, the properties panel and
// the layer list: element 0 is the page's own picture and is never edited; Index 0 means none.
// User-interface thread only.
class TFlashAdapter
{
public:
    TFlashAdapter() = default;
    TFlashAdapter(const TFlashAdapter &) = delete;
    TFlashAdapter &operator=(const TFlashAdapter &) = delete;

    // Each stores its value and nothing else. Neither the control nor the list is owned.
    void SetFlash(TFlashCallTarget *flash) { Flash = flash; }
    void SetIndex(int index) { Index = index; }
    void SetElements(TBasicVisualPageElements *elements) { Elements = elements; }

    // The add operations append a new element of their kind with the given place and size, make it
    // current and send it to the movie. A failing call throws TovexError; the new element stays.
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

    TFlashCallTarget *Flash = nullptr;
    int Index = 0;
    TBasicVisualPageElements *Elements = nullptr;
    // Runs after each change this bridge makes to an element list (an element added, moved, sent
    // again after an edit, deleted), so that the owner of the book can mark it changed.
    std::function<void()> OnModelChanged;

private:
    // Appends element, makes it current and sends its XML under tag to function.
    void addElement(std::unique_ptr<TBasicVisualPageElement> element, const QString &function, const QString &tag);
    TBasicVisualPageElements &elements() const;
    TFlashCallTarget &flash() const;
    void modelChanged() const;
};

// The program's one bridge, created by the main window when it first shows and freed when it closes.
extern std::unique_ptr<TFlashAdapter> FlashAdapter;
