// The navigation-bar template of the book viewer, written as toolbardata.xml.
#pragma once

#include "model/settings_object.h"

#include <array>

// A part of the navigation bar that can be shown or hidden.
class TTemplate : public TFBBasicProject
{
public:
    TOVEX_PERSISTENT(TTemplate)
    explicit TTemplate(PersistentNode *owner) : TFBBasicProject(owner) {}
    void SetVisible(bool value) { visible = value; }

    bool visible = true;
};

class TLogo : public TTemplate
{
public:
    TOVEX_PERSISTENT(TLogo)
    explicit TLogo(PersistentNode *owner);

    QString filename;
    qint32 position = 0;
    qint32 width = 50;
    qint32 height = 50;
    QString url;
};

class TTitle : public TTemplate
{
public:
    TOVEX_PERSISTENT(TTitle)
    explicit TTitle(PersistentNode *owner);

    QString text;
    QString url;
    qint32 color = 0xFFFFFF;
    qint32 size = 12;
    QString font = QStringLiteral("Tahoma");
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class TPageNum : public TTemplate
{
public:
    TOVEX_PERSISTENT(TPageNum)
    explicit TPageNum(PersistentNode *owner) : TTemplate(owner) {}

    qint32 color = 0xFFFFFF;
    qint32 size = 12;
    QString font = QStringLiteral("Tahoma");
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class TXmlBtn : public TTemplate
{
public:
    TOVEX_PERSISTENT(TXmlBtn)
    explicit TXmlBtn(PersistentNode *owner) : TTemplate(owner) {}

    QString filename;
    QString name;
    qint32 width = 40;
    qint32 height = 40;
};

class TXmlBtns : public TFBObjectList<TXmlBtn>
{
public:
    using TFBObjectList::TFBObjectList;
    TOVEX_PERSISTENT_LIST(TXmlBtns)
};

// The nineteen navigation buttons in list order; callers address buttons by these indexes.
inline constexpr std::array<const char *, 19> NavButtonNames = {
    "bookmarks", "toc",    "thumbnail", "print",  "download",   "music",          "mute",
    "share",     "zoomin", "zoomout",   "search", "fullscreen", "exitfullscreen", "firstpage",
    "previous",  "play",   "stop",      "next",   "lastpage"};
enum NavButton { NavDownload = 4, NavMute = 6, NavExitFullscreen = 12, NavPlay = 15, NavStop = 16 };

// The whole navigation-bar template.
class TXMLData : public TFBBasicProject
{
public:
    TOVEX_PERSISTENT(TXMLData)
    explicit TXMLData(PersistentNode *owner = nullptr);

    // Writes toolbardata.xml (root "template"); throws TovexError when it cannot be written.
    void SaveToFile(const QString &fileName) const;
    // Shows the stop button and hides play when value is true; the reverse when false.
    void SetAutoplay(bool value);

    TLogo logo{this};
    TTitle title{this};
    TPageNum pagenum{this};
    TTemplate language{this};
    TTemplate searchbox{this};
    TXmlBtns buttons{this};
    TTemplate zoombar{this};
};

// The process-wide template, absent until created. Used by one thread at a time.
TXMLData *NavTemplate();
// Creates the template with its defaults unless it exists; true when it exists afterwards.
bool CreateNavTemplate();
// Creates the template when missing and writes it to fileName; true when the file exists afterwards.
// Throws TovexError when the file cannot be written.
bool SaveNavTemplate(const QString &fileName);
// Frees the template; true when it is gone.
bool FreeNavTemplate();
