/*
 * Defines the persistent property tables of the navigation-bar template classes and holds the one
 * process-wide TXMLData. Each staticProps builds its table once, on the first call, by copying its
 * base class's table and adding its own fields. Every part therefore carries "visible" and the
 * base project's properties. TXMLData's constructor builds the nineteen buttons in NavButtonNames
 * order with their default visibility. NavTemplate, CreateNavTemplate, SaveNavTemplate and
 * FreeNavTemplate share the pointer held in globalTemplate.
 */
#include "storage/nav_template.h"

#include "common/xml_file.h"
#include "model/home_page.h"

#include <QFile>

#include <memory>

namespace {

std::unique_ptr<TXMLData> &globalTemplate()
{
    static std::unique_ptr<TXMLData> instance;
    return instance;
}

} // namespace

const PropTable &TTemplate::staticProps()
{
    // The lambda runs on the first call only; C++ initializes a function-local static exactly
    // once, even with concurrent callers.
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("visible", &TTemplate::visible);
        return t;
    }();
    return t;
}

TLogo::TLogo(PersistentNode *owner) : TTemplate(owner)
{
    // The logo starts hidden, while the other parts keep the default of visible.
    visible = false;
}

const PropTable &TLogo::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TTemplate::staticProps());
        t.field("filename", &TLogo::filename)
            .field("position", &TLogo::position)
            .field("width", &TLogo::width)
            .field("height", &TLogo::height)
            .field("url", &TLogo::url);
        return t;
    }();
    return t;
}

// The title's text and link start from the home page's values.
TTitle::TTitle(PersistentNode *owner) : TTemplate(owner), text(HomePageText()), url(HomePageUrl()) {}

const PropTable &TTitle::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TTemplate::staticProps());
        t.field("text", &TTitle::text)
            .field("url", &TTitle::url)
            .field("color", &TTitle::color)
            .field("size", &TTitle::size)
            .field("font", &TTitle::font)
            .field("bold", &TTitle::bold)
            .field("italic", &TTitle::italic)
            .field("underline", &TTitle::underline);
        return t;
    }();
    return t;
}

const PropTable &TPageNum::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TTemplate::staticProps());
        t.field("color", &TPageNum::color)
            .field("size", &TPageNum::size)
            .field("font", &TPageNum::font)
            .field("bold", &TPageNum::bold)
            .field("italic", &TPageNum::italic)
            .field("underline", &TPageNum::underline);
        return t;
    }();
    return t;
}

const PropTable &TXmlBtn::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TTemplate::staticProps());
        t.field("filename", &TXmlBtn::filename)
            .field("name", &TXmlBtn::name)
            .field("width", &TXmlBtn::width)
            .field("height", &TXmlBtn::height);
        return t;
    }();
    return t;
}

TXMLData::TXMLData(PersistentNode *owner) : TFBBasicProject(owner)
{
    // One button per name, in array order, so a button's index equals its NavButton value. For
    // example, buttons[15] is "play", with the filename "res/navbtn/play.swf".
    for (const char *name : NavButtonNames) {
        TXmlBtn *button = buttons.Add();
        button->name = QString::fromLatin1(name);
        button->filename = QStringLiteral("res/navbtn/%1.swf").arg(button->name);
    }
    // Download, mute, exit-fullscreen and stop start hidden, so play shows rather than stop;
    // SetAutoplay swaps those two.
    for (int hidden : {NavDownload, NavMute, NavExitFullscreen, NavStop})
        buttons[hidden]->visible = false;
    zoombar.visible = false;
}

const PropTable &TXMLData::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        // Sub-objects are registered with owned, plain values with field.
        t.owned("logo", &TXMLData::logo)
            .owned("title", &TXMLData::title)
            .owned("pagenum", &TXMLData::pagenum)
            .owned("language", &TXMLData::language)
            .owned("searchbox", &TXMLData::searchbox)
            .owned("buttons", &TXMLData::buttons)
            .owned("zoombar", &TXMLData::zoombar);
        return t;
    }();
    return t;
}

void TXMLData::SaveToFile(const QString &fileName) const
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    SaveToXML(doc.append_child("template"));
    SaveXmlDocument(doc, fileName);
}

void TXMLData::SetAutoplay(bool value)
{
    // Index 16 is the higher of the two, so with 17 or more buttons both exist; a shorter list
    // leaves every button as it is.
    if (buttons.Count() > NavStop) {
        buttons[NavStop]->visible = value;
        buttons[NavPlay]->visible = !value;
    }
}

TXMLData *NavTemplate()
{
    return globalTemplate().get();
}

bool CreateNavTemplate()
{
    if (!globalTemplate())
        globalTemplate() = std::make_unique<TXMLData>();
    // make_unique throws rather than returning null, so this is true whenever the function
    // returns.
    return globalTemplate() != nullptr;
}

bool SaveNavTemplate(const QString &fileName)
{
    CreateNavTemplate();
    // A write failure throws out of here; otherwise the result reports whether the file is present
    // afterwards.
    globalTemplate()->SaveToFile(fileName);
    return QFile::exists(fileName);
}

bool FreeNavTemplate()
{
    // Destroys the template; NavTemplate returns null until CreateNavTemplate runs again.
    globalTemplate().reset();
    return true;
}
