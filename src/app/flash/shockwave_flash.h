// The movie host control: plays a movie (a .swf file) by running the page of ours that belongs to it in
// a web view, and adds the host's mouse, click and key events on top.
#pragma once

#include "app/flash/flash_call_target.h"
#include "app/flash/mouse_routing.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;
class QWebChannel;
class QWebEngineView;
class TMovieBridge;
class TMovieWebPage;

// Starts with no movie, the movie's own context menu off and clicks reaching the movie.
// User-interface thread only.
class TShockwaveFlashEx : public QWidget, public TFlashCallTarget
{
    Q_OBJECT
public:
    explicit TShockwaveFlashEx(QWidget *parent = nullptr);
    ~TShockwaveFlashEx() override;

    // The movie as last set. Setting an absolute path of an existing movie loads it; the bare name
    // "none.swf" (any letter case) unloads; any other value unloads too, and is logged. Setting the
    // same path again reloads it.
    QString Movie() const { return m_movie; }
    void SetMovie(const QString &movie);
    // Whether a movie is playing (its page may not be ready yet).
    bool MovieLoaded() const;
    // Whether the playing movie's page has said it is ready for calls.
    bool MovieReady() const;

    // The movie's own context menu (the web view's) on a right press.
    bool Menu() const { return m_menu; }
    void SetMenu(bool on);
    bool LockMouseClick() const { return m_lockMouseClick; }
    void SetLockMouseClick(bool on) { m_lockMouseClick = on; }
    // The host's popup menu for a right click (not owned); none at first.
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu);
    // The colour behind the movie.
    void SetBackgroundColor(const QColor &color);

    // Sends a request to the movie; waits in order until its page is ready. Throws TovexError
    // when no movie is loaded.
    void CallFunction(const QString &request) override;
    // Shows the control and gives the movie the keyboard.
    void Activate();

    QWebEngineView *view() const { return m_view; }
    TMovieWebPage *page() const { return m_page; }

signals:
    // A movie's request, exactly as the movie sent it (one well-formed XML element).
    void FlashCall(const QString &request);
    // A movie's request that was not well-formed, or whose handler failed; also written to the log.
    void FlashCallError(const QString &message);

    // Connect the events directly (the default on this thread): the routing waits for them.
    void OnMouseDown(TShockwaveFlashEx *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(TShockwaveFlashEx *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(TShockwaveFlashEx *sender, Qt::KeyboardModifiers shift, int x, int y);
    void OnClick(TShockwaveFlashEx *sender);
    void OnMouseEnter(TShockwaveFlashEx *sender);
    void OnMouseLeave(TShockwaveFlashEx *sender);
    // The handler may change key; the movie then gets that key instead (none for 0).
    void OnKeyDown(TShockwaveFlashEx *sender, int &key, Qt::KeyboardModifiers shift);
    // The keyboard focus entered the movie.
    void OnEnter(TShockwaveFlashEx *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void unload();
    void watchInput(QObject *child);
    bool routeMouse(QWidget *target, HostMouseMessage message, QPointF position, Qt::KeyboardModifiers shift);
    bool routeKey(QObject *target, QEvent *event);

    QWebEngineView *m_view = nullptr; // child
    TMovieWebPage *m_page = nullptr;  // the view's page, child of the view
    QWebChannel *m_channel = nullptr; // child, the page's channel for the control's whole life
    QPointer<TMovieBridge> m_bridge;  // child while a movie is loaded, published on m_channel
    QString m_movie;
    QString m_site; // origin of the control's site, for its lifetime
    QPointer<QMenu> m_popupMenu;
    bool m_menu = false;
    bool m_lockMouseClick = false;
    bool m_pressed = false;
    bool m_sendingKey = false;
};
