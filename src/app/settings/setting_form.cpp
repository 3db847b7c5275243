/*
 * Builds the modal settings dialog for a book and its project, fills it from them, and on OK
 * validates the controls and writes the values back. Control flows from ShowSettingDialog, which
 * reuses one form instance, sets its Book, Project and CurrentPage, and runs it modally. Each
 * showEvent makes sure the template files exist, loads values through showValues, and re-applies
 * the enable rules. On OK, typed file paths are first copied into the work folder, then ReadValues
 * turns the controls into one TSettingValues, and SaveToBook applies it together with the
 * languages, bookmarks and table of contents. Templates are the same values saved to, and loaded
 * from, two fixed XML files.
 */
#include "app/settings/setting_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "app/generate_form.h"
#include "app/settings/setting_controls.h"
#include "app/settings/toc_tree.h"
#include "app/ui_language.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/fitting.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text_routines.h"
#include "engine/import/media_import.h"
#include "media/image_file.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "storage/default_project.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <type_traits>

namespace {

// Pairs of caption and patterns separated by '|'; qtFilter turns them into the ";;"-joined form
// the file dialogs are given.
const char *const BackgroundFileFilter =
    "Support file(*.swf;*.jpg;*.jpeg;*.png)|*.swf;*.jpg;*.jpeg;*.png|SWF file(*.swf)|*.swf|"
    "Image file(*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png";
// "Avaliable" is the caption users have always seen in this dialog.
const char *const LogoFileFilter = "Avaliable Files|*.jpg;*.jpeg;*.bmp;*.gif;*.tiff;*.png";

// Column numbers of tlv_bookmark, used both for layout and for reading an item's texts in
// BookmarkListRows and the delegate.
enum BookmarkColumn { BookmarkTitle = 0, BookmarkPage = 1, BookmarkColor = 2 };

// Returns the same pointer, so a `new` expression can be wrapped and named in one step; the name
// is set as Latin-1.
template <class Control> Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Switches start checked unless `on` says otherwise, so the navigation switches default to on
// while most book options pass false.
QCheckBox *newSwitch(QWidget *parent, const char *name, const QString &caption, bool on = true)
{
    auto *box = named(new QCheckBox(caption, parent), name);
    box->setChecked(on);
    return box;
}

QLabel *newLabel(QWidget *parent, const QString &caption)
{
    return new QLabel(caption, parent);
}

// Checks exactly `checked` among radios (none when it is null), which an exclusive group cannot
// be told directly.
void checkOneOf(std::initializer_list<QRadioButton *> radios, QRadioButton *checked)
{
    // Exclusivity is switched off around each setChecked so that an already checked radio can be
    // cleared, and switched back on so user clicks stay exclusive; with checked null every radio
    // ends unchecked.
    for (QRadioButton *radio : radios) {
        radio->setAutoExclusive(false);
        radio->setChecked(radio == checked);
        radio->setAutoExclusive(true);
    }
}

// The tab pages are small: group boxes sit close together and their rows closer.
QVBoxLayout *newPageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    return layout;
}

// Grid groups get separate row and column spacing; box layouts share one spacing. The choice is
// made at compile time from the template argument.
template <class Layout> Layout *newGroupLayout(QGroupBox *group)
{
    auto *layout = new Layout(group);
    layout->setContentsMargins(8, 2, 8, 4);
    if constexpr (std::is_same_v<Layout, QGridLayout>) {
        layout->setVerticalSpacing(3);
        layout->setHorizontalSpacing(6);
    } else {
        layout->setSpacing(4);
    }
    return layout;
}

// The result is the caption/pattern list joined with ";;", the separator Qt file dialogs expect
// between name filters.
QString qtFilter(const char *filter)
{
    return FileFilterToNameFilters(QString::fromLatin1(filter)).join(QStringLiteral(";;"));
}

// The bookmark list's cells: the colour column shows a swatch and is edited with a colour picker,
// the title and page with a borderless text box that keeps the old text when left empty.
class BookmarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the colour column is custom-painted; the title and page columns use the base painting
    // unchanged.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != BookmarkColor) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The copy is filled from the index and then its text cleared, so the stored number is not
        // drawn under the swatch.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        // An invalid index makes the base class draw only the cell's background and selection from
        // `plain`.
        QStyledItemDelegate::paint(painter, plain, QModelIndex());
        // The swatch is inset inside the cell; the extra pixel on the right and bottom leaves room
        // for the outline drawn by drawRect.
        const QRect swatch = option.rect.adjusted(2, 2, -3, -3);
        // The cell holds the colour as a decimal string of the 0x00BBGGRR value; for example "255"
        // gives 0xFF in the low byte, which toColor reads as full red. Text that is not a number
        // gives 0.
        painter->fillRect(swatch, TColorPicker::toColor(index.data().toString().toUInt()));
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawRect(swatch);
    }

    // Colour cells get a picker, every other cell a frameless line edit limited to
    // MaxCaptionLength characters.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() == BookmarkColor) {
            auto *picker = named(new TColorPicker(parent), "rcdt_bookmark");
            // commitData and closeEditor are signals of a non-const object, so the const method
            // needs a non-const pointer to emit them.
            auto *self = const_cast<BookmarkDelegate *>(this);
            // A single pick writes the colour back and closes the editor at once; the user does
            // not have to leave the cell.
            connect(picker, &TColorPicker::colorChanged, self, [self, picker] {
                emit self->commitData(picker);
                emit self->closeEditor(picker);
            });
            return picker;
        }
        auto *edit = named(new QLineEdit(parent), "tdt_bookmark");
        edit->setMaxLength(MaxCaptionLength);
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *picker = qobject_cast<TColorPicker *>(editor)) {
            // Blocks the picker's signals while its start value is set, so that if setColorValue
            // emits colorChanged the editor is not committed and closed before the user picks.
            const QSignalBlocker quiet(picker);
            picker->setColorValue(index.data().toString().toUInt());
            return;
        }
        static_cast<QLineEdit *>(editor)->setText(index.data().toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *picker = qobject_cast<TColorPicker *>(editor)) {
            // Stored back as the decimal string that paint and setEditorData read.
            model->setData(index, QString::number(picker->colorValue()));
            return;
        }
        const QString text = static_cast<QLineEdit *>(editor)->text();
        if (!text.isEmpty())
            model->setData(index, text);
    }
};

// One form shared by SettingForm, ShowSettingDialog and FreeSettingForm. A QPointer becomes null
// by itself when the form it points to is destroyed, so a deleted form is never handed out.
QPointer<TSettingForm> &settingForm()
{
    static QPointer<TSettingForm> form;
    return form;
}

} // namespace

// The dialog has a fixed layout: the tab widget and the four bottom buttons are placed by absolute
// geometry inside the skin frame, while each tab page uses layouts.
TSettingForm::TSettingForm(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("TSettingForm"));
    setWindowTitle(QStringLiteral("Setting"));
    resize(463, 502);
    // Every control of the dialog is parented to this body widget rather than to the form itself.
    QWidget *body = CreateSkinFrame(QStringLiteral("Setting"));

    AddCloseButton();

    rpc_setting = named(new QTabWidget(body), "rpc_setting");
    rpc_setting->setGeometry(8, 6, 447, 424);
    // Tabs are added in this order, which is the order the user sees; the Language tab is built
    // but hidden on each show.
    buildGeneralTab();
    buildAdvancedTab();
    buildNavigationTab();
    buildLogoTab();
    buildLanguageTab();
    buildBookmarkTab();
    buildContentTab();
    // Opens on General whatever tab was current when the last build step ran.
    rpc_setting->setCurrentIndex(0);

    rbt_save = named(new BitmapButton(body), "rbt_save");
    rbt_save->setText(QStringLiteral("Save  Template"));
    rbt_save->setGeometry(8, 438, 96, 22);
    rbt_load = named(new BitmapButton(body), "rbt_load");
    rbt_load->setText(QStringLiteral("Load  Template"));
    rbt_load->setGeometry(110, 438, 96, 22);
    rbt_ok = named(new BitmapButton(body), "rbt_ok");
    rbt_ok->setGeometry(325, 438, 61, 22);
    rbt_cancel = named(new BitmapButton(body), "rbt_cancel");
    rbt_cancel->setGeometry(394, 438, 61, 22);

    // The frame's close button, added by AddCloseButton, is wired to the same handler as Cancel,
    // so closing the window also ends with mrCancel.
    connect(rbt_ok, &QAbstractButton::clicked, this, &TSettingForm::rbt_okClick);
    connect(rbt_cancel, &QAbstractButton::clicked, this, &TSettingForm::rbt_cancelClick);
    connect(rbt_close, &QAbstractButton::clicked, this, &TSettingForm::rbt_cancelClick);
    connect(rbt_save, &QAbstractButton::clicked, this, &TSettingForm::rbt_saveClick);
    connect(rbt_load, &QAbstractButton::clicked, this, &TSettingForm::rbt_loadClick);

    // Must come before the two setBitmaps calls: the Save and Load template buttons copy whatever
    // bitmaps the skin gave rbt_ok, so reading them earlier would copy none.
    LoadFormSkin(this);
    rbt_save->setBitmaps(rbt_ok->upBitmap(), rbt_ok->downBitmap(), rbt_ok->hotBitmap());
    rbt_load->setBitmaps(rbt_ok->upBitmap(), rbt_ok->downBitmap(), rbt_ok->hotBitmap());
}

TSettingForm::~TSettingForm() = default;

// ---- building the tabs ----

void TSettingForm::buildGeneralTab()
{
    // Each tab page has no parent until addTab takes it into the tab widget.
    TabSheet1 = named(new QWidget, "TabSheet1");
    rpc_setting->addTab(TabSheet1, QStringLiteral("General"));
    auto *page = newPageLayout(TabSheet1);

    auto *size = named(new QGroupBox(QStringLiteral("Page Size"), TabSheet1), "rgp_size");
    auto *sizeGrid = newGroupLayout<QGridLayout>(size);
    rrt_auto = named(new QRadioButton(QStringLiteral("AutoFill"), size), "rrt_auto");
    // AutoFill is the start state; rrt_autoClick disables the width and height boxes while it
    // stays checked.
    rrt_auto->setChecked(true);
    rrt_custom = named(new QRadioButton(QStringLiteral("Customize"), size), "rrt_custom");
    rdt_width = named(new QLineEdit(size), "rdt_width");
    rdt_height = named(new QLineEdit(size), "rdt_height");
    sizeGrid->addWidget(rrt_auto, 0, 0);
    sizeGrid->addWidget(rrt_custom, 1, 0);
    sizeGrid->addWidget(newLabel(size, QStringLiteral("Width")), 1, 1, Qt::AlignRight);
    sizeGrid->addWidget(rdt_width, 1, 2);
    sizeGrid->addWidget(newLabel(size, QStringLiteral("Height")), 1, 3, Qt::AlignRight);
    sizeGrid->addWidget(rdt_height, 1, 4);
    sizeGrid->setColumnStretch(0, 1);
    page->addWidget(size);

    auto *pdf = named(new QGroupBox(QStringLiteral("PDF Setting"), TabSheet1), "rgp_pdf");
    auto *pdfGrid = newGroupLayout<QGridLayout>(pdf);
    rcbb_format = named(new QComboBox(pdf), "rcbb_format");
    rcbb_format->addItems({QStringLiteral("SWF"), QStringLiteral("JPEG")});
    rcbb_rasterize = named(new QComboBox(pdf), "rcbb_rasterize");
    rcbb_rasterize->addItems(
        {QStringLiteral("None"), QStringLiteral("Vector Shapes"), QStringLiteral("Vector Shapes & Text")});
    rcbb_quality = named(new QSpinBox(pdf), "rcbb_quality");
    // Range is set before the value so that 85 is not clamped by the spin box's default range.
    rcbb_quality->setRange(1, 100);
    rcbb_quality->setValue(85);
    rcb_content = newSwitch(pdf, "rcb_content", QStringLiteral("Extract table of content"));
    rcb_thumbnail = newSwitch(pdf, "rcb_thumbnail", QStringLiteral("Generate thumbnails for page quick preview"));
    pdfGrid->addWidget(newLabel(pdf, QStringLiteral("Render Profile")), 0, 0);
    pdfGrid->addWidget(rcbb_format, 0, 1);
    pdfGrid->addWidget(newLabel(pdf, QStringLiteral("Rasterize")), 0, 2, Qt::AlignRight);
    pdfGrid->addWidget(rcbb_rasterize, 0, 3);
    pdfGrid->addWidget(newLabel(pdf, QStringLiteral("Image Quality")), 1, 0);
    pdfGrid->addWidget(rcbb_quality, 1, 1);
    pdfGrid->addWidget(rcb_content, 2, 0, 1, 4);
    pdfGrid->addWidget(rcb_thumbnail, 3, 0, 1, 4);
    pdfGrid->setColumnStretch(1, 1);
    pdfGrid->setColumnStretch(3, 2);
    page->addWidget(pdf);

    auto *title = named(new QGroupBox(QStringLiteral("Title Option"), TabSheet1), "rgp_title");
    auto *titleGrid = newGroupLayout<QGridLayout>(title);
    rdt_text = named(new QLineEdit(title), "rdt_text");
    rdt_url = named(new QLineEdit(title), "rdt_url");
    rdt_text->setMaxLength(MaxCaptionLength);
    rdt_url->setMaxLength(MaxOtherTextLength);
    rfcb_font = named(new QComboBox(title), "rfcb_font");
    // Editable, so any font name can be typed; the text is stored as is, even if no installed
    // family matches.
    rfcb_font->setEditable(true);
    rfcb_font->addItems(QFontDatabase::families());
    rfcb_font->setCurrentText(QStringLiteral("Tahoma"));
    // Builds one checkable toggle whose own caption font shows the style it stands for; setStyle
    // is any callable that changes a QFont in place.
    auto style = [title](const char *name, const QString &caption, auto setStyle) {
        auto *button = named(new QToolButton(title), name);
        button->setText(caption);
        button->setCheckable(true);
        button->setFixedSize(24, 22);
        QFont font = button->font();
        setStyle(font);
        button->setFont(font);
        return button;
    };
    rbt_bold = style("rbt_bold", QStringLiteral("B"), [](QFont &f) { f.setBold(true); });
    rbt_in = style("rbt_in", QStringLiteral("I"), [](QFont &f) { f.setItalic(true); });
    rbt_line = style("rbt_line", QStringLiteral("U"), [](QFont &f) { f.setUnderline(true); });
    rcb_size = named(new QComboBox(title), "rcb_size");
    // Editable, so the size may be any text; ReadValues rejects it with LANG_SETTING_NOT_NUMBER
    // when it does not parse as an integer.
    rcb_size->setEditable(true);
    for (int size : {8, 9, 10, 12, 14, 16, 18, 20, 24, 30, 36})
        rcb_size->addItem(QString::number(size));
    rcb_size->setCurrentText(QStringLiteral("12"));
    rcbb_color = named(new TColorPicker(title), "rcbb_color");
    titleGrid->addWidget(newLabel(title, QStringLiteral("Text")), 0, 0);
    titleGrid->addWidget(rdt_text, 0, 1, 1, 5);
    titleGrid->addWidget(newLabel(title, QStringLiteral("URL")), 1, 0);
    titleGrid->addWidget(rdt_url, 1, 1, 1, 5);
    titleGrid->addWidget(newLabel(title, QStringLiteral("Font")), 2, 0);
    titleGrid->addWidget(rfcb_font, 2, 1, 1, 2);
    auto *styles = new QHBoxLayout;
    styles->setSpacing(2);
    styles->addWidget(rbt_bold);
    styles->addWidget(rbt_in);
    styles->addWidget(rbt_line);
    styles->addStretch();
    titleGrid->addLayout(styles, 2, 3, 1, 3);
    titleGrid->addWidget(newLabel(title, QStringLiteral("Size")), 3, 0);
    titleGrid->addWidget(rcb_size, 3, 1);
    titleGrid->addWidget(newLabel(title, QStringLiteral("Color")), 3, 2, Qt::AlignRight);
    titleGrid->addWidget(rcbb_color, 3, 3, 1, 3);
    titleGrid->setColumnStretch(1, 1);
    titleGrid->setColumnStretch(3, 1);
    page->addWidget(title);
    page->addStretch();

    // Both radios share one handler because it reads only rrt_auto's state; clicked is not emitted
    // by setChecked, so loading values does not reach it.
    connect(rrt_auto, &QAbstractButton::clicked, this, &TSettingForm::rrt_autoClick);
    connect(rrt_custom, &QAbstractButton::clicked, this, &TSettingForm::rrt_autoClick);
    // Changing the profile re-runs the rule that Rasterize is enabled only for index 0, the "SWF"
    // entry.
    connect(rcbb_format, &QComboBox::currentIndexChanged, this, &TSettingForm::rcbb_formatChange);
}

void TSettingForm::buildAdvancedTab()
{
    TabSheet2 = named(new QWidget, "TabSheet2");
    rpc_setting->addTab(TabSheet2, QStringLiteral("Advanced"));
    auto *page = newPageLayout(TabSheet2);

    auto *book = named(new QGroupBox(QStringLiteral("Book Option"), TabSheet2), "rgp_book");
    auto *grid = newGroupLayout<QGridLayout>(book);
    rcb_hardcover = newSwitch(book, "rcb_hardcover", QStringLiteral("Hard Cover"), false);
    rcb_right2left = newSwitch(book, "rcb_right2left", QStringLiteral("Right To Left"), false);
    rcb_hardpage = newSwitch(book, "rcb_hardpage", QStringLiteral("Hard Page"), false);
    rcb_autoplay = newSwitch(book, "rcb_autoplay", QStringLiteral("Autoplay in start"), false);
    rcb_center = newSwitch(book, "rcb_center", QStringLiteral("Center book when closed"));
    rcb_center->setToolTip(QStringLiteral("If true, the book will move to center when it is closed."));
    rcb_sound = newSwitch(book, "rcb_sound", QStringLiteral("Enable Page Flip Sounds"));
    rcb_sound->setToolTip(QStringLiteral("Play sounds when dragging / turning pages."));
    rcb_repeat = newSwitch(book, "rcb_repeat", QStringLiteral("Repeat Play"), false);
    rcb_password = newSwitch(book, "rcb_password", QStringLiteral("Password"), false);
    rdt_password = named(new QLineEdit(book), "rdt_password");
    rdt_password->setEchoMode(QLineEdit::Password);
    // The password box accepts at most 16 characters.
    rdt_password->setMaxLength(16);
    lb_passowrd = named(newLabel(book, QStringLiteral("Start Page")), "lb_passowrd");
    rst_startpage = named(new QSpinBox(book), "rst_startpage");
    // Start page runs from 0 to 100; the box is enabled only while the Password switch is on.
    rst_startpage->setRange(0, 100);
    rst_startpage->setValue(1);
    // Range is set before the value because setValue clamps to the range in force, and a
    // QDoubleSpinBox's default maximum is below 100; every box shows one decimal and steps by 0.1.
    auto decimal = [book](const char *name, double low, double high, double value) {
        auto *box = named(new QDoubleSpinBox(book), name);
        box->setDecimals(1);
        box->setSingleStep(0.1);
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    rst_duation = decimal("rst_duation", 0.1, 100, 3);
    rst_thickness = decimal("rst_thickness", 0, 5, 0.3);
    // Flip speed runs from 0 to 1; per the tooltip, 1 means the flip is instant.
    rst_speed = decimal("rst_speed", 0, 1, 1);
    rst_speed->setToolTip(QStringLiteral("1 means instant."));
    rdt_google = named(new QLineEdit(book), "rdt_google");
    rdt_google->setMaxLength(MaxOtherTextLength);
    rdt_google->setPlaceholderText(QStringLiteral("UA-xxxxx-yy"));
    rdt_google->setToolTip(QStringLiteral("UA-xxxxx-yy"));

    grid->addWidget(rcb_hardcover, 0, 0, 1, 2);
    grid->addWidget(rcb_right2left, 0, 2, 1, 2);
    grid->addWidget(rcb_hardpage, 1, 0, 1, 2);
    grid->addWidget(rcb_autoplay, 1, 2, 1, 2);
    grid->addWidget(rcb_center, 2, 0, 1, 2);
    grid->addWidget(rcb_sound, 2, 2, 1, 2);
    grid->addWidget(rcb_repeat, 3, 0, 1, 2);
    grid->addWidget(rcb_password, 4, 0);
    grid->addWidget(rdt_password, 4, 1);
    grid->addWidget(lb_passowrd, 4, 2, Qt::AlignRight);
    grid->addWidget(rst_startpage, 4, 3);
    grid->addWidget(newLabel(book, QStringLiteral("Auto Flip Duration")), 5, 0);
    grid->addWidget(rst_duation, 5, 1);
    grid->addWidget(newLabel(book, QStringLiteral("Page Thickness")), 5, 2, Qt::AlignRight);
    grid->addWidget(rst_thickness, 5, 3);
    grid->addWidget(newLabel(book, QStringLiteral("Flip Speed")), 6, 0);
    grid->addWidget(rst_speed, 6, 1);
    grid->addWidget(newLabel(book, QStringLiteral("Google Analytics")), 6, 2, Qt::AlignRight);
    grid->addWidget(rdt_google, 6, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    page->addWidget(book);

    auto *margin = named(new QGroupBox(QStringLiteral("Margin"), TabSheet2), "rgp_margin");
    auto *row = newGroupLayout<QHBoxLayout>(margin);
    // Adds a label and a stretching spin box to the margin row and returns the box; the full int
    // range lets any stored margin, negative ones too, show without being clamped.
    auto side = [margin, row](const char *name, const QString &caption, int value) {
        auto *box = named(new QSpinBox(margin), name);
        box->setRange(INT_MIN, INT_MAX);
        box->setValue(value);
        box->setMinimumWidth(50);
        row->addWidget(newLabel(margin, caption));
        row->addWidget(box, 1);
        return box;
    };
    rst_left = side("rst_left", QStringLiteral("Left"), 20);
    rst_right = side("rst_right", QStringLiteral("Right"), 20);
    rst_top = side("rst_top", QStringLiteral("Top"), 70);
    rst_bottom = side("rst_bottom", QStringLiteral("Bottom"), 75);
    page->addWidget(margin);

    auto *background = named(new QGroupBox(QStringLiteral("Background"), TabSheet2), "rgp_background");
    auto *bg = newGroupLayout<QGridLayout>(background);
    rrb_background = named(new QRadioButton(QStringLiteral("Background Color"), background), "rrb_background");
    rrb_image = named(new QRadioButton(QStringLiteral("Use Image"), background), "rrb_image");
    rrb_image->setChecked(true);
    rcbb_backcolor = named(new TColorPicker(background), "rcbb_backcolor");
    rcb_color = newSwitch(background, "rcb_color", QStringLiteral("Gradient"));
    rcbb_frontcolor = named(new TColorPicker(background), "rcbb_frontcolor");
    rcbb_colorstyle = named(new QComboBox(background), "rcbb_colorstyle");
    // The style list shows GradientEntries, while values are stored and read as GradientTypes at
    // the same index, so the two lists must stay in step.
    rcbb_colorstyle->addItems(GradientEntries);
    rbdt_file = named(new TFileEdit(background), "rbdt_file");
    rcbb_fill = named(new QComboBox(background), "rcbb_fill");
    // Fill texts are both shown and stored; FillEntries is used for addItems, for indexOf on load
    // and for value on read.
    rcbb_fill->addItems(FillEntries);
    rcbb_fill->setCurrentIndex(1);
    rtb_back = named(new QSlider(Qt::Horizontal, background), "rtb_back");
    // The slider shows the complement of the stored alpha: alpha 80 is shown as 20 and labelled
    // "20%".
    rtb_back->setRange(0, 100);
    rtb_back->setToolTip(QStringLiteral("Background transparency"));
    lb_percent = named(newLabel(background, QStringLiteral("0%")), "lb_percent");
    lb_percent->setMinimumWidth(30);

    bg->addWidget(rrb_background, 0, 0);
    bg->addWidget(rcbb_backcolor, 0, 1);
    bg->addWidget(rcb_color, 0, 2);
    bg->addWidget(rcbb_frontcolor, 0, 3);
    bg->addWidget(newLabel(background, QStringLiteral("Style")), 1, 2);
    bg->addWidget(rcbb_colorstyle, 1, 3);
    bg->addWidget(rrb_image, 2, 0);
    bg->addWidget(rbdt_file, 2, 1, 1, 3);
    bg->addWidget(newLabel(background, QStringLiteral("Fill")), 3, 0, Qt::AlignRight);
    bg->addWidget(rcbb_fill, 3, 1);
    auto *alpha = new QHBoxLayout;
    alpha->addWidget(rtb_back, 1);
    alpha->addWidget(lb_percent);
    bg->addLayout(alpha, 3, 2, 1, 2);
    bg->setColumnStretch(1, 1);
    bg->setColumnStretch(3, 1);
    page->addWidget(background);
    page->addStretch();

    connect(rcb_password, &QAbstractButton::clicked, this, &TSettingForm::rcb_passwordClick);
    // Both background radios share one handler, which reads each radio's state itself.
    connect(rrb_background, &QAbstractButton::clicked, this, &TSettingForm::rrb_imageClick);
    connect(rrb_image, &QAbstractButton::clicked, this, &TSettingForm::rrb_imageClick);
    connect(rtb_back, &QSlider::valueChanged, this, &TSettingForm::rtb_backChange);
    // Only the browse button is wired here; a path typed into the box is copied into the work
    // folder on OK by PlaceTypedFiles.
    connect(rbdt_file, &TFileEdit::buttonClicked, this, &TSettingForm::rbdt_fileButtonClick);
}

void TSettingForm::buildNavigationTab()
{
    TabSheet6 = named(new QWidget, "TabSheet6");
    rpc_setting->addTab(TabSheet6, QStringLiteral("Navigation"));
    auto *page = newPageLayout(TabSheet6);
    auto *group = named(new QGroupBox(QStringLiteral("Navigation Buttons"), TabSheet6), "rgp_navigation");
    auto *grid = newGroupLayout<QGridLayout>(group);
    // "&&" shows one ampersand.
    rcb_fullscreen = newSwitch(group, "rcb_fullscreen", QStringLiteral("Fullscreen && Exit Fullscreen"));
    rcb_music = newSwitch(group, "rcb_music", QStringLiteral("Music"));
    rcb_playstop = newSwitch(group, "rcb_playstop", QStringLiteral("Play && Stop"));
    rcb_prenext = newSwitch(group, "rcb_prenext", QStringLiteral("Previous && Next"));
    rcb_cover = newSwitch(group, "rcb_cover", QStringLiteral("FrontCover && BackCover"));
    rcb_print = newSwitch(group, "rcb_print", QStringLiteral("Print"));
    rcb_search = newSwitch(group, "rcb_search", QStringLiteral("Search"));
    rcb_share = newSwitch(group, "rcb_share", QStringLiteral("Share"));
    rcb_thumb = newSwitch(group, "rcb_thumb", QStringLiteral("Thumbnail"));
    rcb_table = newSwitch(group, "rcb_table", QStringLiteral("Table of content"));
    rcb_bookmark = newSwitch(group, "rcb_bookmark", QStringLiteral("Bookmarks"));
    rcb_zoom = newSwitch(group, "rcb_zoom", QStringLiteral("ZoomIn && Zoom Out"));
    rcb_savepdf = newSwitch(group, "rcb_savepdf", QStringLiteral("Download"));
    // rcb_zoom and rcb_savepdf are left out of the grid loop because each sits on its own row
    // above the box it controls.
    const QList<QCheckBox *> switches = {rcb_fullscreen, rcb_music, rcb_playstop, rcb_prenext, rcb_cover,   rcb_print,
                                         rcb_search,     rcb_share, rcb_thumb,    rcb_table,   rcb_bookmark};
    for (int i = 0; i < switches.size(); ++i)
        grid->addWidget(switches[i], i / 2, (i % 2) * 2, 1, 2);
    // First free row under the switch grid: with 11 switches, (11 + 1) / 2 = 6, so Zoom takes row
    // 6, the zoom step row 7, Download row 8 and its URL row 9.
    const int row = static_cast<int>((switches.size() + 1) / 2);
    lb_step = named(newLabel(group, QStringLiteral("Zoom step")), "lb_step");
    rdt_zoom = named(new QLineEdit(QStringLiteral("0.5, 1, 3, 5"), group), "rdt_zoom");
    rdt_zoom->setToolTip(QStringLiteral("0.5, 2, 4"));
    rdt_down = named(new QLineEdit(group), "rdt_down");
    rdt_zoom->setMaxLength(MaxOtherTextLength);
    rdt_down->setMaxLength(MaxOtherTextLength);
    rdt_down->setToolTip(QStringLiteral("Input the download URL"));
    rdt_down->setPlaceholderText(QStringLiteral("Input the download URL"));
    grid->addWidget(rcb_zoom, row, 0, 1, 4);
    auto *zoom = new QHBoxLayout;
    zoom->setContentsMargins(20, 0, 0, 0);
    zoom->setSpacing(8);
    // Pins the label to its natural width, so the stretching zoom box cannot squeeze it.
    lb_step->setMinimumWidth(lb_step->sizeHint().width());
    zoom->addWidget(lb_step);
    zoom->addWidget(rdt_zoom, 1);
    grid->addLayout(zoom, row + 1, 0, 1, 4);
    grid->addWidget(rcb_savepdf, row + 2, 0, 1, 4);
    auto *down = new QHBoxLayout;
    down->setContentsMargins(20, 0, 0, 0);
    down->addWidget(rdt_down, 1);
    grid->addLayout(down, row + 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    page->addWidget(group);
    page->addStretch();

    // Carried through the dialog for the project, never shown.
    rcb_exe = newSwitch(TabSheet6, "rcb_exe", QStringLiteral("EXE"), false);
    // They have no layout and are hidden, so the page never shows them, yet showValues and
    // ReadValues still carry their checked state.
    rcb_zip = newSwitch(TabSheet6, "rcb_zip", QStringLiteral("ZIP"), false);
    rcb_exe->hide();
    rcb_zip->hide();

    connect(rcb_zoom, &QAbstractButton::clicked, this, &TSettingForm::rcb_zoomClick);
    connect(rcb_savepdf, &QAbstractButton::clicked, this, &TSettingForm::rcb_savepdfClick);
}

void TSettingForm::buildLogoTab()
{
    TabSheet3 = named(new QWidget, "TabSheet3");
    rpc_setting->addTab(TabSheet3, QStringLiteral("Logo"));
    auto *page = newPageLayout(TabSheet3);
    auto *option = named(new QGroupBox(QStringLiteral("Logo Option"), TabSheet3), "rgp_logo");
    auto *grid = newGroupLayout<QGridLayout>(option);
    rbdt_logo = named(new TFileEdit(option), "rbdt_logo");
    rst_width = named(new QSpinBox(option), "rst_width");
    rst_height = named(new QSpinBox(option), "rst_height");
    for (QSpinBox *box : {rst_width, rst_height}) {
        // Both logo size boxes take 1 to 1000; rbdt_logoChange overwrites them with the fitted
        // size when a readable image path is entered.
        box->setRange(1, 1000);
        box->setValue(1);
    }
    rdt_link = named(new QLineEdit(QStringLiteral("http://"), option), "rdt_link");
    rdt_link->setMaxLength(MaxOtherTextLength);
    grid->addWidget(newLabel(option, QStringLiteral("Image File")), 0, 0);
    grid->addWidget(rbdt_logo, 0, 1, 1, 3);
    grid->addWidget(newLabel(option, QStringLiteral("Width")), 1, 0);
    grid->addWidget(rst_width, 1, 1);
    grid->addWidget(newLabel(option, QStringLiteral("Height")), 1, 2, Qt::AlignRight);
    grid->addWidget(rst_height, 1, 3);
    grid->addWidget(newLabel(option, QStringLiteral("Link Target")), 2, 0);
    grid->addWidget(rdt_link, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    page->addWidget(option);

    auto *position = named(new QGroupBox(QStringLiteral("Position"), TabSheet3), "rgp_position");
    auto *corners = newGroupLayout<QGridLayout>(position);
    rrb_ltop = named(new QRadioButton(QStringLiteral("Left Top"), position), "rrb_ltop");
    rrb_lbottom = named(new QRadioButton(QStringLiteral("Left Bottom"), position), "rrb_lbottom");
    rrb_rtop = named(new QRadioButton(QStringLiteral("Right Top"), position), "rrb_rtop");
    rrb_rbottom = named(new QRadioButton(QStringLiteral("Right Bottom"), position), "rrb_rbottom");
    rrb_ltop->setChecked(true);
    corners->addWidget(rrb_ltop, 0, 0);
    corners->addWidget(rrb_rtop, 0, 1);
    corners->addWidget(rrb_lbottom, 1, 0);
    corners->addWidget(rrb_rbottom, 1, 1);
    page->addWidget(position);
    page->addStretch();

    connect(rbdt_logo, &TFileEdit::buttonClicked, this, &TSettingForm::rbdt_logoButtonClick);
    // Every text change, typed or set, runs the size fitting in rbdt_logoChange.
    connect(rbdt_logo, &TFileEdit::textChanged, this, &TSettingForm::rbdt_logoChange);
}

namespace {
// All list buttons share a 96-pixel minimum width; the Content tab lowers it again so its four
// buttons fit on one row.
QPushButton *listButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *button = named(new QPushButton(caption, parent), name);
    button->setToolTip(hint);
    button->setMinimumWidth(96);
    return button;
}
} // namespace

void TSettingForm::buildLanguageTab()
{
    TabSheet4 = named(new QWidget, "TabSheet4");
    rpc_setting->addTab(TabSheet4, QStringLiteral("Language"));
    auto *page = newPageLayout(TabSheet4);
    auto *group = named(new QGroupBox(QStringLiteral("Select Language"), TabSheet4), "rgp_language");
    auto *row = newGroupLayout<QHBoxLayout>(group);
    tlv_language = named(new QTreeWidget(group), "tlv_language");
    tlv_language->setHeaderLabels({QStringLiteral("Language")});
    tlv_language->setColumnWidth(0, 240);
    tlv_language->setRootIsDecorated(false);
    tlv_language->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No editing of language names; the check boxes still toggle, since ItemIsUserCheckable needs
    // no edit trigger.
    tlv_language->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rbt_up = listButton(group, "rbt_up", QStringLiteral("Up"), QStringLiteral("Move up"));
    rbt_down = listButton(group, "rbt_down", QStringLiteral("Down"), QStringLiteral("Move down"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(rbt_up);
    buttons->addWidget(rbt_down);
    buttons->addStretch();
    row->addWidget(tlv_language, 1);
    row->addLayout(buttons);
    page->addWidget(group);

    connect(rbt_up, &QAbstractButton::clicked, this, &TSettingForm::rbt_upClick);
    connect(rbt_down, &QAbstractButton::clicked, this, &TSettingForm::rbt_downClick);
}

void TSettingForm::buildBookmarkTab()
{
    TabSheet5 = named(new QWidget, "TabSheet5");
    rpc_setting->addTab(TabSheet5, QStringLiteral("Bookmark"));
    auto *page = newPageLayout(TabSheet5);
    auto *group = named(new QGroupBox(QStringLiteral("Bookmark Editor"), TabSheet5), "rgp_bookmark");
    auto *column = newGroupLayout<QVBoxLayout>(group);
    tlv_bookmark = named(new QTreeWidget(group), "tlv_bookmark");
    tlv_bookmark->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Page"), QStringLiteral("Color")});
    tlv_bookmark->setRootIsDecorated(false);
    tlv_bookmark->setColumnWidth(BookmarkTitle, 230);
    tlv_bookmark->setColumnWidth(BookmarkPage, 60);
    tlv_bookmark->setColumnWidth(BookmarkColor, 80);
    tlv_bookmark->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets Delete remove several bookmarks at once.
    tlv_bookmark->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlv_bookmark->setEditTriggers(QAbstractItemView::DoubleClicked);
    // The tree owns the delegate, which supplies the swatches and the colour picker editor for the
    // Color column.
    tlv_bookmark->setItemDelegate(new BookmarkDelegate(tlv_bookmark));
    rbt_add = listButton(group, "rbt_add", QStringLiteral("Append"), QStringLiteral("Append a new bookmark"));
    rbt_insert = listButton(group, "rbt_insert", QStringLiteral("Insert"), QStringLiteral("Insert a new bookmark"));
    rbt_del = listButton(group, "rbt_del", QStringLiteral("Delete"), QStringLiteral("Delete the selected bookmark"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(rbt_add);
    buttons->addWidget(rbt_insert);
    buttons->addWidget(rbt_del);
    buttons->addStretch();
    column->addWidget(tlv_bookmark, 1);
    column->addLayout(buttons);
    page->addWidget(group);

    connect(rbt_add, &QAbstractButton::clicked, this, &TSettingForm::rbt_addClick);
    connect(rbt_insert, &QAbstractButton::clicked, this, &TSettingForm::rbt_insertClick);
    connect(rbt_del, &QAbstractButton::clicked, this, &TSettingForm::rbt_delClick);
}

void TSettingForm::buildContentTab()
{
    TabSheet7 = named(new QWidget, "TabSheet7");
    rpc_setting->addTab(TabSheet7, QStringLiteral("Content"));
    auto *page = newPageLayout(TabSheet7);
    auto *group = named(new QGroupBox(QStringLiteral("Table of Content"), TabSheet7), "rgp_content");
    auto *column = newGroupLayout<QVBoxLayout>(group);
    // The model is parented to the form, not to the view, and is what LoadToc and SaveToc read
    // from and write to.
    ContentModel = named(new TTocModel(this), "ContentModel");
    vts_content = named(new QTreeView(group), "vts_content");
    vts_content->setModel(ContentModel);
    vts_content->setItemDelegate(new TPropertyEditLink(vts_content));
    // Column widths use the model's own column constants, so they follow TTocModel's column order.
    vts_content->setColumnWidth(TTocModel::TitleColumn, 300);
    vts_content->setColumnWidth(TTocModel::PageColumn, 60);
    vts_content->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vts_content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A node that receives the focus is edited at once.
    vts_content->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    rbt_addtoc = listButton(group, "rbt_addtoc", QStringLiteral("Append"), QStringLiteral("Append a new outline"));
    rbt_inserttoc =
        listButton(group, "rbt_inserttoc", QStringLiteral("Insert"), QStringLiteral("Insert a new outline"));
    rbt_addsubtoc =
        listButton(group, "rbt_addsubtoc", QStringLiteral("Child"), QStringLiteral("Insert a child outline"));
    rbt_deltoc =
        listButton(group, "rbt_deltoc", QStringLiteral("Delete"), QStringLiteral("Delete the selected outline"));
    for (QPushButton *button : {rbt_addtoc, rbt_inserttoc, rbt_addsubtoc, rbt_deltoc}) {
        // Undoes listButton's 96-pixel minimum so the four outline buttons share the row.
        button->setMinimumWidth(0);
        button->setFocusPolicy(Qt::NoFocus); // the tree keeps its focused node while they act on it
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(rbt_addtoc);
    buttons->addWidget(rbt_inserttoc);
    buttons->addWidget(rbt_addsubtoc);
    buttons->addWidget(rbt_deltoc);
    column->addWidget(vts_content, 1);
    column->addLayout(buttons);
    page->addWidget(group);

    connect(rbt_addtoc, &QAbstractButton::clicked, this, &TSettingForm::rbt_addtocClick);
    connect(rbt_inserttoc, &QAbstractButton::clicked, this, &TSettingForm::rbt_inserttocClick);
    connect(rbt_addsubtoc, &QAbstractButton::clicked, this, &TSettingForm::rbt_addsubtocClick);
    connect(rbt_deltoc, &QAbstractButton::clicked, this, &TSettingForm::rbt_deltocClick);
}

// ---- showing ----

void TSettingForm::showEvent(QShowEvent *event)
{
    // The steps run in this order: template files must exist before a Load Template click, values
    // must be shown before the enable rules read the controls, and the rules must run because
    // setChecked emits no clicked signal.
    TBaseForm::showEvent(event);
    InitTemplates();
    LoadFromBook(Book, Project);
    applyEnableRules();
    // The Language tab is hidden on every show; its list is still loaded and its rows still saved.
    rpc_setting->setTabVisible(rpc_setting->indexOf(TabSheet4), false);
}

// A null book or project is replaced by a default one that lives only for this call, so the dialog
// then shows default values.
void TSettingForm::LoadFromBook(const TMBook *book, const TFBProject *project)
{
    std::unique_ptr<TMBook> tempBook;
    std::unique_ptr<TFBProject> tempProject;
    if (!book) {
        CreateDefaultBook(tempBook);
        book = tempBook.get();
    }
    if (!project) {
        CreateDefaultProject(tempProject);
        project = tempProject.get();
    }
    // Values come from the book passed in, but the bookmarks and table of contents below come from
    // the Book member, so loading a template also reloads the open book's bookmarks and the TOC
    // file.
    showValues(SettingValuesFromBook(*book, *project));
    LoadLanguages(book);

    if (Book) {
        LoadBookmarks(*Book);
        LoadToc();
    }
}

void TSettingForm::showValues(const TSettingValues &v)
{
    // AutoFill wins when both flags are set; with neither set both radios end unchecked.
    checkOneOf({rrt_auto, rrt_custom}, v.autoFill ? rrt_auto : v.customSize ? rrt_custom : nullptr);
    rdt_width->setText(QString::number(v.pageWidth));
    rdt_height->setText(QString::number(v.pageHeight));
    rcbb_format->setCurrentIndex(v.pageFormat);
    rcbb_rasterize->setCurrentIndex(v.rasterizeMode);
    rcbb_quality->setValue(v.quality);
    rcb_content->setChecked(v.extractToc);
    rcb_thumbnail->setChecked(v.genThumbnail);
    rdt_text->setText(v.titleText);
    rdt_url->setText(v.titleUrl);
    rfcb_font->setCurrentText(v.titleFont);
    rbt_bold->setChecked(v.titleBold);
    rbt_in->setChecked(v.titleItalic);
    rbt_line->setChecked(v.titleUnderline);
    rcb_size->setCurrentText(QString::number(v.titleSize));
    // Colours are kept as RGB in the values and as 0x00BBGGRR in the pickers, so every colour is
    // converted on the way in and out.
    rcbb_color->setColorValue(RgbToBgr(v.titleColor));

    rcb_hardcover->setChecked(v.hardcover);
    rcb_right2left->setChecked(v.right2left);
    rcb_hardpage->setChecked(v.hardpage);
    rcb_autoplay->setChecked(v.autoplay);
    rcb_password->setChecked(v.usePassword);
    rdt_password->setText(v.password);
    rst_startpage->setValue(v.startPage);
    rst_duation->setValue(v.slideDelay);
    rst_thickness->setValue(v.pageThickness);
    rst_speed->setValue(v.dragSpeed);
    rcb_center->setChecked(v.centerCovers);
    rcb_sound->setChecked(v.pageSounds);
    rcb_repeat->setChecked(v.slideRepeat);
    rdt_google->setText(v.gaAccount);
    rst_left->setValue(v.marginLeft);
    rst_right->setValue(v.marginRight);
    rst_top->setValue(v.marginTop);
    rst_bottom->setValue(v.marginBottom);
    checkOneOf({rrb_background, rrb_image}, v.useImage ? rrb_image : rrb_background);
    rcbb_backcolor->setColorValue(RgbToBgr(v.backColor));
    rcb_color->setChecked(v.useGradient);
    rcbb_frontcolor->setColorValue(RgbToBgr(v.frontColor));
    // A stored gradient type not in GradientTypes gives index -1, which leaves the list blank.
    rcbb_colorstyle->setCurrentIndex(GradientTypes.indexOf(v.gradientType));
    rbdt_file->setText(v.backgroundFile);
    // An unknown fill text gives index -1 and shows blank; rrb_imageClick sets a fill only when
    // the user clicks Use Image.
    rcbb_fill->setCurrentIndex(FillEntries.indexOf(v.fillType));
    rtb_back->setValue(100 - v.alpha);
    // valueChanged fires only when the value differs, so the label is refreshed directly to match
    // the slider in every case.
    rtb_backChange();

    rcb_fullscreen->setChecked(v.fullscreen);
    rcb_music->setChecked(v.music);
    rcb_playstop->setChecked(v.playStop);
    rcb_prenext->setChecked(v.prevNext);
    rcb_cover->setChecked(v.cover);
    rcb_print->setChecked(v.print);
    rcb_search->setChecked(v.search);
    rcb_share->setChecked(v.share);
    rcb_thumb->setChecked(v.thumbnail);
    rcb_table->setChecked(v.toc);
    rcb_bookmark->setChecked(v.bookmarks);
    rcb_zoom->setChecked(v.zoom);
    rcb_savepdf->setChecked(v.download);
    rdt_zoom->setText(v.zoomSnap);
    rdt_down->setText(v.downloadUrl);
    rcb_exe->setChecked(v.exeVersion);
    rcb_zip->setChecked(v.zipVersion);

    // The path first: fitting it sets the boxes, which then show the stored size.
    rbdt_logo->setText(v.logoFile);
    rst_width->setValue(v.logoWidth);
    rst_height->setValue(v.logoHeight);
    rdt_link->setText(v.logoUrl);
    // v.logoCorner picks a radio by its position in this array; LogoNone leaves all four
    // unchecked.
    QRadioButton *corners[] = {rrb_ltop, rrb_lbottom, rrb_rtop, rrb_rbottom};
    checkOneOf({rrb_ltop, rrb_lbottom, rrb_rtop, rrb_rbottom},
               v.logoCorner == LogoNone ? nullptr : corners[v.logoCorner]);
}

void TSettingForm::LoadLanguages(const TMBook *book)
{
    std::unique_ptr<TMBook> temp;
    // With no book a default one is used, so the list still shows the rows LanguageRowsForBook
    // gives for defaults.
    if (!book) {
        CreateDefaultBook(temp);
        book = temp.get();
    }
    tlv_language->clear();
    for (const LanguageRow &row : LanguageRowsForBook(*book)) {
        auto *item = new QTreeWidgetItem(tlv_language, {row.code});
        // Checkable but not editable; the check state is what LanguageListRows reads back as
        // row.checked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
}

TSettingValues TSettingForm::ReadValues() const
{
    // Fields are read in the order of the tabs, and the first failing parse throws a TovexError
    // before any later field is read.
    TSettingValues v;
    v.autoFill = rrt_auto->isChecked();
    v.customSize = rrt_custom->isChecked();
    // Width and height are parsed whenever AutoFill is off, including the case where neither size
    // radio is checked; with AutoFill on they keep their defaults.
    if (!v.autoFill) {
        if (!TryParseInt(rdt_width->text().trimmed(), v.pageWidth) ||
            !TryParseInt(rdt_height->text().trimmed(), v.pageHeight))
            throw TovexError(QStringLiteral("Input format error!"));
    }
    v.pageFormat = rcbb_format->currentIndex();
    v.rasterizeMode = rcbb_rasterize->currentIndex();
    v.quality = rcbb_quality->value();
    v.extractToc = rcb_content->isChecked();
    v.genThumbnail = rcb_thumbnail->isChecked();
    v.titleText = rdt_text->text();
    v.titleUrl = rdt_url->text();
    v.titleFont = rfcb_font->currentText();
    v.titleBold = rbt_bold->isChecked();
    v.titleItalic = rbt_in->isChecked();
    v.titleUnderline = rbt_line->isChecked();
    if (!TryParseInt(rcb_size->currentText().trimmed(), v.titleSize))
        throw TovexError(FormatLangText(QStringLiteral("LANG_SETTING_NOT_NUMBER"), rcb_size->currentText()));
    // The size read here may be any integer; OK limits only width and height.
    v.titleColor = BgrToRgb(rcbb_color->colorValue());

    v.hardcover = rcb_hardcover->isChecked();
    v.right2left = rcb_right2left->isChecked();
    v.hardpage = rcb_hardpage->isChecked();
    v.autoplay = rcb_autoplay->isChecked();
    v.usePassword = rcb_password->isChecked();
    v.password = rdt_password->text();
    v.startPage = rst_startpage->value();
    v.slideDelay = rst_duation->value();
    v.pageThickness = rst_thickness->value();
    v.dragSpeed = rst_speed->value();
    v.centerCovers = rcb_center->isChecked();
    v.pageSounds = rcb_sound->isChecked();
    v.slideRepeat = rcb_repeat->isChecked();
    v.gaAccount = rdt_google->text();
    v.marginLeft = rst_left->value();
    v.marginRight = rst_right->value();
    v.marginTop = rst_top->value();
    v.marginBottom = rst_bottom->value();
    v.useImage = rrb_image->isChecked();
    v.backColor = BgrToRgb(rcbb_backcolor->colorValue());
    v.frontColor = BgrToRgb(rcbb_frontcolor->colorValue());
    v.useGradient = rcb_color->isChecked();
    // An index of -1 (blank list) makes value() return a default-constructed entry rather than
    // failing.
    v.gradientType = GradientTypes.value(rcbb_colorstyle->currentIndex());
    v.backgroundFile = rbdt_file->text();
    // A blank fill list gives an empty fill text.
    v.fillType = FillEntries.value(rcbb_fill->currentIndex());
    // Undoes the slider's complement: slider 20 gives alpha 80.
    v.alpha = 100 - rtb_back->value();

    v.fullscreen = rcb_fullscreen->isChecked();
    v.music = rcb_music->isChecked();
    v.playStop = rcb_playstop->isChecked();
    v.prevNext = rcb_prenext->isChecked();
    v.cover = rcb_cover->isChecked();
    v.print = rcb_print->isChecked();
    v.search = rcb_search->isChecked();
    v.share = rcb_share->isChecked();
    v.thumbnail = rcb_thumb->isChecked();
    v.toc = rcb_table->isChecked();
    v.bookmarks = rcb_bookmark->isChecked();
    v.zoom = rcb_zoom->isChecked();
    v.download = rcb_savepdf->isChecked();
    v.zoomSnap = rdt_zoom->text();
    v.downloadUrl = rdt_down->text();
    v.exeVersion = rcb_exe->isChecked();
    v.zipVersion = rcb_zip->isChecked();

    v.logoFile = rbdt_logo->text();
    v.logoWidth = rst_width->value();
    v.logoHeight = rst_height->value();
    v.logoUrl = rdt_link->text();
    // The first checked corner wins; none checked gives LogoNone.
    v.logoCorner = rrb_ltop->isChecked()      ? LogoLeftTop
                   : rrb_lbottom->isChecked() ? LogoLeftBottom
                   : rrb_rtop->isChecked()    ? LogoRightTop
                   : rrb_rbottom->isChecked() ? LogoRightBottom
                                              : LogoNone;
    // Languages are saved in list order, which the Up and Down buttons change.
    v.languages = LanguageListRows();
    return v;
}

void TSettingForm::SaveToBook(TMBook *book, TFBProject *project, bool writeCurrent)
{
    // With either pointer null nothing is read, checked or written.
    if (!book || !project)
        return;
    // Everything is read and checked before anything is written, so a throw from ReadValues or the
    // checks leaves the book and project as they were.
    const TSettingValues values = ReadValues();
    const QList<BookmarkRow> bookmarks = BookmarkListRows();
    if (writeCurrent && Book) {
        CheckBookmarkRows(bookmarks);
        // More would save but no longer open.
        if (!TocMayHold(ContentModel->EntryCount()))
            throw TovexError(
                QStringLiteral("The table of contents can hold at most %1 entries; it has %2. Delete some of them.")
                    .arg(MaxTocEntries)
                    .arg(ContentModel->EntryCount()));
    }
    // The navigation template is created here and passed to ApplySettingValues; rbt_saveClick
    // passes nullptr instead.
    CreateNavTemplate();
    ApplySettingValues(values, *book, *project, NavTemplate());
    SaveLanguages(*book, values.languages);
    // Bookmarks and the TOC go to the Book member, not to `book`, and only when writeCurrent is
    // set; a throw from SaveToc comes after the settings are already applied.
    if (writeCurrent && Book) {
        SaveBookmarks(*Book, bookmarks);
        SaveToc();
    }
}

// Runs each enable handler directly, since values set in code emit no clicked signal. Called this
// way sender() is null, so rrb_imageClick does not reset the fill list.
void TSettingForm::applyEnableRules()
{
    rrt_autoClick();
    rcbb_formatChange();
    rcb_passwordClick();
    rcb_zoomClick();
    rcb_savepdfClick();
    rrb_imageClick();
}

void TSettingForm::reportError(const QString &text)
{
    ShowError(this, text);
}

// ---- buttons and switches ----

void TSettingForm::rbt_okClick()
{
    // Size limits are checked only for Customize: for example width "350" gives "width must be
    // above 400", while 400 itself passes. A failure shows a message and keeps the dialog open.
    if (rrt_custom->isChecked()) {
        int width = 0;
        int height = 0;
        QString message;
        if (!TryParseInt(rdt_width->text().trimmed(), width) || !TryParseInt(rdt_height->text().trimmed(), height))
            message = QStringLiteral("Input format error!");
        else if (width < 400)
            message = QStringLiteral("width must be above 400");
        else if (height < 300)
            message = QStringLiteral("height must be above 300");
        if (!message.isEmpty()) {
            ShowMessageBox(this, message);
            return;
        }
    }
    TSettingValues accepted;
    try {
        // Typed paths are copied into the work folder first, so the values read next, and saved,
        // carry the copied paths.
        PlaceTypedFiles();
        accepted = ReadValues();
        // SaveToBook reads the controls again itself; any TovexError from copying, reading or
        // saving is shown and the dialog stays open.
        SaveToBook(Book, Project);
    } catch (const TovexError &error) {
        reportError(error.message());
        return;
    }
    // Reached only after a successful save; the accepted values are handed on before the modal
    // result ends the dialog.
    AcceptSettings(accepted);
    SetModalResult(mrOk);
    emit settingsAccepted();
}

void TSettingForm::rbt_cancelClick()
{
    SetModalResult(mrCancel);
}

void TSettingForm::rrt_autoClick()
{
    const bool custom = !rrt_auto->isChecked();
    rdt_width->setEnabled(custom);
    rdt_height->setEnabled(custom);
}

void TSettingForm::rcbb_formatChange()
{
    // Index 0 is the "SWF" profile; for JPEG the rasterize choice is disabled.
    rcbb_rasterize->setEnabled(rcbb_format->currentIndex() == 0);
}

void TSettingForm::rcb_passwordClick()
{
    const bool on = rcb_password->isChecked();
    rdt_password->setEnabled(on);
    lb_passowrd->setEnabled(on);
    rst_startpage->setEnabled(on);
}

void TSettingForm::rcb_zoomClick()
{
    lb_step->setEnabled(rcb_zoom->isChecked());
    rdt_zoom->setEnabled(rcb_zoom->isChecked());
}

void TSettingForm::rcb_savepdfClick()
{
    rdt_down->setEnabled(rcb_savepdf->isChecked());
}

void TSettingForm::rrb_imageClick()
{
    const bool image = rrb_image->isChecked();
    rbdt_file->setEnabled(image);
    rcbb_fill->setEnabled(image);
    rtb_back->setEnabled(image);
    lb_percent->setEnabled(image);
    // The two colour pickers follow the colour radio: both are enabled only while Background Color
    // is checked.
    rcbb_backcolor->setEnabled(rrb_background->isChecked());
    rcbb_frontcolor->setEnabled(rcbb_backcolor->isEnabled());
    // An image needs a fill; a stored fill text the list does not know shows blank until then.
    if (image && rcbb_fill->currentIndex() < 0 && sender() == rrb_image)
        rcbb_fill->setCurrentIndex(1);
}

void TSettingForm::rtb_backChange()
{
    // Shows the slider value itself, not the stored alpha.
    lb_percent->setText(QString::number(rtb_back->value()) + QLatin1Char('%'));
}

void TSettingForm::rbdt_fileButtonClick()
{
    const QString file =
        Dialogs().openFileName(this, QStringLiteral("Background"),
                               DialogStartFolder(QFileInfo(rbdt_file->text()).path()), qtFilter(BackgroundFileFilter));
    // An empty result means the dialog was cancelled, and the box keeps its text.
    if (!file.isEmpty())
        PlaceChosenFile(rbdt_file, file);
}

void TSettingForm::rbdt_logoButtonClick()
{
    const QString file = Dialogs().openFileName(
        this, QStringLiteral("Logo"), DialogStartFolder(QFileInfo(rbdt_logo->text()).path()), qtFilter(LogoFileFilter));
    if (!file.isEmpty())
        PlaceChosenFile(rbdt_logo, file);
}

// Shows the path of the copy in the work folder, not the chosen file; when the copy fails the
// error is shown and the box keeps its old text.
void TSettingForm::PlaceChosenFile(TFileEdit *box, const QString &file)
{
    try {
        box->setText(CopyIntoWorkFolder(QFileInfo(file).absoluteFilePath(), GetOtherDir(true)));
    } catch (const TovexError &error) {
        reportError(error.message());
    }
}

void TSettingForm::PlaceTypedFiles()
{
    // Only an absolute path naming an existing file is copied; relative or missing paths stay as
    // typed, and a copy error propagates to rbt_okClick's handler.
    for (TFileEdit *box : {rbdt_file, rbdt_logo}) {
        const QFileInfo typed(box->text());
        if (typed.isAbsolute() && typed.isFile())
            box->setText(CopyIntoWorkFolder(typed.absoluteFilePath(), GetOtherDir(true)));
    }
}

void TSettingForm::rbdt_logoChange()
{
    // Runs on every keystroke: a path still being typed names no picture yet, which is no error.
    const QString path = rbdt_logo->text();
    // An empty path or one that names no existing file leaves the size boxes as they are.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    int width = 0;
    int height = 0;
    try {
        // An image whose size cannot be read leaves the boxes as they are.
        GetImageSize(path, width, height);
    } catch (const TovexError &) {
        return;
    }
    const QSize fitted = FitLogoSize(width, height);
    // A fitted size with a zero width or height is ignored, keeping the current values.
    if (fitted.isEmpty())
        return;
    rst_width->setValue(fitted.width());
    rst_height->setValue(fitted.height());
}

// ---- templates ----

void TSettingForm::InitTemplates()
{
    // Both template paths are fixed names inside the application's templates folder; they are set
    // on every show so Save and Load Template know where to write and read.
    const QString folder = GetAppTemplatesDir(true);
    m_bookXml = folder + QStringLiteral("temp_book.xml");
    m_projectXml = folder + QStringLiteral("temp_project.xml");
    // Existing files are kept; if either is missing, both are rewritten from default-constructed
    // objects.
    if (QFileInfo::exists(m_bookXml) && QFileInfo::exists(m_projectXml))
        return;
    TMBook book;
    TFBProject project;
    SaveTemplates(book, project);
}

void TSettingForm::SaveTemplates(const TMBook &book, const TFBProject &project)
{
    // A write failure is only logged; the dialog carries on without the template.
    try {
        book.SaveToFile(m_bookXml);
        project.SaveToFile(m_projectXml);
    } catch (const TovexError &error) {
        AppLog().Write(QStringLiteral("Settings template not written: %1").arg(error.message()));
    }
}

void TSettingForm::LoadTemplates()
{
    TMBook book;
    TFBProject project;
    // A load failure throws out of here to rbt_loadClick, which shows it; nothing is shown in the
    // dialog until both files have loaded.
    book.LoadFromFile(m_bookXml);
    project.LoadFromFile(m_projectXml);
    LoadFromBook(&book, &project);
    // Loaded values emit no clicked signals, so the enable rules are run again by hand.
    applyEnableRules();
}

void TSettingForm::rbt_saveClick()
{
    // The template takes the dialog's values on fresh objects; the open book, its files and the
    // navigation-bar template stay as they are.
    TMBook book;
    TFBProject project;
    try {
        const TSettingValues values = ReadValues();
        // A null navigation template keeps the template save from touching the open book's
        // navigation bar.
        ApplySettingValues(values, book, project, nullptr);
        QStringList codes;
        // Only checked languages are kept, joined by commas in list order: en checked, fr
        // unchecked and de checked give "en,de".
        for (const LanguageRow &row : values.languages)
            if (row.checked)
                codes << row.code;
        // The saved template keeps its own language list and does not take the system language.
        book.ignoresyslang = true;
        book.lang = codes.join(QLatin1Char(','));
    } catch (const TovexError &error) {
        // An unreadable field is logged, not shown, and no template is written.
        AppLog().Write(QStringLiteral("Settings template not written: %1").arg(error.message()));
        return;
    }
    SaveTemplates(book, project);
}

void TSettingForm::rbt_loadClick()
{
    try {
        LoadTemplates();
    } catch (const TovexError &error) {
        reportError(error.message());
    }
}

// ---- languages ----

QList<LanguageRow> TSettingForm::LanguageListRows() const
{
    QList<LanguageRow> rows;
    for (int i = 0; i < tlv_language->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tlv_language->topLevelItem(i);
        // Each row is the code in column 0 and whether its box is checked.
        rows.append({item->text(0), item->checkState(0) == Qt::Checked});
    }
    return rows;
}

void TSettingForm::SwapLanguageItems(int row, int other)
{
    // Out-of-range rows give null items, and then nothing is swapped.
    QTreeWidgetItem *a = tlv_language->topLevelItem(row);
    QTreeWidgetItem *b = tlv_language->topLevelItem(other);
    if (!a || !b)
        return;
    // Swaps the text and check state of the two items, not the items themselves.
    const QString text = a->text(0);
    const Qt::CheckState state = a->checkState(0);
    a->setText(0, b->text(0));
    a->setCheckState(0, b->checkState(0));
    b->setText(0, text);
    b->setCheckState(0, state);
    // The current item moves with the language, so repeated clicks keep moving the same entry.
    tlv_language->setCurrentItem(b);
}

void TSettingForm::rbt_upClick()
{
    const int row = tlv_language->indexOfTopLevelItem(tlv_language->currentItem());
    // With no current item, indexOfTopLevelItem returns -1, so the check stops before
    // currentItem() is used; the current item must also be selected.
    if (row > 0 && tlv_language->currentItem()->isSelected())
        SwapLanguageItems(row, row - 1);
}

void TSettingForm::rbt_downClick()
{
    const int row = tlv_language->indexOfTopLevelItem(tlv_language->currentItem());
    // Both bounds are checked before currentItem() is used, so the last row and an empty selection
    // do nothing.
    if (row >= 0 && row + 1 < tlv_language->topLevelItemCount() && tlv_language->currentItem()->isSelected())
        SwapLanguageItems(row, row + 1);
}

// ---- bookmarks ----

namespace {
QTreeWidgetItem *bookmarkItem(const BookmarkRow &row)
{
    // Columns follow BookmarkColumn; the items are editable so the delegate's editors open on
    // double-click.
    auto *item = new QTreeWidgetItem({row.title, row.page, row.color});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    return item;
}
} // namespace

void TSettingForm::LoadBookmarks(const TMBook &book)
{
    tlv_bookmark->clear();
    // The list is cleared first, so the rows shown always match the book exactly.
    for (const BookmarkRow &row : BookmarkRows(book))
        tlv_bookmark->addTopLevelItem(bookmarkItem(row));
}

QList<BookmarkRow> TSettingForm::BookmarkListRows() const
{
    QList<BookmarkRow> rows;
    for (int i = 0; i < tlv_bookmark->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tlv_bookmark->topLevelItem(i);
        // Rows are read as plain texts in list order; CheckBookmarkRows validates them only when
        // OK saves.
        rows.append({item->text(BookmarkTitle), item->text(BookmarkPage), item->text(BookmarkColor)});
    }
    return rows;
}

void TSettingForm::rbt_addClick()
{
    // The new row's contents come from NewBookmarkRow; it is appended at the end and made current.
    QTreeWidgetItem *item = bookmarkItem(NewBookmarkRow());
    tlv_bookmark->addTopLevelItem(item);
    tlv_bookmark->setCurrentItem(item);
}

void TSettingForm::rbt_insertClick()
{
    // With nothing selected in a non-empty list, the first item is made current so the selection
    // is read again below.
    if (tlv_bookmark->selectedItems().isEmpty() && tlv_bookmark->topLevelItemCount() > 0)
        tlv_bookmark->setCurrentItem(tlv_bookmark->topLevelItem(0));
    const QList<QTreeWidgetItem *> selected = tlv_bookmark->selectedItems();
    // The new row goes after the first entry of selectedItems; with an empty list row stays -1 and
    // the bookmark lands at position 0.
    const int row = selected.isEmpty() ? -1 : tlv_bookmark->indexOfTopLevelItem(selected.constFirst());
    QTreeWidgetItem *item = bookmarkItem(NewBookmarkRow());
    tlv_bookmark->insertTopLevelItem(row + 1, item);
    tlv_bookmark->setCurrentItem(item);
}

void TSettingForm::rbt_delClick()
{
    // Deleting a QTreeWidgetItem also removes it from its tree, so every selected row disappears.
    qDeleteAll(tlv_bookmark->selectedItems());
}

// ---- table of contents ----

void TSettingForm::LoadToc()
{
    try {
        // A load error is shown, and the tree is still expanded over whatever the model holds.
        ContentModel->Load(GetTocFile(true));
    } catch (const TovexError &error) {
        reportError(error.message());
    }
    vts_content->expandAll();
}

void TSettingForm::SaveToc()
{
    // Errors are not caught here; they propagate to SaveToBook's caller.
    ContentModel->Save(GetTocFile(true));
}

void TSettingForm::selectTocNode(const QModelIndex &index)
{
    // Becoming current opens the node's editor, which takes the keyboard focus.
    vts_content->selectionModel()->clearSelection();
    // The whole row is selected and made current, so Delete acts on exactly the new node.
    vts_content->selectionModel()->setCurrentIndex(index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TSettingForm::rbt_addtocClick()
{
    // An empty parent index appends at the top level; the new node's page is CurrentPage + 1, so
    // CurrentPage 4 gives 5.
    selectTocNode(ContentModel->AppendNode({}, CurrentPage + 1));
}

void TSettingForm::rbt_inserttocClick()
{
    const QModelIndex focused = vts_content->currentIndex();
    // Needs a current node; column 0 is used because the current cell may be in the page column.
    if (focused.isValid())
        selectTocNode(ContentModel->InsertAfter(focused.siblingAtColumn(0), CurrentPage + 1));
}

void TSettingForm::rbt_addsubtocClick()
{
    const QModelIndex focused = vts_content->currentIndex().siblingAtColumn(0);
    if (!focused.isValid())
        return;
    const QModelIndex child = ContentModel->AppendNode(focused, CurrentPage + 1);
    // The parent is expanded before the child is selected, so the child is visible when its editor
    // opens.
    vts_content->expand(focused);
    selectTocNode(child);
}

void TSettingForm::rbt_deltocClick()
{
    // Passes the column-0 indexes of the selected rows; the model removes those nodes.
    ContentModel->RemoveNodes(vts_content->selectionModel()->selectedRows(0));
}

// ---- the single instance ----

TSettingForm *SettingForm()
{
    // Null before the first ShowSettingDialog call and after FreeSettingForm.
    return settingForm().data();
}

bool ShowSettingDialog(QWidget *owner, TMBook *book, TFBProject *project, int currentPage)
{
    // Created once with no parent and reused on later calls, so control state not reloaded by
    // showEvent persists between uses.
    if (!settingForm())
        settingForm() = new TSettingForm(nullptr);
    TSettingForm *form = settingForm();
    // Set before ShowModal, because showEvent reads Book, Project and CurrentPage when it loads
    // the values.
    form->Book = book;
    form->Project = project;
    form->CurrentPage = currentPage;
    if (owner) {
        const QRect area = owner->frameGeometry();
        // Centres the dialog over the owner's frame; with no owner the form keeps its last
        // position.
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    // True only when OK saved successfully; Cancel and close both give mrCancel.
    return form->ShowModal() == mrOk;
}

void FreeSettingForm()
{
    if (TSettingForm *form = settingForm()) {
        // The form's pointers to the caller's book and project are cleared before it is deleted.
        form->Book = nullptr;
        form->Project = nullptr;
        delete form;
    }
    // Clearing the pointer makes a later ShowSettingDialog build a fresh form; calling this with
    // no form does nothing else.
    settingForm() = nullptr;
}
