/*
 * Builds the viewer buttons' property table: the inherited TFBBasicProject rows followed by each
 * button flag, margin and key code under its member's name.
 */
#include "model/buttons.h"

TFBButtons::TFBButtons(PersistentNode *owner) : TFBBasicProject(owner) {}

const PropTable &TFBButtons::staticProps()
{
    // The lambda runs once, on the first call. Copying the base table first keeps the inherited
    // rows ahead of these. The order of the field calls is the order in which the table lists
    // them, and the given strings, including pos_ and size_ with their underscores, are the names
    // the table knows them by.
    static const PropTable table = [] {
        using C = TFBButtons;
        PropTable t(TFBBasicProject::staticProps());
        t.field("name", &C::name)
            .field("margin_lt_x", &C::margin_lt_x)
            .field("margin_lt_y", &C::margin_lt_y)
            .field("margin_lb_x", &C::margin_lb_x)
            .field("margin_lb_y", &C::margin_lb_y)
            .field("margin_rt_x", &C::margin_rt_x)
            .field("margin_rb_x", &C::margin_rb_x)
            .field("firstpage", &C::firstpage)
            .field("previous", &C::previous)
            .field("play", &C::play)
            .field("thumbnail", &C::thumbnail)
            .field("fullscreen", &C::fullscreen)
            .field("music", &C::music)
            .field("print", &C::print)
            .field("toc", &C::toc)
            .field("zoomin", &C::zoomin)
            .field("zoombar", &C::zoombar)
            .field("share", &C::share)
            .field("download", &C::download)
            .field("bookmarks", &C::bookmarks)
            .field("email", &C::email)
            .field("search", &C::search)
            .field("searchbox", &C::searchbox)
            .field("usekey", &C::usekey)
            .field("keyfullscreen", &C::keyfullscreen)
            .field("keyprevpage", &C::keyprevpage)
            .field("keynextpage", &C::keynextpage)
            .field("keyfirstpage", &C::keyfirstpage)
            .field("keylastpage", &C::keylastpage)
            .field("keyzoomin", &C::keyzoomin)
            .field("keyzoomout", &C::keyzoomout)
            .field("pos_", &C::pos_)
            .field("size_", &C::size_);
        return t;
    }();
    return table;
}
