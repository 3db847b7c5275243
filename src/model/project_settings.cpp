/*
 * Builds the property table of each project-settings class and loads and saves the whole project
 * as one XML file. Each staticProps fills a function-local static once, on its first call: it
 * starts from TFBBasicProject's entries and then appends the class's own properties in declaration
 * order, which is the order the shared walk visits them. TFBProject gathers the sub-objects
 * (title, pagination, navbar and others) as owned entries, so copying a project copies them
 * deeply. Loading parses into a copy of the project and assigns it back only after every value has
 * been read.
 */
#include "model/project_settings.h"

#include "common/error.h"
#include "common/xml_file.h"
#include "model/home_page.h"
#include "model/text_limits.h"

// value and url begin from HomePageText() and HomePageUrl() rather than empty, so a newly created
// text already carries those values.
TFBText::TFBText(PersistentNode *owner) : TFBBasicProject(owner), value(HomePageText()), url(HomePageUrl()) {}

const PropTable &TFBText::staticProps()
{
    using C = TFBText;
    // The lambda runs only on the first call; later calls return the same table. Since props()
    // returns staticProps(), every TFBText shares this one table.
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        // field derives each kind from the member's type through kindOf; a member of any other
        // type fails to compile. url is a QString too, but ansi declares it AnsiString.
        t.field("value", &C::value)
            .field("color", &C::color)
            .field("size", &C::size)
            .field("font", &C::font)
            .field("bold", &C::bold)
            .field("italic", &C::italic)
            .field("underline", &C::underline)
            .ansi("url", &C::url);
        return t;
    }();
    return t;
}

const PropTable &TFBPagination::staticProps()
{
    using C = TFBPagination;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        // Each table is built on its own, so a name shared with another class, such as font, may
        // carry a different kind here.
        t.field("usepagination", &C::usepagination)
            .field("color", &C::color)
            .field("size", &C::size)
            .ansi("font", &C::font)
            .field("bold", &C::bold)
            .field("italic", &C::italic)
            .field("underline", &C::underline);
        return t;
    }();
    return t;
}

const PropTable &TFBNavBar::staticProps()
{
    using C = TFBNavBar;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        // A name TFBBasicProject already declared would take the ancestor's slot instead of being
        // appended.
        t.field("usetop", &C::usetop)
            .field("usebottom", &C::usebottom)
            .field("usefile", &C::usefile)
            .field("color", &C::color)
            .field("name", &C::name)
            .field("topfile", &C::topfile)
            .field("bottomfile", &C::bottomfile)
            .field("height", &C::height)
            .ansi("scale9grid", &C::scale9grid)
            .field("backgroundrepeat", &C::backgroundrepeat)
            .field("alpha", &C::alpha)
            .ansi("anchors_top", &C::anchors_top)
            .ansi("anchors_bottom", &C::anchors_bottom)
            .field("left", &C::left)
            .field("right", &C::right)
            .field("pos_", &C::pos_)
            .field("size_", &C::size_);
        return t;
    }();
    return t;
}

const PropTable &TFBBasicBg::staticProps()
{
    using C = TFBBasicBg;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("usefile", &C::usefile)
            .field("usegradient", &C::usegradient)
            .ansi("gradienttype", &C::gradienttype)
            .field("color", &C::color)
            .field("color2", &C::color2)
            .field("filename", &C::filename)
            .field("filenamesrc", &C::filenamesrc)
            .field("backgroundrepeat", &C::backgroundrepeat)
            .ansi("scale9grid", &C::scale9grid)
            .ansi("filltype", &C::filltype)
            .field("width", &C::width)
            .field("height", &C::height)
            .field("alpha", &C::alpha)
            .ansi("anchors", &C::anchors)
            .field("pos_", &C::pos_)
            .field("size_", &C::size_);
        return t;
    }();
    return t;
}

const PropTable &TFBBackground::staticProps()
{
    // TFBBackground declares nothing of its own, so it returns TFBBasicBg's table object itself
    // rather than building a copy.
    return TFBBasicBg::staticProps();
}

const PropTable &TFBLogo::staticProps()
{
    using C = TFBLogo;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("usefile", &C::usefile)
            .field("filename", &C::filename)
            .ansi("position", &C::position)
            .field("width", &C::width)
            .field("height", &C::height)
            .ansi("url", &C::url)
            .field("pos_", &C::pos_)
            .field("size_", &C::size_);
        return t;
    }();
    return t;
}

const PropTable &TFBToc::staticProps()
{
    using C = TFBToc;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("filename", &C::filename).field("pos_", &C::pos_).field("size_", &C::size_);
        return t;
    }();
    return t;
}

const PropTable &TFBPreloader::staticProps()
{
    using C = TFBPreloader;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("filename", &C::filename).field("pos_", &C::pos_).field("size_", &C::size_);
        return t;
    }();
    return t;
}

const PropTable &TFBSettings::staticProps()
{
    using C = TFBSettings;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("genmobile", &C::genmobile)
            .field("genthumbnail", &C::genthumbnail)
            .field("extractpdflink", &C::extractpdflink)
            .field("extracttoc", &C::extracttoc);
        return t;
    }();
    return t;
}

const PropTable &TFBProject::staticProps()
{
    using C = TFBProject;
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        // owned chooses List when the held type derives from PersistentList and Object otherwise;
        // AssignProps copies those entries deeply instead of through their write access.
        t.field("booksizetype", &C::booksizetype)
            .field("swfwd", &C::swfwd)
            .field("swfht", &C::swfht)
            .field("templatename", &C::templatename)
            .field("videoskin", &C::videoskin)
            .field("videoskincolor", &C::videoskincolor)
            .owned("title", &C::title)
            .owned("pagination", &C::pagination)
            .field("right2left", &C::right2left)
            .field("hardcover", &C::hardcover)
            .field("hardpage", &C::hardpage)
            .field("landscape", &C::landscape)
            .field("canclose", &C::canclose)
            .owned("navbar", &C::navbar)
            .owned("background", &C::background)
            .field("usepassword", &C::usepassword)
            .ansi("layoutfile", &C::layoutfile)
            .owned("preloader", &C::preloader)
            .owned("logo", &C::logo)
            .owned("toc", &C::toc)
            .field("bgsound", &C::bgsound)
            .field("pagesound", &C::pagesound)
            .field("tag_title", &C::tag_title)
            .field("tag_keywords", &C::tag_keywords)
            .field("tag_description", &C::tag_description)
            .field("tag_generator", &C::tag_generator)
            .field("exetitle", &C::exetitle)
            .owned("settings", &C::settings)
            .field("pos_bookinfo_", &C::pos_bookinfo_)
            .field("size_bookinfo_", &C::size_bookinfo_)
            .field("pos_mag_", &C::pos_mag_)
            .field("size_mag_", &C::size_mag_)
            .field("pos_toolbar_", &C::pos_toolbar_)
            .field("size_toolbar_", &C::size_toolbar_)
            .field("pos_input_", &C::pos_input_)
            .field("size_input_", &C::size_input_)
            .field("pos_vs_", &C::pos_vs_)
            .field("size_vs_", &C::size_vs_)
            .field("pos_thumbswf_", &C::pos_thumbswf_)
            .field("size_thumbswf_", &C::size_thumbswf_);
        return t;
    }();
    return t;
}

void TFBProject::SaveToFile(const QString &fileName) const
{
    // The root node is appended only after ResetXmlDocument, and every property is written beneath
    // that one "project" element.
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    SaveToXML(doc.append_child("project"));
    SaveXmlDocument(doc, fileName);
}

void TFBProject::LoadFromFile(const QString &fileName)
{
    pugi::xml_document doc;
    LoadXmlDocument(doc, fileName);
    // CutLongTexts runs on the parsed tree, before any value reaches a project object.
    CutLongTexts(doc.document_element(), fileName);
    // Read into a copy so that a value failing half-way leaves this project whole.
    TFBProject loaded;
    // loaded starts from this project's values, not defaults, so whatever LoadFromXML does not set
    // keeps its current value.
    loaded.Assign(*this);
    try {
        loaded.LoadFromXML(doc.document_element());
    } catch (const TovexError &e) {
        throw TovexError(QStringLiteral("Cannot read the project settings %1: %2").arg(fileName, e.message()));
    }
    // Reached only after the whole document has been read; the copy is destroyed when the function
    // returns.
    Assign(loaded);
}
