// The settings dialog: viewer options of the book, project settings, navigation bar, logo,
// viewer languages, bookmarks and the table of contents, with settings templates.
#pragma once

#include "app/base_form.h"
#include "app/settings/setting_values.h"

#include <functional>

class BitmapButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TColorPicker;
class TFileEdit;
class TFBProject;
class TMBook;
class TTocModel;

// Window text and title "Setting". One instance for the run (ShowSettingDialog), UI thread only.
// Book and Project are not owned and are replaced at every showing.
class TSettingForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSettingForm(QWidget *owner = nullptr);
    ~TSettingForm() override;

    // The dialog's subjects and the 0-based page selected in the page strip when it was opened.
    TMBook *Book = nullptr;
    TFBProject *Project = nullptr;
    int CurrentPage = 0;
    // Full paths of the settings templates in the per-user templates folder (InitTemplates).
    const QString &BookXML() const { return m_bookXml; }
    const QString &ProjectXML() const { return m_projectXml; }

    // Fills the controls from a book and settings; either may be missing (default ones stand in).
    // With a Book, the Content tree and the bookmark list are reloaded from it and the work folder.
    void LoadFromBook(const TMBook *book, const TFBProject *project);
    // The values the controls hold. Throws TovexError (and reads nothing into the model) when a
    // box that must hold a whole number does not: the title size, a bookmark's page or colour.
    TSettingValues ReadValues() const;
    // Writes the controls into book and project, the navigation-bar template and the language
    // folders; with writeCurrent also the bookmarks into Book and the Content tree into the work
    // folder's toc.xml. Nothing happens when either is missing. Throws TovexError as ReadValues
    // does, before anything is written.
    void SaveToBook(TMBook *book, TFBProject *project, bool writeCurrent = true);

    // Showing steps and the operations behind the buttons.
    void InitTemplates();
    void SaveTemplates(const TMBook &book, const TFBProject &project);
    void LoadTemplates();
    void LoadLanguages(const TMBook *book);
    void SwapLanguageItems(int row, int other);
    void LoadBookmarks(const TMBook &book);
    QList<BookmarkRow> BookmarkListRows() const;
    void LoadToc();
    void SaveToc();
    QList<LanguageRow> LanguageListRows() const;

    // Handlers, named after the controls they serve.
    void rbt_okClick();
    void rbt_cancelClick();
    void rbt_saveClick();
    void rbt_loadClick();
    void rrt_autoClick();
    void rcbb_formatChange();
    void rcb_passwordClick();
    void rcb_zoomClick();
    void rcb_savepdfClick();
    void rrb_imageClick();
    void rtb_backChange();
    void rbdt_fileButtonClick();
    void rbdt_logoButtonClick();
    void rbdt_logoChange();
    // The logo and the background picture are taken from the work folder only (the preview and
    // publishing copy nothing from elsewhere): a file the user chooses or types is copied into the
    // work folder's other files and its box names the copy. A file there already stays as it is.
    void PlaceChosenFile(TFileEdit *box, const QString &file);
    // The same at OK for a box whose text names a file outside the work folder; throws TovexError
    // when it cannot be copied.
    void PlaceTypedFiles();
    void rbt_upClick();
    void rbt_downClick();
    void rbt_addClick();
    void rbt_insertClick();
    void rbt_delClick();
    void rbt_addtocClick();
    void rbt_inserttocClick();
    void rbt_addsubtocClick();
    void rbt_deltocClick();

    // Controls (their form names are their object names).
    QTabWidget *rpc_setting = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
            *TabSheet5 = nullptr, *TabSheet6 = nullptr, *TabSheet7 = nullptr;
    BitmapButton *rbt_ok = nullptr, *rbt_cancel = nullptr, *rbt_save = nullptr, *rbt_load = nullptr;
    // General
    QRadioButton *rrt_auto = nullptr, *rrt_custom = nullptr;
    QLineEdit *rdt_width = nullptr, *rdt_height = nullptr;
    QComboBox *rcbb_format = nullptr, *rcbb_rasterize = nullptr;
    QSpinBox *rcbb_quality = nullptr;
    QCheckBox *rcb_content = nullptr, *rcb_thumbnail = nullptr;
    QLineEdit *rdt_text = nullptr, *rdt_url = nullptr;
    QComboBox *rfcb_font = nullptr;
    QToolButton *rbt_bold = nullptr, *rbt_in = nullptr, *rbt_line = nullptr;
    QComboBox *rcb_size = nullptr;
    TColorPicker *rcbb_color = nullptr;
    // Advanced
    QCheckBox *rcb_hardcover = nullptr, *rcb_right2left = nullptr, *rcb_hardpage = nullptr, *rcb_autoplay = nullptr,
              *rcb_password = nullptr, *rcb_center = nullptr, *rcb_sound = nullptr, *rcb_repeat = nullptr;
    QLineEdit *rdt_password = nullptr, *rdt_google = nullptr;
    QLabel *lb_passowrd = nullptr;
    QSpinBox *rst_startpage = nullptr;
    QDoubleSpinBox *rst_duation = nullptr, *rst_thickness = nullptr, *rst_speed = nullptr;
    QSpinBox *rst_left = nullptr, *rst_right = nullptr, *rst_top = nullptr, *rst_bottom = nullptr;
    QRadioButton *rrb_background = nullptr, *rrb_image = nullptr;
    TColorPicker *rcbb_backcolor = nullptr, *rcbb_frontcolor = nullptr;
    QCheckBox *rcb_color = nullptr;
    QComboBox *rcbb_colorstyle = nullptr, *rcbb_fill = nullptr;
    TFileEdit *rbdt_file = nullptr;
    QSlider *rtb_back = nullptr;
    QLabel *lb_percent = nullptr;
    // Navigation
    QCheckBox *rcb_fullscreen = nullptr, *rcb_music = nullptr, *rcb_playstop = nullptr, *rcb_prenext = nullptr,
              *rcb_cover = nullptr, *rcb_print = nullptr, *rcb_search = nullptr, *rcb_share = nullptr,
              *rcb_thumb = nullptr, *rcb_table = nullptr, *rcb_bookmark = nullptr, *rcb_zoom = nullptr,
              *rcb_savepdf = nullptr, *rcb_exe = nullptr, *rcb_zip = nullptr;
    QLabel *lb_step = nullptr;
    QLineEdit *rdt_zoom = nullptr, *rdt_down = nullptr;
    // Logo
    TFileEdit *rbdt_logo = nullptr;
    QSpinBox *rst_width = nullptr, *rst_height = nullptr;
    QLineEdit *rdt_link = nullptr;
    QRadioButton *rrb_ltop = nullptr, *rrb_lbottom = nullptr, *rrb_rtop = nullptr, *rrb_rbottom = nullptr;
    // Language
    QTreeWidget *tlv_language = nullptr;
    QPushButton *rbt_up = nullptr, *rbt_down = nullptr;
    // Bookmark
    QTreeWidget *tlv_bookmark = nullptr;
    QPushButton *rbt_add = nullptr, *rbt_insert = nullptr, *rbt_del = nullptr;
    // Content
    QTreeView *vts_content = nullptr;
    TTocModel *ContentModel = nullptr;
    QPushButton *rbt_addtoc = nullptr, *rbt_inserttoc = nullptr, *rbt_addsubtoc = nullptr, *rbt_deltoc = nullptr;

signals:
    // The user accepted the dialog: the project holds new settings.
    void settingsAccepted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildGeneralTab();
    void buildAdvancedTab();
    void buildNavigationTab();
    void buildLogoTab();
    void buildLanguageTab();
    void buildBookmarkTab();
    void buildContentTab();
    void showValues(const TSettingValues &values);
    void applyEnableRules();
    void selectTocNode(const QModelIndex &index);
    void reportError(const QString &text);

    QString m_bookXml;
    QString m_projectXml;
    bool m_fittingLogo = false;
};

// Shows the single settings dialog (made on first use) modally over owner for book and project
// with the page selected in the page strip; true when the user accepted it with OK, which also
// keeps the values for the preview build, the document import and batch publishing.
bool ShowSettingDialog(QWidget *owner, TMBook *book, TFBProject *project, int currentPage);
// The dialog when it exists.
TSettingForm *SettingForm();
// Frees the dialog when it exists (the main window closes).
void FreeSettingForm();
