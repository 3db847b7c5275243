/*
 * Turns one host mouse message into the control's events, whether the movie receives it, whether
 * the host popup shows, and the next pressed flag. MouseMessageFor first maps a Qt event to such a
 * message. The caller keeps the pressed flag between calls and passes route.pressed back in the
 * next time.
 */
#include "app/flash/mouse_routing.h"

MouseRoute RouteMouseMessage(HostMouseMessage message, bool pressed, const MouseRouteSettings &settings)
{
    MouseRoute route;
    // Messages that leave the flag alone (move, double clicks, middle button, wheel) pass it
    // through unchanged.
    route.pressed = pressed;
    switch (message) {
    case HostMouseMessage::Move:
        route.events = {HostMouseEvent::MouseMove};
        break;
    case HostMouseMessage::LeftDown:
        route.events = {HostMouseEvent::MouseDown};
        route.pressed = true;
        route.toMovie = !settings.lockMouseClick;
        break;
    case HostMouseMessage::LeftUp:
        route.events = {HostMouseEvent::MouseUp};
        // LeftDown then LeftUp gives MouseUp then Click. A LeftUp after a RightUp has cleared the
        // flag gives MouseUp alone.
        if (pressed)
            route.events.append(HostMouseEvent::Click);
        route.pressed = false;
        route.toMovie = !settings.lockMouseClick;
        break;
    case HostMouseMessage::LeftDoubleClick:
        route.toMovie = !settings.lockMouseClick;
        break;
    case HostMouseMessage::RightDown:
        route.pressed = true;
        // The right press reaches the movie only when the movie's own menu is on, whatever
        // lockMouseClick says.
        route.toMovie = settings.menu;
        break;
    case HostMouseMessage::RightUp:
        // RightDown then RightUp with a host popup shows it. A LeftUp in between clears the flag
        // and suppresses the popup.
        route.popupMenu = settings.hasPopupMenu && pressed;
        route.pressed = false;
        route.toMovie = !settings.lockMouseClick;
        break;
    // These raise no event and keep the default toMovie of true.
    case HostMouseMessage::RightDoubleClick:
    case HostMouseMessage::MiddleDown:
    case HostMouseMessage::MiddleUp:
    case HostMouseMessage::MiddleDoubleClick:
    case HostMouseMessage::Wheel:
        break;
    }
    return route;
}

std::optional<HostMouseMessage> MouseMessageFor(QEvent::Type type, Qt::MouseButton button)
{
    using M = HostMouseMessage;
    struct ButtonMessages
    {
        Qt::MouseButton button;
        M down, up, doubleClick;
    };
    static constexpr ButtonMessages buttons[] = {
        {Qt::LeftButton, M::LeftDown, M::LeftUp, M::LeftDoubleClick},
        {Qt::RightButton, M::RightDown, M::RightUp, M::RightDoubleClick},
        {Qt::MiddleButton, M::MiddleDown, M::MiddleUp, M::MiddleDoubleClick},
    };
    if (type == QEvent::MouseMove)
        return M::Move;
    if (type == QEvent::Wheel)
        return M::Wheel;
    // Only press, release and double click map per button. Any other event type, or a button not
    // in the table, gives none.
    for (const ButtonMessages &messages : buttons) {
        if (messages.button != button)
            continue;
        switch (type) {
        case QEvent::MouseButtonPress:
            return messages.down;
        case QEvent::MouseButtonRelease:
            return messages.up;
        case QEvent::MouseButtonDblClick:
            return messages.doubleClick;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}
