// Which events the movie host control raises for a mouse message, and whether the movie sees it.
#pragma once

#include <QEvent>
#include <QList>

#include <optional>

// The mouse messages the control tells apart (the movie knows the same set).
enum class HostMouseMessage {
    Move,
    LeftDown,
    LeftUp,
    LeftDoubleClick,
    RightDown,
    RightUp,
    RightDoubleClick,
    MiddleDown,
    MiddleUp,
    MiddleDoubleClick,
    Wheel,
};

// The control's own mouse events, in the order they are raised.
enum class HostMouseEvent {
    MouseMove,
    MouseDown,
    MouseUp,
    Click,
};

// The outcome of one mouse message.
struct MouseRoute
{
    QList<HostMouseEvent> events;
    bool popupMenu = false; // pop the control's popup menu up at the pointer
    bool toMovie = true;    // false: the message is answered and dropped
    bool pressed = false;   // the pressed flag after the message
    bool operator==(const MouseRoute &) const = default;
};

// The settings the routing reads at the moment of the message.
struct MouseRouteSettings
{
    bool menu = false;           // the movie's own context menu is on
    bool lockMouseClick = false; // left clicks and the right release are kept from the movie
    bool hasPopupMenu = false;   // the control has a popup menu of the host
};

// One flag stands for a press of either button that no release has consumed yet: a left release after a
// right press still makes a click. A right release always consumes it, with or without a popup menu,
// so that a later left release alone never makes a click.
MouseRoute RouteMouseMessage(HostMouseMessage message, bool pressed, const MouseRouteSettings &settings);

// The message a Qt mouse event of the given type and button stands for; none for buttons the movie
// does not know (back, forward).
std::optional<HostMouseMessage> MouseMessageFor(QEvent::Type type, Qt::MouseButton button);
