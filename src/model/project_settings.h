// The project settings: the tree rooted in TFBProject, stored as project.xml beside book.xml.
// Properties are public fields named as in the file; assigning one is its setter. Owned objects are
// members created with their holder and edited in place. A tree is used by one thread at a time.
#pragma once

#include "model/settings_object.h"

#include <QString>

// Title text of the navigation bar.
class TFBText : public TFBBasicProject
{
public:
    explicit TFBText(PersistentNode *owner = nullptr);
    TOVEX_PERSISTENT(TFBText)

    QString value;            // the shown text; defaults to the home page without scheme
    quint32 color = 0xFFFFFF; // 0xRRGGBB
    qint32 size = 12;
    QString font = QStringLiteral("Tahoma");
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString url; // opened when the title is clicked; defaults to the home page
};

// Page-number text style; kept in the file only.
class TFBPagination : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBPagination)

    bool usepagination = true;
    quint32 color = 0xFFFFFF;
    qint32 size = 12;
    QString font = QStringLiteral("Tahoma");
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Navigation-bar look. The anchor texts use the viewer's placeholders pw, ph and h.
class TFBNavBar : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBNavBar)

    bool usetop = false;
    bool usebottom = true;
    bool usefile = true;
    quint32 color = 0x333333; // 0xRRGGBB; the byte swap leaves this grey unchanged
    QString name = QStringLiteral("01");
    QString topfile;
    QString bottomfile;
    qint32 height = 45;
    QString scale9grid = QStringLiteral("15,1,85,34");
    bool backgroundrepeat = false;
    qint32 alpha = 100; // percent: 100 minus the settings dialog's transparency
    QString anchors_top = QStringLiteral("0,0,pw");
    QString anchors_bottom = QStringLiteral("0,ph-h,pw");
    qint32 left = 0;
    qint32 right = 0;
    qint32 pos_ = 0;
    quint32 size_ = 0;
};

// A background: colour, gradient from color to color2, or an image file.
class TFBBasicBg : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBBasicBg)

    bool usefile = false;
    bool usegradient = false;
    QString gradienttype = QStringLiteral("radial"); // "radial", "linear-horziontal" or "linear-vertical"
    quint32 color = 1;                               // 0xRRGGBB; the settings dialog stores 1 in place of black
    quint32 color2 = 0x999999;                       // same rule
    QString filename;
    QString filenamesrc;
    bool backgroundrepeat = false;
    QString scale9grid;
    QString filltype; // "Tile", "Stretch" or "Center"
    qint32 width = 0; // image size for "Center", else 0
    qint32 height = 0;
    double alpha = 1.0; // opacity
    QString anchors;    // viewer anchor notation, e.g. "0,0,pw,ph"
    qint32 pos_ = 0;
    quint32 size_ = 0;
};

// The class of the project's background.
class TFBBackground : public TFBBasicBg
{
public:
    using TFBBasicBg::TFBBasicBg;
    TOVEX_PERSISTENT(TFBBackground)
};

// Logo of the navigation bar.
class TFBLogo : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBLogo)

    bool usefile = false; // a logo is shown
    QString filename;
    QString position = QStringLiteral("logo_left_bottom"); // logo_{left,right}_{top,bottom}
    qint32 width = 0;
    qint32 height = 0;
    QString url;
    quint32 pos_ = 0;
    quint32 size_ = 0;
};

// Table-of-contents file name, relative to the work folder.
class TFBToc : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBToc)

    QString filename;
    quint32 pos_ = 0;
    quint32 size_ = 0;
};

// Kept in the file only.
class TFBPreloader : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBPreloader)

    QString filename;
    quint32 pos_ = 0;
    quint32 size_ = 0;
};

// Import and publishing switches.
class TFBSettings : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TFBSettings)

    bool genmobile = true;      // publishing also writes the mobile version
    bool genthumbnail = true;   // import and publishing make thumbnails
    bool extractpdflink = true; // the document import takes over a PDF file's links
    bool extracttoc = true;     // the document import takes over the outline as table of contents
};

// Root of the project settings.
class TFBProject : public TFBBasicProject
{
public:
    explicit TFBProject(PersistentNode *owner = nullptr) : TFBBasicProject(owner) {}
    TOVEX_PERSISTENT(TFBProject)

    // Writes this project as project.xml (root "project") through a temporary file renamed into
    // place, so a failed write leaves the previous file as it was. Throws TovexError.
    void SaveToFile(const QString &fileName) const;
    // Reads project.xml into this project: properties the file does not mention keep their
    // values. All or nothing: on a TovexError (missing file, bad XML, a value that fits no
    // Boolean) the project is left as it was.
    void LoadFromFile(const QString &fileName);

    // Members outside the file and outside Assign.
    qint32 PageFormat() const { return m_pageFormat; }
    void SetPageFormat(qint32 value) { m_pageFormat = value; }
    qint32 RasterizeMode() const { return m_rasterizeMode; }
    void SetRasterizeMode(qint32 value) { m_rasterizeMode = value; }
    qint32 Quality() const { return m_quality; }
    void SetQuality(qint32 value) { m_quality = value; }
    bool ExeVersion() const { return m_exeVersion; }
    void SetExeVersion(bool value) { m_exeVersion = value; }
    bool ZipVersion() const { return m_zipVersion; }
    void SetZipVersion(bool value) { m_zipVersion = value; }
    // Empty until the project is saved as or opened from a file.
    const QString &ProjectFile() const { return m_projectFile; }
    void SetProjectFile(const QString &path) { m_projectFile = path; }

    qint32 booksizetype = 1; // 1 from the first imported page, 2 also known to the import, 3 the book's own size
    qint32 swfwd = 900;      // stage size written into the published loader movie
    qint32 swfht = 600;
    QString templatename;
    QString videoskin = QStringLiteral("01");
    qint64 videoskincolor = 0xCC333333;
    TFBText title{this};
    TFBPagination pagination{this};
    bool right2left = false;
    bool hardcover = false;
    bool hardpage = false;
    bool landscape = false;
    bool canclose = true;
    TFBNavBar navbar{this};
    TFBBackground background{this};
    bool usepassword = false; // the password itself is a book property
    QString layoutfile;
    TFBPreloader preloader{this};
    TFBLogo logo{this};
    TFBToc toc{this};
    bool bgsound = true;
    bool pagesound = true;
    QString tag_title = QStringLiteral("Tovex"); // title of the published HTML page
    QString tag_keywords;
    QString tag_description;
    QString tag_generator;
    QString exetitle = QStringLiteral("Flash Player"); // caption of EXE output; empty: the output's name
    TFBSettings settings{this};
    // Reserved; always 0 as the program writes them.
    quint32 pos_bookinfo_ = 0;
    quint32 size_bookinfo_ = 0;
    quint32 pos_mag_ = 0;
    quint32 size_mag_ = 0;
    quint32 pos_toolbar_ = 0;
    quint32 size_toolbar_ = 0;
    quint32 pos_input_ = 0;
    quint32 size_input_ = 0;
    quint32 pos_vs_ = 0;
    quint32 size_vs_ = 0;
    quint32 pos_thumbswf_ = 0;
    quint32 size_thumbswf_ = 0;

private:
    qint32 m_pageFormat = 0;    // 0 SWF movies, 1 JPEG images
    qint32 m_rasterizeMode = 0; // 0 "None", 1 "Vector Shapes", 2 "Vector Shapes & Text"
    qint32 m_quality = 85;
    bool m_exeVersion = false;
    bool m_zipVersion = false;
    QString m_projectFile;
};
