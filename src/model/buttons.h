// The viewer's tool-bar buttons and key codes, owned by the book (not by the project settings).
#pragma once

#include "model/settings_object.h"

// Which buttons the viewer shows and which keys it answers to. The book stores the key codes and
// zoombar as its own attributes and the whole object as its "buttons" element in book.xml.
class TFBButtons : public TFBBasicProject
{
public:
    explicit TFBButtons(PersistentNode *owner = nullptr);
    TOVEX_PERSISTENT(TFBButtons)

    QString name = QStringLiteral("Default");
    qint32 margin_lt_x = 5;
    qint32 margin_lt_y = 8;
    qint32 margin_lb_x = 5;
    qint32 margin_lb_y = 8;
    qint32 margin_rt_x = 5;
    qint32 margin_rb_x = 5;
    bool firstpage = true;
    bool previous = true;
    bool play = true;
    bool thumbnail = true;
    bool fullscreen = true;
    bool music = true;
    bool print = true;
    bool toc = true;
    bool zoomin = true;
    bool zoombar = true;
    bool share = true;
    bool download = false;
    bool bookmarks = true;
    bool email = true;
    bool search = false;
    bool searchbox = true;
    bool usekey = true;
    // Windows virtual-key codes, which the book viewer also uses.
    qint32 keyfullscreen = 122; // F11
    qint32 keyprevpage = 37;    // left arrow
    qint32 keynextpage = 39;    // right arrow
    qint32 keyfirstpage = 36;   // Home
    qint32 keylastpage = 35;    // End
    qint32 keyzoomin = 38;      // up arrow
    qint32 keyzoomout = 40;     // down arrow
    quint32 pos_ = 0;
    quint32 size_ = 0;
};
