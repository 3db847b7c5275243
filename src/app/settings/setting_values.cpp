/*
 * Converts between the book and project model and the flat TSettingValues record the settings
 * dialog edits, and writes such a record back into the book, the project and the navigation-bar
 * template. SettingValuesFromBook reads the model; ApplySettingValues writes it and hands the
 * title, buttons and logo on to ApplyToNavTemplate. Language rows and bookmark rows are built from
 * and saved to the book and the work folder here too. The last accepted record lives in one
 * process-wide optional: AcceptSettings fills it, ResetAcceptedSettings empties it, and
 * ApplyAcceptedSettings, AcceptedSettingsHook and AcceptedImportOptions read it for later steps.
 */
#include "app/settings/setting_values.h"

#include "app/ui_language.h"
#include "common/error.h"
#include "common/file_kinds.h"
#include "common/fitting.h"
#include "common/folders.h"
#include "common/paths.h"
#include "common/text_routines.h"
#include "common/xml_file.h"
#include "media/image_file.h"
#include "media/swf_header.h"
#include "model/book.h"
#include "model/buttons.h"
#include "model/project_settings.h"
#include "storage/nav_template.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSize>

#include <optional>

// Listed in the same order as GradientTypes.
const QStringList GradientEntries = {QStringLiteral("radial"), QStringLiteral("linear-h"), QStringLiteral("linear-v")};
// "linear-horziontal" is spelt as the viewer and every settings file spell it.
const QStringList GradientTypes = {QStringLiteral("radial"), QStringLiteral("linear-horziontal"),
                                   QStringLiteral("linear-vertical")};
// SettingValuesFromBook keeps a stored fill type only when it matches one of these spellings
// exactly (case-sensitive); any other text becomes empty.
const QStringList FillEntries = {QStringLiteral("Tile"), QStringLiteral("Stretch"), QStringLiteral("Center")};

namespace {

// One logo corner: the position text kept in the project and the number the navigation template
// uses for it.
struct LogoPlace
{
    const char *text;
    int templatePosition;
};
// Indexed by LogoCorner, so this order must follow the enum's. The template numbers run in a
// different order, for example right bottom is 1 and right top is 3.
const LogoPlace LogoPlaces[] = {
    {"logo_left_top", 0}, {"logo_left_bottom", 2}, {"logo_right_bottom", 1}, {"logo_right_top", 3}};

// A colour of 0 is stored as 1; every other value passes unchanged, so 0x00FF00 stays 0x00FF00.
quint32 notBlack(quint32 colour)
{
    return colour == 0 ? 1 : colour;
}

// Trims before parsing, so " 12 " gives 12. On failure it throws with the untrimmed text in the
// message.
int parseWholeNumber(const QString &text)
{
    int value = 0;
    if (!TryParseInt(text.trimmed(), value))
        throw TovexError(FormatLangText(QStringLiteral("LANG_SETTING_NOT_NUMBER"), text));
    return value;
}

// Background placement worked out before anything is written.
struct Placement
{
    qint32 width = 0;
    qint32 height = 0;
    QString anchors;
};

// No image gives no placement, and ApplySettingValues then leaves the background's size and
// anchors as they were. Any fill but "center" (compared case-insensitively) anchors to the whole
// page with size 0x0. "center" measures the file and anchors its middle to the page's middle.
std::optional<Placement> backgroundPlacement(const TSettingValues &values, const QString &fillType)
{
    if (!values.useImage)
        return std::nullopt;
    if (fillType.toLower() != QStringLiteral("center"))
        return Placement{0, 0, QStringLiteral("0,0,pw,ph")};
    Placement placement;
    placement.anchors = QStringLiteral("(pw-w)/2, (ph-h)/2");
    int width = 0;
    int height = 0;
    MeasureBackground(values.backgroundFile, width, height);
    placement.width = width;
    placement.height = height;
    return placement;
}

// Sets autoplay, then each button's visibility by name. A name the template lacks is skipped
// without error.
void applyTemplateButtons(const TSettingValues &values, TXMLData &navTemplate)
{
    navTemplate.SetAutoplay(values.autoplay);
    // Linear search by exact name; the first match wins.
    auto button = [&navTemplate](const char *name) -> TXmlBtn * {
        for (int i = 0; i < navTemplate.buttons.Count(); ++i) {
            if (navTemplate.buttons.GetItem(i)->name == QLatin1String(name))
                return navTemplate.buttons.GetItem(i);
        }
        return nullptr;
    };
    // Only ever hides; it never shows a button.
    auto hide = [&button](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (TXmlBtn *item = button(name))
                item->SetVisible(false);
    };
    // Sets visibility both ways, so an on switch also shows a button the template had hidden.
    auto follow = [&button](bool on, std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (TXmlBtn *item = button(name))
                item->SetVisible(on);
    };
    // A pair switch that is on leaves its pair as the template holds it (which of the two shows
    // depends on the viewer's state); off hides both.
    if (!values.cover)
        hide({"lastpage", "firstpage"});
    if (!values.prevNext)
        hide({"previous", "next"});
    if (!values.playStop)
        hide({"play", "stop"});
    if (!values.fullscreen)
        hide({"fullscreen", "exitfullscreen"});
    if (!values.music)
        hide({"music", "mute"});
    follow(values.download, {"download"});
    follow(values.share, {"share"});
    follow(values.print, {"print"});
    follow(values.toc, {"toc"});
    follow(values.thumbnail, {"thumbnail"});
    follow(values.zoom, {"zoomin", "zoomout"});
    follow(values.search, {"search"});
    follow(values.bookmarks, {"bookmarks"});
}

} // namespace

// Only corners 0 to 3 index the table; LogoNone gives an empty text.
QString LogoPositionText(LogoCorner corner)
{
    return corner == LogoNone ? QString() : QString::fromLatin1(LogoPlaces[corner].text);
}

int LogoTemplatePosition(LogoCorner corner)
{
    return corner == LogoNone ? -1 : LogoPlaces[corner].templatePosition;
}

// Exact, case-sensitive match against the four texts; any other text, including empty, gives
// LogoNone.
LogoCorner LogoCornerOf(const QString &position)
{
    for (int i = 0; i < 4; ++i)
        if (position == QLatin1String(LogoPlaces[i].text))
            return static_cast<LogoCorner>(i);
    return LogoNone;
}

// Book size type 1 sets autoFill and 3 sets customSize; any other value leaves both false.
// Book.Buttons must be non-null. A few switches read one button of a pair: cover follows
// firstpage, prevNext follows previous, zoom follows zoomin and search follows searchbox.
TSettingValues SettingValuesFromBook(const TMBook &book, const TFBProject &project)
{
    TSettingValues v;
    v.autoFill = project.booksizetype == 1;
    v.customSize = project.booksizetype == 3;
    v.pageWidth = book.pagewidth;
    v.pageHeight = book.pageheight;
    v.pageFormat = project.PageFormat();
    v.rasterizeMode = project.RasterizeMode();
    v.quality = project.Quality();
    v.extractToc = project.settings.extracttoc;
    v.genThumbnail = project.settings.genthumbnail;

    const TFBText &title = project.title;
    v.titleText = title.value;
    v.titleUrl = title.url;
    v.titleFont = title.font;
    v.titleBold = title.bold;
    v.titleItalic = title.italic;
    v.titleUnderline = title.underline;
    v.titleSize = title.size;
    v.titleColor = title.color;

    v.hardcover = project.hardcover;
    // The book stores left-to-right, the record right-to-left, so the flag is inverted.
    v.right2left = !book.ltr;
    v.hardpage = project.hardpage;
    v.autoplay = book.slidestart;
    v.usePassword = project.usepassword;
    v.password = book.password;
    v.startPage = book.pwstart;
    v.slideDelay = book.slidedelay;
    v.pageThickness = book.pagethickness;
    v.dragSpeed = book.dragspeed;
    v.centerCovers = book.centercovers;
    v.pageSounds = book.pagesounds;
    v.slideRepeat = book.sliderepeat;
    v.gaAccount = book.gaaccount;
    v.marginLeft = book.marginleft;
    v.marginRight = book.marginright;
    v.marginTop = book.margintop;
    v.marginBottom = book.marginbottom;

    const TFBBackground &g = project.background;
    v.useImage = g.usefile;
    v.backColor = g.color;
    v.frontColor = g.color2;
    v.useGradient = g.usegradient;
    // A gradient type not among the three known spellings becomes empty, which ApplySettingValues
    // treats as "keep the project's".
    v.gradientType = GradientTypes.contains(g.gradienttype) ? g.gradienttype : QString();
    v.backgroundFile = g.filename;
    v.fillType = FillEntries.contains(g.filltype) ? g.filltype : QString();
    v.alpha = project.navbar.alpha;

    const TFBButtons &b = *book.Buttons;
    v.fullscreen = b.fullscreen;
    v.music = b.music;
    v.playStop = b.play;
    v.prevNext = b.previous;
    v.cover = b.firstpage;
    v.print = b.print;
    v.search = b.searchbox;
    v.share = b.share;
    v.thumbnail = b.thumbnail;
    v.toc = b.toc;
    v.bookmarks = b.bookmarks;
    v.zoom = b.zoomin;
    v.download = b.download;
    v.zoomSnap = book.zoomsnap;
    v.downloadUrl = book.download;
    v.exeVersion = project.ExeVersion();
    v.zipVersion = project.ZipVersion();

    const TFBLogo &logo = project.logo;
    v.logoFile = logo.filename;
    v.logoWidth = logo.width;
    v.logoHeight = logo.height;
    v.logoUrl = logo.url;
    v.logoCorner = LogoCornerOf(logo.position);
    return v;
}

void MeasureBackground(const QString &fileName, int &width, int &height)
{
    width = 0;
    height = 0;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    if (IsImageFile(fileName, false))
        GetImageSize(fileName, width, height);
    else if (QFileInfo(fileName).suffix().toLower() == QStringLiteral("swf"))
        GetSwfSize(fileName, width, height);
}

// The fill type and the background placement are settled before any field changes. An empty fill
// type in the record keeps the project's own, and the placement then uses that one.
void ApplySettingValues(const TSettingValues &values, TMBook &book, TFBProject &project, TXMLData *navTemplate)
{
    const QString fillType = values.fillType.isEmpty() ? project.background.filltype : values.fillType;
    const std::optional<Placement> placement = backgroundPlacement(values, fillType);

    // With autoFill the book's page width and height are left untouched; only the custom size
    // writes them.
    if (values.autoFill) {
        project.booksizetype = 1;
    } else {
        project.booksizetype = 3;
        book.pagewidth = values.pageWidth;
        book.pageheight = values.pageHeight;
    }
    project.settings.extracttoc = values.extractToc;
    project.settings.genthumbnail = values.genThumbnail;
    project.SetPageFormat(values.pageFormat);
    project.SetRasterizeMode(values.rasterizeMode);
    project.SetQuality(values.quality);

    TFBText &title = project.title;
    title.value = values.titleText;
    title.size = values.titleSize;
    title.color = values.titleColor;
    title.bold = values.titleBold;
    title.italic = values.titleItalic;
    title.underline = values.titleUnderline;
    title.url = values.titleUrl;
    title.font = values.titleFont;

    project.hardcover = values.hardcover;
    project.right2left = values.right2left;
    project.hardpage = values.hardpage;
    project.usepassword = values.usePassword;
    // Turning the password off clears it but leaves the start page as it was.
    if (values.usePassword) {
        book.password = values.password;
        book.pwstart = values.startPage;
    } else {
        book.password.clear();
    }

    book.centercovers = values.centerCovers;
    book.pagesounds = values.pageSounds;
    book.pagethickness = values.pageThickness;
    book.gaaccount = values.gaAccount;
    book.dragspeed = values.dragSpeed;
    book.slidedelay = values.slideDelay;
    book.slidestart = values.autoplay;
    book.sliderepeat = values.slideRepeat;
    book.marginleft = values.marginLeft;
    book.marginright = values.marginRight;
    book.margintop = values.marginTop;
    book.marginbottom = values.marginBottom;

    TFBBackground &g = project.background;
    g.filename = values.backgroundFile;
    g.usefile = values.useImage;
    // The nine-slice grid is cleared on every apply, whatever the fill.
    g.scale9grid.clear();
    g.filltype = fillType;
    project.navbar.alpha = values.alpha;
    g.color = notBlack(values.backColor);
    g.color2 = notBlack(values.frontColor);
    g.usegradient = values.useGradient;
    // An empty gradient type keeps the project's current one.
    if (!values.gradientType.isEmpty())
        g.gradienttype = values.gradientType;
    // Only "tile", in any case, repeats the background; "stretch" and "center" do not.
    g.backgroundrepeat = fillType.toLower() == QStringLiteral("tile");
    if (placement) {
        g.width = placement->width;
        g.height = placement->height;
        g.anchors = placement->anchors;
    }

    TFBButtons &b = *book.Buttons;
    b.firstpage = values.cover;
    b.previous = values.prevNext;
    b.play = values.playStop;
    b.fullscreen = values.fullscreen;
    b.download = values.download;
    book.download = values.downloadUrl;
    b.share = values.share;
    b.print = values.print;
    b.toc = values.toc;
    b.thumbnail = values.thumbnail;
    b.zoomin = values.zoom;
    // The search switch sets both search and searchbox, while SettingValuesFromBook reads only
    // searchbox.
    b.search = values.search;
    b.bookmarks = values.bookmarks;
    b.music = values.music;
    b.searchbox = values.search;
    book.zoomsnap = values.zoomSnap;
    book.ltr = !values.right2left;

    project.SetExeVersion(values.exeVersion);
    project.SetZipVersion(values.zipVersion);

    TFBLogo &logo = project.logo;
    // The logo is in use exactly when a file name is given.
    logo.usefile = !values.logoFile.isEmpty();
    logo.filename = values.logoFile;
    logo.width = values.logoWidth;
    logo.height = values.logoHeight;
    logo.url = values.logoUrl;
    // LogoNone keeps the stored position rather than clearing it.
    if (values.logoCorner != LogoNone)
        logo.position = LogoPositionText(values.logoCorner);
    // Without a template only the book and project change.
    if (navTemplate)
        ApplyToNavTemplate(values, *navTemplate);
}

// Mirrors the title and logo part of ApplySettingValues into the template, using its numeric logo
// position instead of the text one. The title colour is cast to the template's signed field.
void ApplyToNavTemplate(const TSettingValues &values, TXMLData &navTemplate)
{
    TTitle &title = navTemplate.title;
    title.text = values.titleText;
    title.size = values.titleSize;
    title.color = static_cast<qint32>(values.titleColor);
    title.bold = values.titleBold;
    title.italic = values.titleItalic;
    title.underline = values.titleUnderline;
    title.url = values.titleUrl;
    title.font = values.titleFont;

    applyTemplateButtons(values, navTemplate);

    TLogo &logo = navTemplate.logo;
    logo.SetVisible(!values.logoFile.isEmpty());
    logo.filename = values.logoFile;
    logo.width = values.logoWidth;
    logo.height = values.logoHeight;
    logo.url = values.logoUrl;
    if (values.logoCorner != LogoNone)
        logo.position = LogoTemplatePosition(values.logoCorner);
}

// Scales the longer side to 200 and keeps the aspect ratio: 400x100 gives 200x50, 100x300 gives
// 66x200 (66.67 truncated), and a square gives 200x200. The products are taken in 64 bits so large
// sizes do not overflow. A non-positive side gives a default QSize.
QSize FitLogoSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    if (height < width)
        return {200, static_cast<int>(qint64(height) * 200 / width)};
    return {static_cast<int>(qint64(width) * 200 / height), 200};
}

// ---- languages ----

bool IsLanguageCode(const QString &code)
{
    // Letters, digits, underscore and hyphen only, so "en" passes while "../x" or "a b" fails;
    // SaveLanguages skips codes that fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(code).hasMatch();
}

// The book's codes come first, in their order and checked, then every folder not already listed,
// unchecked. For lang "en, de" and folders {de, fr} this gives en (checked), de (checked), fr
// (unchecked). Repeated codes in lang stay repeated.
QList<LanguageRow> LanguageRows(const QString &lang, const QStringList &folders)
{
    QList<LanguageRow> rows;
    QStringList codes;
    for (const QString &piece : lang.split(QLatin1Char(','))) {
        const QString code = piece.trimmed();
        // An empty text is one row with no caption, so that the list never comes up without the
        // book's own choice; empty pieces between codes are dropped.
        if (code.isEmpty() && !lang.trimmed().isEmpty())
            continue;
        codes << code;
        rows.append({code, true});
    }
    for (const QString &folder : folders)
        if (!codes.contains(folder))
            rows.append({folder, false});
    return rows;
}

// The candidate folders are the subfolders of the application's languages folder.
QList<LanguageRow> LanguageRowsForBook(const TMBook &book)
{
    QStringList folders;
    ListSubfolders(GetAppLanguagesDir(true), folders);
    return LanguageRows(book.lang, folders);
}

// Writes one Item per row, in row order, with the code as its name and True or False as its text.
// The file's folder is created first, and the checked codes come back comma-joined, such as
// "en,de".
QString SaveLangConfig(const QList<LanguageRow> &rows, const QString &path)
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    pugi::xml_node root = doc.append_child("Items");
    QStringList codes;
    for (const LanguageRow &row : rows) {
        pugi::xml_node item = root.append_child("Item");
        item.append_attribute("name").set_value(row.code.toUtf8().constData());
        item.text().set(row.checked ? "True" : "False");
        if (row.checked)
            codes << row.code;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveXmlDocument(doc, path);
    return codes.join(QLatin1Char(','));
}

// The book then ignores the system language and uses exactly the checked codes.
void SaveLanguages(TMBook &book, const QList<LanguageRow> &rows)
{
    const QString codes = SaveLangConfig(rows, LangConfigPath());
    book.ignoresyslang = true;
    book.lang = codes;

    const QString languages = GetLanguagesDir(true);
    const QString flags = GetFlagsDir(true);
    // Both folders are deleted and recreated, so a language that is no longer chosen leaves no
    // files behind.
    DeleteFolder(languages);
    QDir().mkpath(languages);
    DeleteFolder(flags);
    QDir().mkpath(flags);
    CopyFileOverwrite(LangConfigPath(), languages + QStringLiteral("langcfg.xml"));
    const QString appLanguages = GetAppLanguagesDir(true);
    const QString appFlags = GetAppFlagsDir(true);
    for (const QString &code : SplitString(codes, QStringLiteral(","))) {
        if (!IsLanguageCode(code))
            continue;
        // A code without a language folder still gets a flag: its own .png, or none.png saved
        // under the code's name.
        if (QFileInfo(appLanguages + code).isDir())
            CopyFolder(appLanguages + code, languages + code);
        QString flag = appFlags + code + QStringLiteral(".png");
        if (!QFileInfo::exists(flag))
            flag = appFlags + QStringLiteral("none.png");
        CopyFileOverwrite(flag, flags + code + QStringLiteral(".png"));
    }
}

// ---- bookmarks ----

QList<BookmarkRow> BookmarkRows(const TMBook &book)
{
    QList<BookmarkRow> rows;
    for (int i = 0; i < book.bookmarks.Count(); ++i) {
        const TMBookmark *mark = book.bookmarks.GetItem(i);
        rows.append({mark->title, QString::number(mark->page + 1), QString::number(RgbToBgr(mark->color))});
    }
    return rows;
}

BookmarkRow NewBookmarkRow()
{
    // bounded gives 0 to 0xFFFFFE; the colour is stored as BGR like the loaded rows.
    const quint32 colour = QRandomGenerator::global()->bounded(0xFFFFFFu);
    return {QStringLiteral("Untitled"), QStringLiteral("1"), QString::number(RgbToBgr(colour))};
}

// Every row is parsed here, so a bad page or colour throws before SaveBookmarks has cleared
// anything.
void CheckBookmarkRows(const QList<BookmarkRow> &rows)
{
    // More would save but no longer open.
    TMBook::Size size;
    size.bookmarks = rows.size();
    if (const QString problem = TMBook::SizeProblem(size); !problem.isEmpty())
        throw TovexError(
            QStringLiteral("The bookmarks are not saved: the list has %1. Delete some of them.").arg(problem));
    for (const BookmarkRow &row : rows) {
        parseWholeNumber(row.page);
        parseWholeNumber(row.color);
    }
}

// An empty list returns at once and keeps the book's existing bookmarks.
void SaveBookmarks(TMBook &book, const QList<BookmarkRow> &rows)
{
    if (rows.isEmpty())
        return;
    CheckBookmarkRows(rows);
    book.bookmarks.Clear();
    for (const BookmarkRow &row : rows) {
        TMBookmark *mark = book.bookmarks.Add();
        mark->title = row.title;
        // Rows are 1-based and the model 0-based: page "1" is stored as 0.
        mark->page = parseWholeNumber(row.page) - 1;
        mark->color = BgrToRgb(static_cast<quint32>(parseWholeNumber(row.color)));
    }
    // Only the exact text "bookmarkbox, " is replaced; a plugin list without it is unchanged.
    book.plugins = ReplaceAll(book.plugins, QStringLiteral("bookmarkbox, "), QStringLiteral("bookmarks, anchors, "));
}

// ---- the accepted settings ----

namespace {
// A function-local static, so there is one per process; it stays empty until AcceptSettings.
std::optional<TSettingValues> &accepted()
{
    static std::optional<TSettingValues> values;
    return values;
}
} // namespace

void AcceptSettings(const TSettingValues &values)
{
    accepted() = values;
}

// Called with a missing book or project, the template keeps only its defaults.
void ResetAcceptedSettings(const TMBook *book, const TFBProject *project)
{
    accepted().reset();
    // The navigation bar starts again from its defaults and the new project's own values, so that
    // no title, logo or button of the project before reaches this one's preview.
    FreeNavTemplate();
    CreateNavTemplate();
    if (book && project)
        ApplyToNavTemplate(SettingValuesFromBook(*book, *project), *NavTemplate());
}

bool HasAcceptedSettings()
{
    return accepted().has_value();
}

// Without accepted values this returns a default-constructed record instead of throwing.
const TSettingValues &AcceptedSettings()
{
    static const TSettingValues none;
    return accepted() ? *accepted() : none;
}

// Does nothing until settings are accepted. The record is copied first and the template is made if
// needed before the values and the languages are written.
void ApplyAcceptedSettings(TMBook &book, TFBProject &project)
{
    if (!accepted())
        return;
    const TSettingValues values = *accepted();
    CreateNavTemplate();
    ApplySettingValues(values, book, project, NavTemplate());
    SaveLanguages(book, values.languages);
}

// An empty function tells callers there is nothing to apply. The returned function reads the
// accepted values when it runs, not when it is made, so a reset in between makes it do nothing.
std::function<void(TMBook &, TFBProject &)> AcceptedSettingsHook()
{
    if (!accepted())
        return {};
    return [](TMBook &book, TFBProject &project) { ApplyAcceptedSettings(book, project); };
}

// Without accepted values the options keep DocumentImportOptions' own defaults.
DocumentImportOptions AcceptedImportOptions()
{
    DocumentImportOptions options;
    if (const std::optional<TSettingValues> &values = accepted()) {
        options.pageFormat = values->pageFormat;
        options.rasterizeMode = values->rasterizeMode;
        options.quality = values->quality;
        options.extractToc = values->extractToc;
        options.genThumbnail = values->genThumbnail;
    }
    return options;
}
