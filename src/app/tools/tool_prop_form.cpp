/*
 * Runs the page designer's properties window, which is one column of six fixed-height panels;
 * showKind shows only the panels that suit the current element's kind and sizes the window to
 * them. load copies the session's current element into the controls while m_loading is counted up,
 * so the change handlers those setters fire stay idle. The handlers call store, which writes the
 * controls back into the element, and then send the session its element-changed notice.
 * sessionChanged ties the window to the session's chosen, changed and placed signals. Browsing
 * copies the picked file through CopyElementFile, and links are edited in a modal action dialog.
 */
#include "app/tools/tool_prop_form.h"

#include "app/flash/design_session.h"
#include "app/generate_form.h"
#include "app/tools/action_form.h"
#include "app/tools/color_box.h"
#include "app/tools/video_service.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/fitting.h"
#include "common/log.h"
#include "engine/import/media_import.h"
#include "media/image_file.h"
#include "media/swf_header.h"
#include "model/page_elements.h"
#include "model/text_limits.h"
#include "storage/config.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>
#include <optional>

namespace {

// Pixel heights of the six panels, in the order they are stacked in pnl_other. RealHeight adds up
// the heights of the visible ones, so the window grows and shrinks with the kind shown. Each
// section box is drawn 6 pixels shorter than its panel (see group).
constexpr int TextHeight = 176;
constexpr int VideoServiceHeight = 116;
constexpr int OpenHeight = 62;
constexpr int PlayHeight = 104;
constexpr int ActionHeight = 60;
constexpr int PositionHeight = 81;

// The session's current element, null when there is none.
TBasicVisualPageElement *currentElement(const TDesignSession *session)
{
    return session ? session->CurrentElement() : nullptr;
}

// The current element as the panel's class; null without one, an error for another class.
template <class Element> Element *currentAs(const TDesignSession *session)
{
    TBasicVisualPageElement *element = currentElement(session);
    if (!element)
        return nullptr;
    // dynamic_cast lets classes derived from Element pass too. Any other class throws TovexError
    // naming the element's class; sessionElementChosen catches it and writes it to the log.
    auto *typed = dynamic_cast<Element *>(element);
    if (!typed)
        throw TovexError(QStringLiteral("The element (%1) cannot be edited in this panel.")
                             .arg(QString::fromLatin1(element->className())));
    return typed;
}

void sendChanged(TDesignSession *session)
{
    // Every storing handler ends here, so the session hears of each edit as soon as the element
    // holds it.
    if (session)
        session->SendElemChanged();
}

// The five link fields of the elements that have a link.
struct LinkFields
{
    // Pointers into the element itself: writing through them changes the element directly, and
    // they stay usable only while that element lives.
    QString *linktype;
    QString *url;
    QString *target;
    QString *email;
    qint32 *page;
};

template <class Element> LinkFields linkFieldsOf(Element &element)
{
    return {&element.linktype, &element.url, &element.target, &element.email, &element.page};
}

std::optional<LinkFields> linkOf(TBasicVisualPageElement &element)
{
    // Only text, image and area elements carry these fields. Every other class gives nullopt,
    // which disables the Action button in loadLink and stops rbt_actionClick from writing anything
    // back.
    if (auto *text = dynamic_cast<TMTxt *>(&element))
        return linkFieldsOf(*text);
    if (auto *image = dynamic_cast<TMImg *>(&element))
        return linkFieldsOf(*image);
    if (auto *area = dynamic_cast<TMArea *>(&element))
        return linkFieldsOf(*area);
    return std::nullopt;
}

// Gives the link dialog the element's link.
void putLink(TActionForm &dialog, const LinkFields &link)
{
    // The same five fields are copied back from the dialog in rbt_actionClick, so the two
    // functions must stay in step.
    dialog.LinkType = *link.linktype;
    dialog.Url = *link.url;
    dialog.Page = *link.page;
    dialog.Email = *link.email;
    dialog.Target = *link.target;
}

// Position box text as a number; a text that is none keeps value.
qint32 boxNumber(const QLineEdit *box, qint32 value)
{
    bool ok = false;
    // toInt on the trimmed text: " 120 " gives 120, while "12a" fails and the caller's current
    // value is kept.
    const int number = box->text().trimmed().toInt(&ok);
    return ok ? number : value;
}

// The pixel size of a chosen file, 0 x 0 when it is missing or cannot be read.
QSize fileSize(const QString &fileName, bool movie)
{
    // The empty-name and not-a-file checks come first so that neither reader is asked to open
    // nothing. A TovexError from a reader also gives 0 x 0, which storeFile turns into a scale of
    // 1.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {0, 0};
    int width = 0;
    int height = 0;
    try {
        if (movie)
            GetSwfSize(fileName, width, height);
        else
            GetImageSize(fileName, width, height);
    } catch (const TovexError &) {
        return {0, 0};
    }
    return {width, height};
}

QGroupBox *group(QWidget *panel, const QString &title, int height)
{
    auto *box = new QGroupBox(title, panel);
    // Every section box sits 6 pixels in, is 284 wide, and starts at the top of its own panel.
    box->setGeometry(6, 2, 284, height - 6);
    return box;
}

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *caption = new QLabel(text, parent);
    caption->setGeometry(left, top, width, 22);
    return caption;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int left, int top, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, width, 22);
    // Caps every one-line box built here: the id, parameter, file name and position boxes.
    edit->setMaxLength(MaxOtherTextLength);
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, int left, int top, int width)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, 22);
    // Check boxes start checked; callers that want another start, such as rck_selectable, change
    // it afterwards.
    box->setChecked(true);
    // As wide as its caption, so that only the box and its caption take clicks.
    box->resize(std::min(width, box->sizeHint().width()), 22);
    return box;
}

} // namespace

TElementFileChoice ElementFileChoice(TElementKind kind)
{
    // Gives the dialog filter text, as bar-separated pairs, and the config key under which the
    // last folder is kept. The filter text is passed through FileFilterToNameFilters before the
    // dialog gets it. Text, the video service, hot spots and None get an empty choice, and
    // rdt_openButtonClick treats an empty key as nothing to browse for.
    switch (kind) {
    case TElementKind::Image:
        return {QStringLiteral("*.jpg;*.png;*.jpeg;*.gif;|*.jpg;*.png;*.jpeg;*.gif;"), QStringLiteral("ElemImg")};
    case TElementKind::Swf:
        return {QStringLiteral("*.swf|*.swf"), QStringLiteral("ElemSWF")};
    case TElementKind::Video:
        return {QStringLiteral("*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mpv4;*.3gp;*.3g2|"
                               "*.flv;*.f4v;*.mp4;*.m4v;*.mov;*.mpv4;*.3gp;*.3g2"),
                QStringLiteral("ElemVideo")};
    case TElementKind::Sound:
        return {QStringLiteral(
                    "MP3 File(*.mp3)|*.mp3|Wave File(*.wav)|*.wav|Windows Media Audio(*.wma)|*.wma|"
                    "Other Support File(*.aac;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg)|"
                    "*.aac;*.ac3;*.ape;*.aif;*.aiff;*.amr;*.au;*.flac;*.m4a;*.mka;*.mp2;*.ogg"),
                QStringLiteral("ElemSound")};
    default:
        return {};
    }
}

TToolPropForm::TToolPropForm(QWidget *owner) : TToolWindow(QStringLiteral("ToolPropForm"), QString(), 300, 632, owner)
{
    // Built once and reused: loadLink fills it to describe the current link, and rbt_actionClick
    // shows it modally.
    m_actionForm = std::make_unique<TActionForm>(this);

    auto *bodyColumn = new QVBoxLayout(Body());
    // Zero margins and spacing keep each panel's height exactly its fixed value, which RealHeight
    // depends on.
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    pnl_other = new QWidget(Body());
    pnl_other->setObjectName(QStringLiteral("pnl_other"));
    bodyColumn->addWidget(pnl_other);
    auto *column = new QVBoxLayout(pnl_other);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stores the new panel into the member passed by reference and fixes its height, so the build
    // functions below can place their controls at absolute positions inside it.
    const auto panel = [&](QWidget *&target, const char *name, int height) {
        target = new QWidget(pnl_other);
        target->setObjectName(QString::fromLatin1(name));
        target->setFixedHeight(height);
        column->addWidget(target);
        return target;
    };
    buildTextPanel(panel(pnl_text, "pnl_text", TextHeight));
    buildVideoServicePanel(panel(pnl_y2b, "pnl_y2b", VideoServiceHeight));
    buildOpenPanel(panel(pnl_open, "pnl_open", OpenHeight));
    buildPlayPanel(panel(pnl_play, "pnl_play", PlayHeight));
    buildActionPanel(panel(pnl_action, "pnl_action", ActionHeight));
    buildPositionPanel(panel(pnl_pos, "pnl_pos", PositionHeight));
    // The stretch holds the visible panels against the top, so a hidden panel leaves no gap.
    column->addStretch(1);
}

TToolPropForm::~TToolPropForm() = default;

void TToolPropForm::sessionChanged()
{
    TDesignSession *session = Session();
    // Without a session nothing is connected.
    if (!session)
        return;
    connect(session, &TDesignSession::ElementChosen, this, &TToolPropForm::sessionElementChosen);
    // Editing needs an element: none is current after a delete or on another page.
    connect(session, &TDesignSession::ElementsChanged, this,
            [this] { pnl_other->setEnabled(currentElement(Session()) != nullptr); });
    // A placed element updates only the position boxes; ShowPosition counts itself as loading, so
    // nothing is stored back.
    connect(session, &TDesignSession::ElementPlaced, this, [this](int index) {
        if (Session()->Elements())
            ShowPosition(*Session()->Elements()->GetItem(index));
    });
}

void TToolPropForm::sessionElementChosen(int index)
{
    // An index of 0 or less means no element is chosen, the same test showKind makes with Index()
    // != 0. The editing controls are then disabled, and the shown panels are left as they were.
    if (index <= 0) {
        pnl_other->setEnabled(false);
        return;
    }
    pnl_other->setEnabled(true);
    // A class that does not fit the kind is logged instead of passed on, so choosing an element
    // goes ahead.
    try {
        ShowElementPanel();
    } catch (const TovexError &error) {
        AppLog().WriteError(
            QStringLiteral("Element %1 not shown in the properties: %2").arg(index).arg(error.message()));
    }
}

void TToolPropForm::buildTextPanel(QWidget *panel)
{
    QGroupBox *text = group(panel, QStringLiteral("Text"), 78);
    rmm_text = new QPlainTextEdit(text);
    rmm_text->setObjectName(QStringLiteral("rmm_text"));
    rmm_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rmm_text->setGeometry(8, 20, 268, 44);

    auto *style = new QGroupBox(QStringLiteral("Font Style"), panel);
    style->setGeometry(6, 80, 284, 94);
    rfb_style = new QFontComboBox(style);
    rfb_style->setObjectName(QStringLiteral("rfb_style"));
    rfb_style->setGeometry(8, 20, 190, 22);
    // The font name shown before any text element has been loaded.
    rfb_style->setEditText(QStringLiteral("Tahoma"));
    rcb_size = new QComboBox(style);
    rcb_size->setObjectName(QStringLiteral("rcb_size"));
    rcb_size->setEditable(true);
    rcb_size->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("12"),
                        QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"),
                        QStringLiteral("24"), QStringLiteral("30"), QStringLiteral("36")});
    // The validator limits typed sizes to 1..999. store still keeps the element's size when the
    // text is empty or not a whole number above zero.
    rcb_size->setValidator(new QIntValidator(1, 999, rcb_size));
    rcb_size->setCurrentText(QStringLiteral("12"));
    rcb_size->setGeometry(204, 20, 72, 22);

    rct_color = new TColorBox(style);
    rct_color->setObjectName(QStringLiteral("rct_color"));
    rct_color->setGeometry(8, 46, 150, 22);
    // Each button shows its letter in the style it switches on, set through styleFont on a copy of
    // the button's own font.
    const auto toggle = [style](QToolButton *&button, const char *name, const char *text, const char *hint, int left,
                                void (*styleFont)(QFont &)) {
        button = new QToolButton(style);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromLatin1(text));
        button->setToolTip(QString::fromLatin1(hint));
        button->setCheckable(true);
        QFont font = button->font();
        styleFont(font);
        button->setFont(font);
        button->setGeometry(left, 46, 26, 22);
    };
    toggle(rbt_bold, "rbt_bold", "B", "Bold", 192, [](QFont &f) { f.setBold(true); });
    toggle(rbt_itl, "rbt_itl", "I", "Italic", 220, [](QFont &f) { f.setItalic(true); });
    toggle(rbt_uline, "rbt_uline", "U", "Underline", 248, [](QFont &f) { f.setUnderline(true); });
    rck_selectable = checkBox(style, "rck_selectable", QStringLiteral("Selectable"), 8, 70, 200);
    // The only check box that starts unchecked.
    rck_selectable->setChecked(false);

    // What is typed or pasted past the longest text an element holds is taken back at once, before
    // the element takes the text.
    connect(rmm_text, &QPlainTextEdit::textChanged, rmm_text, [this] {
        // characterCount includes the document's closing paragraph separator, hence the minus 1:
        // "abc" counts 4 and compares as 3. This connection is made before the one to
        // rmm_textChange, so the cut happens first. setPlainText then fires textChanged again,
        // this time within the limit.
        if (rmm_text->document()->characterCount() - 1 <= MaxTextElementLength)
            return;
        rmm_text->setPlainText(CutText(rmm_text->toPlainText(), MaxTextElementLength));
        rmm_text->moveCursor(QTextCursor::End);
    });
    connect(rmm_text, &QPlainTextEdit::textChanged, this, &TToolPropForm::rmm_textChange);
    connect(rfb_style, &QComboBox::editTextChanged, this, &TToolPropForm::rmm_textChange);
    connect(rcb_size, &QComboBox::editTextChanged, this, &TToolPropForm::rmm_textChange);
    connect(rct_color, &TColorBox::SelectedColorChanged, this, &TToolPropForm::rmm_textChange);
    // clicked comes only from the user, never from setChecked in load, so these connections fire
    // only on real clicks.
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(rbt_bold), static_cast<QAbstractButton *>(rbt_itl),
          static_cast<QAbstractButton *>(rbt_uline), static_cast<QAbstractButton *>(rck_selectable)})
        connect(button, &QAbstractButton::clicked, this, &TToolPropForm::rmm_textChange);
}

void TToolPropForm::buildVideoServicePanel(QWidget *panel)
{
    // No box here is connected to store: the element's address changes only when Refresh is
    // clicked.
    QGroupBox *box = group(panel, QStringLiteral("YouTube"), VideoServiceHeight);
    label(box, QStringLiteral("Video ID"), 8, 20, 100);
    rdt_id = lineEdit(box, "rdt_id", 112, 20, 164);
    label(box, QStringLiteral("Video Parameters"), 8, 48, 104);
    rdt_param = lineEdit(box, "rdt_param", 112, 48, 164);
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), box);
    refresh->setObjectName(QStringLiteral("rbt_refresh"));
    refresh->setGeometry(196, 78, 80, 24);
    rbt_refresh = refresh;
    connect(rbt_refresh, &QAbstractButton::clicked, this, &TToolPropForm::rbt_refreshClick);
}

void TToolPropForm::buildOpenPanel(QWidget *panel)
{
    QGroupBox *box = group(panel, QStringLiteral("Open"), OpenHeight);
    lb_open = label(box, QStringLiteral("File name"), 8, 22, 70);
    lb_open->setObjectName(QStringLiteral("lb_open"));
    // Typing in this box does not store anything. Only a successful browse stores the file name,
    // and any other edit that runs store takes the box text along.
    rdt_open = lineEdit(box, "rdt_open", 80, 22, 166);
    // The box shows the end of a long path; the whole path is its hint.
    connect(rdt_open, &QLineEdit::textChanged, rdt_open, [this](const QString &text) { rdt_open->setToolTip(text); });
    rdt_openButton = new QToolButton(box);
    rdt_openButton->setObjectName(QStringLiteral("rdt_openButton"));
    rdt_openButton->setText(QStringLiteral("..."));
    rdt_openButton->setToolTip(QStringLiteral("Browse"));
    rdt_openButton->setGeometry(250, 22, 26, 22);
    connect(rdt_openButton, &QToolButton::clicked, this, &TToolPropForm::rdt_openButtonClick);
}

void TToolPropForm::buildPlayPanel(QWidget *panel)
{
    QGroupBox *box = group(panel, QStringLiteral("Options"), PlayHeight);
    // pnl_plays and pnl_hotspot share one spot in the box; showKind never shows both at once.
    pnl_plays = new QWidget(box);
    pnl_plays->setObjectName(QStringLiteral("pnl_plays"));
    pnl_plays->setGeometry(2, 16, 280, 80);
    label(pnl_plays, QStringLiteral("Skin Style"), 6, 2, 76);
    RzComboBox1 = new QComboBox(pnl_plays);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItem(QStringLiteral("Default"));
    RzComboBox1->setGeometry(84, 2, 140, 22);
    rcb_playwhen = checkBox(pnl_plays, "rcb_playwhen", QStringLiteral("Play only when page actived"), 6, 28, 268);
    rcb_loop = checkBox(pnl_plays, "rcb_loop", QStringLiteral("Loop"), 6, 52, 100);
    rcb_autoplay = checkBox(pnl_plays, "rcb_autoplay", QStringLiteral("Auto Play"), 120, 52, 150);
    // All three check boxes share one handler, which stores all three values together.
    for (QCheckBox *check : {rcb_playwhen, rcb_loop, rcb_autoplay})
        connect(check, &QCheckBox::clicked, this, &TToolPropForm::rcb_playwhenClick);

    pnl_hotspot = new QWidget(box);
    pnl_hotspot->setObjectName(QStringLiteral("pnl_hotspot"));
    pnl_hotspot->setGeometry(2, 16, 280, 80);
    label(pnl_hotspot, QStringLiteral("Color"), 6, 4, 90);
    rct_hot = new TColorBox(pnl_hotspot);
    rct_hot->setObjectName(QStringLiteral("rct_hot"));
    rct_hot->setGeometry(100, 4, 150, 22);
    label(pnl_hotspot, QStringLiteral("Transparency"), 6, 38, 90);
    rtb_hot = new QSlider(Qt::Horizontal, pnl_hotspot);
    rtb_hot->setObjectName(QStringLiteral("rtb_hot"));
    rtb_hot->setRange(0, 100);
    rtb_hot->setToolTip(QStringLiteral("Background transparency"));
    rtb_hot->setGeometry(100, 38, 130, 22);
    lb_hot = label(pnl_hotspot, QStringLiteral("0"), 234, 38, 40);
    lb_hot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Connected before rtb_hotChange, so the number beside the slider is updated before the
    // element is.
    connect(rtb_hot, &QSlider::valueChanged, lb_hot, [this](int value) { lb_hot->setText(QString::number(value)); });
    connect(rct_hot, &TColorBox::SelectedColorChanged, this, &TToolPropForm::rtb_hotChange);
    connect(rtb_hot, &QSlider::valueChanged, this, &TToolPropForm::rtb_hotChange);
}

void TToolPropForm::buildActionPanel(QWidget *panel)
{
    QGroupBox *box = group(panel, QStringLiteral("Link"), ActionHeight);
    auto *action = new QPushButton(QStringLiteral("Action"), box);
    action->setObjectName(QStringLiteral("rbt_action"));
    action->setToolTip(QStringLiteral("Add link to the element"));
    action->setGeometry(8, 20, 70, 26);
    rbt_action = action;
    lb_action = label(box, QStringLiteral("No Action"), 86, 18, 190);
    lb_action->setObjectName(QStringLiteral("lb_action"));
    lb_action->setWordWrap(true);
    // Two wrapped lines of link description fit within the fixed 30 pixels.
    lb_action->setFixedHeight(30);
    connect(rbt_action, &QAbstractButton::clicked, this, &TToolPropForm::rbt_actionClick);
}

void TToolPropForm::buildPositionPanel(QWidget *panel)
{
    QGroupBox *box = group(panel, QStringLiteral("Position"), PositionHeight);
    const auto position = [&](QLineEdit *&edit, const char *name, const QString &caption, int left, int top) {
        label(box, caption, left, top, 46);
        edit = lineEdit(box, name, left + 48, top, 84);
        // Read-only: ShowPosition fills these boxes and storePosition reads them, so store writes
        // back the position last shown.
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setText(QStringLiteral("0"));
        // An emptied box shows 0.
        connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
            if (text.isEmpty())
                edit->setText(QStringLiteral("0"));
        });
    };
    position(rd_x, "rd_x", QStringLiteral("X"), 8, 20);
    position(rd_y, "rd_y", QStringLiteral("Y"), 144, 20);
    position(rd_width, "rd_width", QStringLiteral("Width"), 8, 46);
    position(rd_height, "rd_height", QStringLiteral("Height"), 144, 46);
}

// ---- kinds ----

void TToolPropForm::ShowTextPanel()
{
    // Each of these forces a kind whatever the current element is. load then reads the element as
    // that kind's class, and currentAs throws if it is of another class.
    showKind(TElementKind::Text);
}
void TToolPropForm::ShowImagePanel()
{
    showKind(TElementKind::Image);
}
void TToolPropForm::ShowSwfPanel()
{
    showKind(TElementKind::Swf);
}
void TToolPropForm::ShowVideoPanel()
{
    showKind(TElementKind::Video);
}
void TToolPropForm::ShowSoundPanel()
{
    showKind(TElementKind::Sound);
}
void TToolPropForm::ShowYouTubePanel()
{
    showKind(TElementKind::YouTube);
}
void TToolPropForm::ShowHotSpotPanel()
{
    showKind(TElementKind::HotSpot);
}

void TToolPropForm::ShowElementPanel()
{
    // A kind of None leaves the window as it is, with nothing loaded.
    const TElementKind kind = ElementKindOf(currentElement(Session()));
    if (kind != TElementKind::None)
        showKind(kind);
}

void TToolPropForm::showKind(TElementKind kind)
{
    // Panels are switched and the window resized only when the kind changes. Loading and enabling
    // run on every call, so choosing another element of the same kind still refreshes the
    // controls.
    if (kind != m_kind) {
        if (!isVisible())
            show();
        // Index 0 means no element is current. The controls are enabled here only when there is
        // one; the last line sets them again from the current element.
        const bool hasElement = Session() && Session()->Index() != 0;
        if (hasElement)
            SetPropertiesEnabled(true);
        // Set before load, whose switch reads m_kind.
        m_kind = kind;
        struct Look
        {
            const char *title;
            const char *open;
        };
        const auto look = [kind]() -> Look {
            switch (kind) {
            case TElementKind::Text:
                return {"Text Properties", ""};
            case TElementKind::Image:
                return {"Image Properties", "Image File"};
            case TElementKind::Swf:
                return {"SWF Properties", "SWF File"};
            case TElementKind::Video:
                return {"Video Properties", "Video File"};
            case TElementKind::Sound:
                return {"Sound Properties", "Sound File"};
            case TElementKind::YouTube:
                return {"YouTube Properties", ""};
            case TElementKind::HotSpot:
                return {"HotSpot Properties", ""};
            case TElementKind::None:
                break;
            }
            return {"", ""};
        }();
        lb_title->setText(QString::fromLatin1(look.title));
        // Kinds with no file keep the previous caption, and their open panel is hidden anyway.
        if (*look.open)
            lb_open->setText(QString::fromLatin1(look.open));
        // For example, Text shows the text, link and position panels. Video shows the file,
        // options (play controls) and position panels. HotSpot shows the options (colour and
        // transparency), link and position panels.
        const bool media = kind == TElementKind::Swf || kind == TElementKind::Video || kind == TElementKind::Sound;
        pnl_text->setVisible(kind == TElementKind::Text);
        pnl_y2b->setVisible(kind == TElementKind::YouTube);
        pnl_open->setVisible(media || kind == TElementKind::Image);
        pnl_play->setVisible(media || kind == TElementKind::HotSpot);
        pnl_action->setVisible(kind == TElementKind::Text || kind == TElementKind::Image ||
                               kind == TElementKind::HotSpot);
        pnl_pos->setVisible(true);
        pnl_plays->setVisible(media);
        pnl_hotspot->setVisible(kind == TElementKind::HotSpot);
        // For SWF, only the "Play only when page actived" box stays usable, and it is the only
        // play value stored for it.
        RzComboBox1->setEnabled(kind != TElementKind::Swf);
        rcb_loop->setEnabled(kind != TElementKind::Swf);
        rcb_autoplay->setEnabled(kind != TElementKind::Swf);
        // Runs after every visibility change, so RealHeight counts the final set of panels.
        FitHeight();
    }
    load();
    pnl_other->setEnabled(currentElement(Session()) != nullptr);
}

int TToolPropForm::RealHeight() const
{
    int height = TitleHeight + BottomHeight;
    // isHidden is used instead of isVisible so the sum is right even while the window itself is
    // not yet shown. For Text it is TitleHeight + BottomHeight + 60 + 176 + 81.
    for (const QWidget *panel : {pnl_action, pnl_play, pnl_y2b, pnl_text, pnl_open, pnl_pos})
        if (!panel->isHidden())
            height += panel->height();
    return height;
}

void TToolPropForm::FitHeight()
{
    // Applies the pending layout changes from the visibility switches before the height is fixed.
    layout()->activate();
    setFixedHeight(RealHeight());
}

void TToolPropForm::SetPropertiesEnabled(bool enabled)
{
    pnl_other->setEnabled(enabled);
}

void TToolPropForm::ShowPosition(const TBasicVisualPageElement &element)
{
    // Counted as loading, and nested inside load's own count, so no handler triggered by these
    // setters stores anything.
    ++m_loading;
    rd_x->setText(QString::number(element.left));
    rd_y->setText(QString::number(element.top));
    rd_height->setText(QString::number(element.height));
    rd_width->setText(QString::number(element.width));
    --m_loading;
}

// ---- loading ----

void TToolPropForm::loadLink(const TBasicVisualPageElement &element)
{
    // linkOf needs a non-const element, but the fields are only read here.
    const std::optional<LinkFields> link = linkOf(const_cast<TBasicVisualPageElement &>(element));
    rbt_action->setEnabled(link.has_value());
    if (!link) {
        lb_action->setText(QStringLiteral("No Action"));
        return;
    }
    putLink(*m_actionForm, *link);
    // Refresh comes before LinkStr so the label describes the link just given to the dialog.
    m_actionForm->Refresh();
    lb_action->setText(m_actionForm->LinkStr());
}

void TToolPropForm::load()
{
    ++m_loading;
    // The guard undoes the count even when currentAs throws, so loading() cannot stay true after
    // an error.
    const auto done = qScopeGuard([this] { --m_loading; });
    switch (m_kind) {
    case TElementKind::Text:
        if (TMTxt *text = currentAs<TMTxt>(Session())) {
            ShowPosition(*text);
            rbt_bold->setChecked(text->bold);
            rbt_itl->setChecked(text->italic);
            rbt_uline->setChecked(text->underline);
            rfb_style->setEditText(text->font);
            rcb_size->setEditText(QString::number(text->size));
            rmm_text->setPlainText(text->content);
            rck_selectable->setChecked(text->selectable);
            rct_color->SetSelectedColor(RgbToBgr(text->color));
            loadLink(*text);
        }
        break;
    case TElementKind::Image:
        // Images are read as the file base class, while SWF and the video service read the same
        // element as TMImg.
        if (auto *image = currentAs<TBasicVisualPageFileElement>(Session())) {
            ShowPosition(*image);
            rdt_open->setText(image->src());
            loadLink(*image);
        }
        break;
    case TElementKind::Swf:
        if (TMImg *movie = currentAs<TMImg>(Session())) {
            rcb_playwhen->setChecked(movie->onlywhenactive);
            ShowPosition(*movie);
            rdt_open->setText(movie->src());
        }
        break;
    case TElementKind::Video:
        if (TMVid *video = currentAs<TMVid>(Session())) {
            ShowPosition(*video);
            rdt_open->setText(video->src());
            rcb_autoplay->setChecked(video->autoplay);
            rcb_playwhen->setChecked(video->onlywhenactive);
            rcb_loop->setChecked(video->loop);
        }
        break;
    case TElementKind::Sound:
        if (TMSnd *sound = currentAs<TMSnd>(Session())) {
            ShowPosition(*sound);
            rdt_open->setText(sound->src());
            // The Auto Play box shows restart for sounds, and store writes it back to the same
            // field.
            rcb_autoplay->setChecked(sound->restart);
            rcb_playwhen->setChecked(sound->onlywhenactive);
            rcb_loop->setChecked(sound->loop);
        }
        break;
    case TElementKind::YouTube:
        if (TMImg *clip = currentAs<TMImg>(Session())) {
            QString id;
            QString params;
            // The address is split into the two boxes here; store joins them again with
            // VideoServiceAddress when Refresh is clicked.
            SplitVideoServiceAddress(clip->src(), id, params);
            rdt_id->setText(id);
            rdt_param->setText(params);
            ShowPosition(*clip);
        }
        break;
    case TElementKind::HotSpot:
        if (TMArea *area = currentAs<TMArea>(Session())) {
            rct_hot->SetSelectedColor(RgbToBgr(area->bgcolor));
            // Halves go to the even neighbour.
            rtb_hot->setValue(static_cast<int>(std::nearbyint(100 * area->alpha)));
            lb_hot->setText(QString::number(rtb_hot->value()));
            ShowPosition(*area);
            loadLink(*area);
        }
        break;
    case TElementKind::None:
        break;
    }
}

// ---- storing ----

void TToolPropForm::storePosition(TBasicVisualPageElement &element) const
{
    // A box that does not parse keeps the element's own value for that side.
    element.left = boxNumber(rd_x, element.left);
    element.top = boxNumber(rd_y, element.top);
    element.width = boxNumber(rd_width, element.width);
    element.height = boxNumber(rd_height, element.height);
}

void TToolPropForm::storeFile(TBasicVisualPageElement &element, bool movie) const
{
    // SetSrc comes first and the size is read from src(), so the size is that of the name the
    // element actually keeps.
    auto &file = static_cast<TBasicVisualPageFileElement &>(element);
    file.SetSrc(rdt_open->text());
    const QSize size = fileSize(file.src(), movie);
    file.orgwd = size.width();
    file.orght = size.height();
    // Without a natural size the element is shown at its own size.
    file.scaleX = file.orgwd > 0 ? double(file.width) / file.orgwd : 1.0;
    file.scaleY = file.orght > 0 ? double(file.height) / file.orght : 1.0;
}

void TToolPropForm::store()
{
    switch (m_kind) {
    case TElementKind::Text:
        if (TMTxt *text = currentAs<TMTxt>(Session())) {
            storePosition(*text);
            text->bold = rbt_bold->isChecked();
            text->italic = rbt_itl->isChecked();
            text->underline = rbt_uline->isChecked();
            // currentText of the font box, so a half-typed font name is stored as it stands.
            text->font = rfb_style->currentText();
            // A size being typed (or emptied) keeps the size the element has.
            bool whole = false;
            const int size = rcb_size->currentText().trimmed().toInt(&whole);
            if (whole && size > 0)
                text->size = size;
            // Cut again here because store can run before the cut in the text box has happened.
            text->content = CutText(rmm_text->toPlainText(), MaxTextElementLength);
            text->selectable = rck_selectable->isChecked();
            // The colour box works in BGR and the element in RGB; load converts the other way.
            text->color = BgrToRgb(rct_color->SelectedColor());
        }
        break;
    case TElementKind::Image:
        if (auto *image = currentAs<TBasicVisualPageFileElement>(Session())) {
            storePosition(*image);
            storeFile(*image, false);
        }
        break;
    case TElementKind::Swf:
        if (TMImg *movie = currentAs<TMImg>(Session())) {
            storePosition(*movie);
            storeFile(*movie, true);
            // Still a movie while it has no file (or one of another name).
            movie->SetIsSwf(true);
            movie->onlywhenactive = rcb_playwhen->isChecked();
        }
        break;
    case TElementKind::Video:
        if (TMVid *video = currentAs<TMVid>(Session())) {
            storePosition(*video);
            // Unlike images and SWF, no natural size or scale is worked out for video.
            video->SetSrc(rdt_open->text());
            video->autoplay = rcb_autoplay->isChecked();
            video->onlywhenactive = rcb_playwhen->isChecked();
            video->loop = rcb_loop->isChecked();
        }
        break;
    case TElementKind::Sound:
        if (TMSnd *sound = currentAs<TMSnd>(Session())) {
            storePosition(*sound);
            sound->SetSrc(rdt_open->text());
            sound->restart = rcb_autoplay->isChecked();
            sound->onlywhenactive = rcb_playwhen->isChecked();
            sound->loop = rcb_loop->isChecked();
        }
        break;
    case TElementKind::YouTube:
        if (TMImg *clip = currentAs<TMImg>(Session())) {
            storePosition(*clip);
            // Marks the element as a video service clip before its address is set.
            clip->yt = true;
            clip->SetSrc(VideoServiceAddress(rdt_id->text(), rdt_param->text()));
        }
        break;
    case TElementKind::HotSpot:
        if (TMArea *area = currentAs<TMArea>(Session())) {
            area->bgcolor = BgrToRgb(rct_hot->SelectedColor());
            // The slider's 0..100 maps back to 0..1: 37 becomes 0.37.
            area->alpha = rtb_hot->value() / 100.0;
            storePosition(*area);
        }
        break;
    case TElementKind::None:
        break;
    }
}

// ---- handlers ----

void TToolPropForm::rmm_textChange()
{
    // loading() stops load's own setters from writing half-loaded values back. The kind check
    // matters because the font and size boxes fire their signals even while the text panel is
    // hidden.
    if (loading() || m_kind != TElementKind::Text)
        return;
    store();
    sendChanged(Session());
}

void TToolPropForm::rtb_hotChange()
{
    if (loading() || m_kind != TElementKind::HotSpot)
        return;
    store();
    sendChanged(Session());
}

void TToolPropForm::rcb_playwhenClick()
{
    if (loading())
        return;
    // Only the three media kinds store, but the notice is sent for any kind.
    if (m_kind == TElementKind::Swf || m_kind == TElementKind::Video || m_kind == TElementKind::Sound)
        store();
    sendChanged(Session());
}

void TToolPropForm::rbt_refreshClick()
{
    // There is no loading check because only a click reaches this handler.
    if (m_kind != TElementKind::YouTube)
        return;
    store();
    sendChanged(Session());
}

void TToolPropForm::rdt_openButtonClick()
{
    const TElementFileChoice choice = ElementFileChoice(m_kind);
    if (choice.configKey.isEmpty())
        return;
    const TConfig &config = Config();
    // Picks the remembered folder by key; any key not named in the first three tests reads
    // ElemSound.
    const QString folder = choice.configKey == QStringLiteral("ElemImg")     ? config.ElemImg
                           : choice.configKey == QStringLiteral("ElemSWF")   ? config.ElemSWF
                           : choice.configKey == QStringLiteral("ElemVideo") ? config.ElemVideo
                                                                             : config.ElemSound;
    const QString fileName = Dialogs().openFileName(this, QStringLiteral("Open"), DialogStartFolder(folder),
                                                    FileFilterToNameFilters(choice.filter).join(QStringLiteral(";;")));
    // An empty name means the dialog was cancelled: nothing changes.
    if (fileName.isEmpty())
        return;
    // The editor and the preview serve only the work folder, and a saved project carries only what
    // lies in it: the element refers to a copy there.
    QString placed;
    try {
        // A failed copy is shown to the user, and the element, the box and the remembered folder
        // stay unchanged.
        placed = CopyElementFile(fileName);
    } catch (const TovexError &error) {
        ShowError(this, error.message());
        return;
    }
    rdt_open->setText(placed);
    // store runs with m_loading at zero, so the new name and its natural size and scale reach the
    // element.
    store();
    // The folder of the picked file, not of its copy, is remembered with a trailing slash, and
    // only after the copy succeeded.
    SetConfigValue(choice.configKey, QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
    sendChanged(Session());
}

void TToolPropForm::rbt_actionClick()
{
    TBasicVisualPageElement *element = currentElement(Session());
    // With no element, or one whose class has no link, the dialog still opens with what it last
    // held, and its result is dropped.
    const std::optional<LinkFields> link = element ? linkOf(*element) : std::nullopt;
    if (link)
        putLink(*m_actionForm, *link);
    if (m_actionForm->ShowModal() != mrOk || !link)
        return;
    *link->linktype = m_actionForm->LinkType;
    *link->url = m_actionForm->Url;
    *link->page = m_actionForm->Page;
    *link->email = m_actionForm->Email;
    *link->target = m_actionForm->Target;
    // The fields were written straight into the element through the pointers, without store, so
    // only the label needs updating here.
    lb_action->setText(m_actionForm->LinkStr());
    // The page editor shows the element as the model now holds it.
    sendChanged(Session());
}
