/*
 * Plays a movie by loading its page in a web view and bridging the page to the host. SetMovie
 * injects a transport script that runs before the page's own scripts, points the control's scheme
 * site at the page and movie folders, publishes a new bridge on the control's single web channel
 * and loads the page; unload undoes each of these steps. An event filter on the view's child
 * widgets notes user input for the page, turns mouse messages into the host's events through
 * RouteMouseMessage and decides whether the movie still gets them. Key presses go through
 * OnKeyDown first, and a changed key is sent again in place of the original.
 */
#include "app/flash/shockwave_flash.h"

#include "app/flash/movie_bridge.h"
#include "app/flash/movie_scheme.h"
#include "app/flash/movie_web_page.h"
#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWheelEvent>

namespace {

// Base of each load's bridge name; SetMovie appends a load count to it.
const QString kBridgeName = QStringLiteral("flashHostBridge");
// Name the transport script is inserted under, and by which unload finds and removes it.
const QString kScriptName = QStringLiteral("flashHost");

// The file's text, or empty (and a log line) when it cannot be read.
QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AppLog().WriteError(
            QStringLiteral("The movie host script %1 could not be read").arg(QDir::toNativeSeparators(path)));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The transport, with Qt's web channel client, inside one function that receives the movie's settings
// and the name of its bridge; empty when a part of it is missing.
QString transportScript(const QString &movieFolder, const QString &bridgeName)
{
    // The two files are read once and cached only when both were read; after a failure the body
    // stays empty, so the next call tries again.
    static QString body;
    if (body.isEmpty()) {
        const QString channel = readScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        const QString transport = readScript(AppDir() + QStringLiteral("res/host/transport.js"));
        if (channel.isEmpty() || transport.isEmpty())
            return {};
        body = channel + QLatin1Char('\n') + transport;
    }
    const QJsonObject config{{QStringLiteral("movieFolder"), movieFolder}, {QStringLiteral("bridge"), bridgeName}};
    // The settings go in as one compact JSON object, e.g.
    // {"movieFolder":"C:/m/","bridge":"flashHostBridge3"}, passed as the wrapper function's config
    // argument.
    return QStringLiteral("(function (config) {\n%1\n})(%2);\n")
        .arg(body, QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
}

// Only the first call checks the sandbox, because logged is set even when nothing was written.
void logSandboxOnce()
{
    static bool logged = false;
    if (!logged && MovieHostSandboxDisabled())
        AppLog().Write(QStringLiteral("Running as the superuser: the web view's sandbox is switched off"));
    logged = true;
}

} // namespace

TShockwaveFlashEx::TShockwaveFlashEx(QWidget *parent) : QWidget(parent)
{
    logSandboxOnce();
    // Each control gets its own site from the scheme handler; the destructor removes it.
    m_site = TMovieSchemeHandler::instance().AddSite();
    setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_page = new TMovieWebPage(m_view);
    m_view->setPage(m_page);
    layout->addWidget(m_view);
    // The filter on the view catches ChildAdded, so widgets the view creates later are watched
    // too; the loop covers the children it already has.
    m_view->installEventFilter(this);
    for (QObject *child : m_view->children())
        watchInput(child);
    // One channel for the page's whole life: taking it off the page would destroy the engine's end of
    // the transport, which the engine may still be using while the page changes. Each movie's bridge
    // is published on it instead, and taken off again when the movie goes.
    m_channel = new QWebChannel(this);
    m_view->page()->setWebChannel(m_channel);
    // Turns the view's context menu off, as the control starts.
    SetMenu(false);
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // Only a failed load while a movie is loaded is logged; after unload, MovieLoaded is false
        // and a failed load of the bare site page stays silent.
        if (!ok && MovieLoaded())
            AppLog().WriteError(
                QStringLiteral("The page of the movie %1 could not be loaded").arg(QDir::toNativeSeparators(m_movie)));
    });
}

TShockwaveFlashEx::~TShockwaveFlashEx()
{
    TMovieSchemeHandler::instance().RemoveSite(m_site);
}

bool TShockwaveFlashEx::MovieLoaded() const
{
    // m_bridge is a QPointer, so this is also false once the bridge has been deleted.
    return !m_bridge.isNull();
}

QMenu *TShockwaveFlashEx::PopupMenu() const
{
    return m_popupMenu;
}

void TShockwaveFlashEx::SetPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}

bool TShockwaveFlashEx::MovieReady() const
{
    return m_bridge && m_bridge->IsReady();
}

void TShockwaveFlashEx::SetMovie(const QString &movie)
{
    // The value is kept before any check, so Movie() returns it even when loading fails.
    m_movie = movie;
    // Unloading first is what makes setting the same path reload it.
    unload();
    if (movie.compare(QLatin1String("none.swf"), Qt::CaseInsensitive) == 0)
        return;
    const QFileInfo file(movie);
    // A relative path or a path that is not an existing file is refused after the unload, leaving
    // no movie.
    if (!file.isAbsolute() || !file.isFile()) {
        AppLog().WriteError(QStringLiteral("Movie %1 not found").arg(QDir::toNativeSeparators(movie)));
        return;
    }
    const std::optional<TMoviePage> page = MoviePageFor(movie);
    if (!page) {
        AppLog().WriteError(QStringLiteral("No page plays the movie %1").arg(QDir::toNativeSeparators(movie)));
        return;
    }
    const QString movieFolder = file.absolutePath() + QLatin1Char('/');
    // Each load's bridge has a name of its own on the control's one channel, so that a late call of an
    // earlier page never reaches this one's bridge.
    static int loads = 0;
    // The counter is shared by every control, so the third load in the program, by any control,
    // gets "flashHostBridge3".
    const QString bridgeName = kBridgeName + QString::number(++loads);
    const QString transport = transportScript(movieFolder, bridgeName);
    // Without its transport the page is not loaded and MovieLoaded stays false.
    if (transport.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(kScriptName);
    // Running at document creation, in the main world and in the main frame only, the transport is
    // in place before the page's own scripts start.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(transport);
    m_view->page()->scripts().insert(script);

    // The folders are set, and the bridge is registered, before the load, so the page's first
    // requests and its transport's connection find them.
    TMovieSchemeHandler::instance().SetSiteFolders(m_site, page->root, movieFolder);
    m_bridge = new TMovieBridge(this);
    connect(m_bridge, &TMovieBridge::flashCall, this, &TShockwaveFlashEx::FlashCall);
    connect(m_bridge, &TMovieBridge::callFailed, this, [this](const QString &message) {
        AppLog().WriteError(message);
        emit FlashCallError(message);
    });
    m_channel->registerObject(bridgeName, m_bridge);
    m_view->load(QUrl(m_site + QStringLiteral("/page/") + page->entry));
}

void TShockwaveFlashEx::unload()
{
    if (!m_bridge)
        return;
    // Removing the old transport keeps the next page from getting the old bridge name.
    QWebEngineScriptCollection &scripts = m_view->page()->scripts();
    for (const QWebEngineScript &script : scripts.find(kScriptName))
        scripts.remove(script);
    // The bridge may be the sender of the call that unloads it: it goes when that call is over.
    m_channel->deregisterObject(m_bridge);
    // Disconnecting first means signals the bridge sends before its deletion no longer reach
    // FlashCall or FlashCallError.
    m_bridge->disconnect(this);
    m_bridge->deleteLater();
    m_bridge = nullptr;
    // With the folders cleared, the scheme site serves nothing of the old movie, and the view is
    // moved off its page.
    TMovieSchemeHandler::instance().SetSiteFolders(m_site, QString(), QString());
    m_view->setUrl(QUrl(m_site + QLatin1Char('/')));
}

void TShockwaveFlashEx::SetMenu(bool on)
{
    m_menu = on;
    // On gives the view's default context menu, off none at all.
    m_view->setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void TShockwaveFlashEx::SetBackgroundColor(const QColor &color)
{
    m_view->page()->setBackgroundColor(color);
}

void TShockwaveFlashEx::CallFunction(const QString &request)
{
    // Without a bridge there is no page to queue the request for.
    if (!m_bridge)
        throw TovexError(QStringLiteral("No movie is loaded to call: %1").arg(request));
    m_bridge->Send(request);
}

void TShockwaveFlashEx::Activate()
{
    show();
    m_view->setFocus(Qt::OtherFocusReason);
}

void TShockwaveFlashEx::watchInput(QObject *child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool TShockwaveFlashEx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // Events of the view itself only serve to watch new children; they always pass on.
        if (event->type() == QEvent::ChildAdded)
            watchInput(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    auto *target = qobject_cast<QWidget *>(watched);
    // Only widgets inside the view are routed.
    if (!target || !m_view->isAncestorOf(target))
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release, not a press, counts as user input, so an address asked for after a completed
        // click may open.
        if (event->type() == QEvent::MouseButtonRelease)
            m_page->NoteUserInput();
        const auto message = MouseMessageFor(event->type(), mouse->button());
        // Messages RouteMouseMessage knows nothing of reach the movie; returning true keeps the
        // event from it.
        return message && routeMouse(target, *message, mouse->position(), mouse->modifiers());
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        return routeMouse(target, HostMouseMessage::Wheel, wheel->position(), wheel->modifiers());
    }
    case QEvent::KeyPress:
        m_page->NoteUserInput();
        // The key press is noted before OnKeyDown, so the page may open an address even when the
        // key is changed or dropped.
        return routeKey(watched, event);
    case QEvent::FocusIn:
        emit OnEnter(this);
        return false;
    default:
        return false;
    }
}

bool TShockwaveFlashEx::routeMouse(QWidget *target, HostMouseMessage message, QPointF position,
                                   Qt::KeyboardModifiers shift)
{
    // Coordinates are made relative to the control and wrapped to 16 bits, so an x of 40000
    // arrives as -25536.
    const QPoint local = target->mapTo(this, position.toPoint());
    const int x = qint16(local.x());
    const int y = qint16(local.y());
    // The router decides, from the message, the press state and the menu settings, the new press
    // state, which host events to raise, whether to pop the menu up and whether the movie gets the
    // message.
    const MouseRoute route = RouteMouseMessage(message, m_pressed, {Menu(), m_lockMouseClick, m_popupMenu != nullptr});
    m_pressed = route.pressed;
    for (HostMouseEvent raised : route.events) {
        switch (raised) {
        case HostMouseEvent::MouseMove:
            emit OnMouseMove(this, shift, x, y);
            break;
        case HostMouseEvent::MouseDown:
            emit OnMouseDown(this, Qt::LeftButton, shift, x, y);
            break;
        case HostMouseEvent::MouseUp:
            emit OnMouseUp(this, Qt::LeftButton, shift, x, y);
            break;
        case HostMouseEvent::Click:
            emit OnClick(this);
            break;
        }
    }
    // The popup menu opens at the wrapped control coordinates, mapped to the screen.
    if (route.popupMenu && m_popupMenu)
        m_popupMenu->popup(mapToGlobal(QPoint(x, y)));
    return !route.toMovie;
}

bool TShockwaveFlashEx::routeKey(QObject *target, QEvent *event)
{
    // The key resent below comes through this filter again; this lets it pass to the movie
    // untouched.
    if (m_sendingKey)
        return false;
    auto *pressed = static_cast<QKeyEvent *>(event);
    int key = pressed->key();
    emit OnKeyDown(this, key, pressed->modifiers());
    // An unchanged key passes the original event on.
    if (key == pressed->key())
        return false;
    if (key != 0) {
        QString text;
        // Codes below Qt::Key_Escape are characters and get text, lower case without Shift: a
        // handler that sets Qt::Key_A gives "a", or "A" with Shift; other keys get no text.
        if (key < Qt::Key_Escape) {
            text = QString(QChar(key));
            if (!pressed->modifiers().testFlag(Qt::ShiftModifier))
                text = text.toLower();
        }
        QKeyEvent changed(QEvent::KeyPress, key, pressed->modifiers(), text);
        m_sendingKey = true;
        QCoreApplication::sendEvent(target, &changed);
        m_sendingKey = false;
    }
    // The original press is swallowed, whether the key was replaced or, for 0, dropped.
    return true;
}

void TShockwaveFlashEx::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter(this);
}

void TShockwaveFlashEx::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave(this);
}
