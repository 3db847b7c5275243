// The values the settings dialog edits, as plain data: read from a book and its settings, written
// back into them and into the navigation-bar template, and kept once accepted so that the preview
// build, the document import and batch publishing use what the user accepted for the project.
#pragma once

#include "engine/import/document_import.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class TFBProject;
class TMBook;
class TXMLData;

// One row of the viewer language list: a language code (a folder name of the program's languages
// folder) and whether the book offers it.
struct LanguageRow
{
    QString code;
    bool checked = false;
    bool operator==(const LanguageRow &) const = default;
};

// One row of the bookmark list as its cells hold it: the title, the page counted from 1 and the
// colour in the platform order 0x00BBGGRR, both as decimal texts.
struct BookmarkRow
{
    QString title;
    QString page;
    QString color;
    bool operator==(const BookmarkRow &) const = default;
};

// The logo radios in the order they are tested: "Left Top", "Left Bottom", "Right Top", "Right Bottom".
enum LogoCorner { LogoNone = -1, LogoLeftTop = 0, LogoLeftBottom = 1, LogoRightTop = 2, LogoRightBottom = 3 };
// The logo position text each radio stands for (the right-hand radios store the other vertical
// side, which settings files have always carried) and the template's position number.
QString LogoPositionText(LogoCorner corner);
int LogoTemplatePosition(LogoCorner corner);
LogoCorner LogoCornerOf(const QString &position);

// The gradient list's entries ("radial", "linear-h", "linear-v") and the stored texts they stand for.
extern const QStringList GradientEntries;
extern const QStringList GradientTypes;
// The fill list's entries, stored as they are.
extern const QStringList FillEntries;

// Every value of the dialog, colours in the model order 0xRRGGBB. An empty gradientType or
// fillType stands for a list with no entry selected (a stored text that names none): the stored
// text is then left alone. logoCorner LogoNone likewise leaves the logo positions alone.
struct TSettingValues
{
    // General
    bool autoFill = true;    // "AutoFill"; otherwise the book's own page size
    bool customSize = false; // "Customize" (with neither checked, the size is stored as custom)
    qint32 pageWidth = 0;
    qint32 pageHeight = 0;
    qint32 pageFormat = 0;
    qint32 rasterizeMode = 0;
    qint32 quality = 85;
    bool extractToc = true;
    bool genThumbnail = true;
    QString titleText;
    QString titleUrl;
    QString titleFont = QStringLiteral("Tahoma");
    bool titleBold = false;
    bool titleItalic = false;
    bool titleUnderline = false;
    qint32 titleSize = 12;
    quint32 titleColor = 0xFFFFFF;
    // Advanced
    bool hardcover = false;
    bool right2left = false;
    bool hardpage = false;
    bool autoplay = false;
    bool usePassword = false;
    QString password;
    qint32 startPage = 1;
    double slideDelay = 3;
    double pageThickness = 0.3;
    double dragSpeed = 1;
    bool centerCovers = true;
    bool pageSounds = true;
    bool slideRepeat = false;
    QString gaAccount;
    qint32 marginLeft = 20;
    qint32 marginRight = 20;
    qint32 marginTop = 70;
    qint32 marginBottom = 75;
    bool useImage = true;
    quint32 backColor = 1;
    quint32 frontColor = 0x999999;
    bool useGradient = true;
    QString gradientType = QStringLiteral("radial");
    QString backgroundFile;
    QString fillType = QStringLiteral("Stretch");
    qint32 alpha = 100; // navbar.alpha: 100 minus the transparency slider
    // Navigation
    bool fullscreen = true;
    bool music = true;
    bool playStop = true;
    bool prevNext = true;
    bool cover = true;
    bool print = true;
    bool search = true;
    bool share = true;
    bool thumbnail = true;
    bool toc = true;
    bool bookmarks = true;
    bool zoom = true;
    bool download = true;
    QString zoomSnap = QStringLiteral("0.5, 1, 3, 5");
    QString downloadUrl;
    bool exeVersion = false;
    bool zipVersion = false;
    // Logo
    QString logoFile;
    qint32 logoWidth = 1;
    qint32 logoHeight = 1;
    QString logoUrl = QStringLiteral("http://");
    LogoCorner logoCorner = LogoLeftTop;
    // Language
    QList<LanguageRow> languages;

    bool operator==(const TSettingValues &) const = default;
};

// The values a book and its settings show. The languages are left empty (LanguageRows fills them).
TSettingValues SettingValuesFromBook(const TMBook &book, const TFBProject &project);

// The size a centred background picture takes: a recognised image's pixel size, a movie's stage
// size for a ".swf" file, otherwise 0 x 0. Throws TovexError when a picture cannot be read.
void MeasureBackground(const QString &fileName, int &width, int &height);

// Writes values into book and project and, when navTemplate is given, into the navigation-bar
// template. What can fail (measuring a centred background picture) is done before anything is
// written, so a TovexError leaves book, project and template as they were. The languages are not
// touched here (SaveLanguages).
void ApplySettingValues(const TSettingValues &values, TMBook &book, TFBProject &project, TXMLData *navTemplate);
// The navigation-bar template's part of ApplySettingValues: title, buttons and logo.
void ApplyToNavTemplate(const TSettingValues &values, TXMLData &navTemplate);

// The size of a logo picture of width x height fitted into 200 x 200 with the remainders dropped;
// empty for a picture without area.
QSize FitLogoSize(int width, int height);

// ---- languages ----

// A language code is used as a folder and file name: letters, digits, "-" and "_" only.
bool IsLanguageCode(const QString &code);
// The list for a book's language text: each code of lang (split at ",", blanks trimmed) checked,
// in its order, then each folder of folders that is not one of those codes, unchecked.
QList<LanguageRow> LanguageRows(const QString &lang, const QStringList &folders);
// The rows for a book: its own codes, then the other subfolders of the program's languages folder.
QList<LanguageRow> LanguageRowsForBook(const TMBook &book);
// Writes langcfg.xml at path anew ("Items", one "Item" per row with the code as "name" and
// "True"/"False") and returns the checked codes joined by ",". Throws TovexError when it cannot.
QString SaveLangConfig(const QList<LanguageRow> &rows, const QString &path);
// Stores the language choice in book (ignoresyslang, lang) after writing the per-user langcfg.xml
// (a failure there throws before the book changes), then rebuilds the work folder's languages and
// flags folders from the program's: each checked code's folder, its flag (or "none.png" under the
// code's name) and langcfg.xml. Codes that are no language code are left out of the folders.
void SaveLanguages(TMBook &book, const QList<LanguageRow> &rows);

// ---- bookmarks ----

QList<BookmarkRow> BookmarkRows(const TMBook &book);
// A new row "Untitled", page "1" and a random colour.
BookmarkRow NewBookmarkRow();
// Replaces the book's bookmarks by rows and turns "bookmarkbox, " in its plugins into
// "bookmarks, anchors, "; does nothing for no rows. Every cell is checked first: a page or colour
// that is no whole number, or more rows than MaxBookBookmarks, throws TovexError and the book is
// left as it was.
void SaveBookmarks(TMBook &book, const QList<BookmarkRow> &rows);
// Checks the rows as SaveBookmarks does, without writing.
void CheckBookmarkRows(const QList<BookmarkRow> &rows);

// ---- the accepted settings of the current project ----

// Kept when the user accepts the dialog: the values then shown.
void AcceptSettings(const TSettingValues &values);
// Called for each new or opened project: forgets the accepted values and rebuilds the
// navigation-bar template from its defaults and, when given, the project's own book and settings.
void ResetAcceptedSettings(const TMBook *book = nullptr, const TFBProject *project = nullptr);
bool HasAcceptedSettings();
const TSettingValues &AcceptedSettings();
// Applies the accepted values to a book and settings being built (the preview build, each book of
// a batch run): values, navigation-bar template and language folders. Nothing without accepted values.
void ApplyAcceptedSettings(TMBook &book, TFBProject &project);
// The hook of the preview build: ApplyAcceptedSettings, or empty while nothing was accepted.
std::function<void(TMBook &, TFBProject &)> AcceptedSettingsHook();
// The import options of the accepted values; the defaults while nothing was accepted.
DocumentImportOptions AcceptedImportOptions();
