// The elements placed on a page (pictures, movies, sounds, videos, texts, clickable areas) and a
// page's element list, which creates the right class for each XML element it reads.
#pragma once

#include "model/book_object.h"

// Base of every page element; has no properties of its own.
class TMBasicPageElement : public TMBasicObject
{
public:
    explicit TMBasicPageElement(PersistentNode *owner) : TMBasicObject(owner) {}
    TOVEX_PERSISTENT(TMBasicPageElement)
};

// An element with position, size, rotation, scale, mouse switch and stacking priority.
class TBasicVisualPageElement : public TMBasicPageElement
{
public:
    explicit TBasicVisualPageElement(PersistentNode *owner) : TMBasicPageElement(owner) {}
    TOVEX_PERSISTENT(TBasicVisualPageElement)

    qint32 left = 0;
    qint32 top = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 orgwd = 0; // natural size of the content
    qint32 orght = 0;
    qint32 rotation = 0;
    double scaleX = 1;
    double scaleY = 1;
    bool mouseenabled = true;
    qint32 priority = 10;
};

// An element that shows a file.
class TBasicVisualPageFileElement : public TBasicVisualPageElement
{
public:
    explicit TBasicVisualPageFileElement(PersistentNode *owner) : TBasicVisualPageElement(owner) {}
    TOVEX_PERSISTENT(TBasicVisualPageFileElement)

    QString src() const { return m_src; }
    // Stores the path ("/" or "\" separators) and names the node "gif" for a .gif file, else "img".
    virtual void SetSrc(const QString &value);

    QString thumb;

private:
    QString m_src;
};

// An image, a SWF movie or a video-service clip.
class TMImg : public TBasicVisualPageFileElement
{
public:
    explicit TMImg(PersistentNode *owner) : TBasicVisualPageFileElement(owner) {}
    TOVEX_PERSISTENT(TMImg)

    // Also sets IsSwf from the file's extension, so that a copy or a reloaded element keeps it.
    void SetSrc(const QString &value) override;

    // Not persistent: the file is a SWF movie (chooses the movie panel of the properties window).
    bool IsSwf() const { return m_isSwf; }
    void SetIsSwf(bool value) { m_isSwf = value; }

    bool keepar = false;
    bool yt = false; // a video-service clip
    bool aa = false;
    bool rasterize = false;
    bool onlywhenactive = false;
    bool sameappdomain = false;
    bool samesecdomain = false;
    QString url;
    QString target = QStringLiteral("_blank");
    QString linktype = QStringLiteral("none"); // "none", "url", "page" or "email"
    qint32 page = 1;
    QString email;

private:
    bool m_isSwf = false;
};

// An animated GIF.
class TMGif : public TBasicVisualPageFileElement
{
public:
    explicit TMGif(PersistentNode *owner) : TBasicVisualPageFileElement(owner) {}
    TOVEX_PERSISTENT(TMGif)

    bool cache = true;
};

// A sound.
class TMSnd : public TBasicVisualPageFileElement
{
public:
    explicit TMSnd(PersistentNode *owner);
    TOVEX_PERSISTENT(TMSnd)

    QString gui = QStringLiteral("res/other/videoplayer.swf");
    qint32 delay = 0;
    qint32 fade = 2000;
    bool loop = true;
    bool onlywhenactive = true;
    bool restart = false;
};

// A video.
class TMVid : public TBasicVisualPageFileElement
{
public:
    explicit TMVid(PersistentNode *owner);
    TOVEX_PERSISTENT(TMVid)

    bool autoplay = true;
    qint32 delay = 0;
    qint32 fade = 2000;
    QString gui = QStringLiteral("res/other/videoplayer.swf");
    qint64 guicolor = 0xCC333333;
    bool loop = true;
    bool nopause = false;
    bool onlywhenactive = false;
    QString preview;
    bool restart = false;
    quint32 pos_pre_ = 0;
    quint32 size_pre_ = 0;
};

// A text.
class TMTxt : public TBasicVisualPageElement
{
public:
    explicit TMTxt(PersistentNode *owner);
    TOVEX_PERSISTENT(TMTxt)

    // The text class declares rotation again (it keeps the element's place in the table). It
    // shares the element's one value, so the rotation the page editor reports is the one written.
    qint32 Rotation() const { return rotation; }
    void SetRotation(qint32 value) { rotation = value; }

    QString align = QStringLiteral("left");
    quint32 color = 0;
    QString content;
    bool rasterize = true;
    bool selectable = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    qint32 size = 12;
    QString font = QStringLiteral("Tahoma");
    QString url;
    QString target = QStringLiteral("_blank");
    QString linktype = QStringLiteral("none");
    qint32 page = 1;
    QString email;
};

// A clickable area.
class TMArea : public TBasicVisualPageElement
{
public:
    explicit TMArea(PersistentNode *owner);
    TOVEX_PERSISTENT(TMArea)

    QString url;
    QString target = QStringLiteral("_blank");
    QString linktype;
    qint32 page = 1;
    QString email;
    quint32 bgcolor = 0xFFFFFF;
    double alpha = 0.2;
    double orgWidth = 0;
    double orgHeight = 0;
};

// A page's elements. Add takes an element the caller constructed; reading creates each element's
// class from its XML element name.
class TBasicVisualPageElements : public TMObjectList<TBasicVisualPageElement>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TBasicVisualPageElements)

    void LoadFromXML(pugi::xml_node element) override;
};
