/*
 * A modal dialog where the user builds a list of audio files, trims each to a kept span on a
 * trackbar, sets its volume, previews one row or auditions all rows in order, and on OK has the
 * audio library join them into one bg.mp3 under a progress dialog. The list rows and m_records
 * stay parallel by index; every change to one is made to the other. m_playing marks a single-row
 * preview and m_auditioning a run through all rows. m_skip counts position reports to ignore after
 * a seek. One dialog is kept in a QPointer and reused by ShowMusicDialog, which stores the output
 * path in the book's first chapter on OK.
 */
#include "app/music/music_form.h"

#include "app/bitmap_button.h"
#include "app/controls/trackbar.h"
#include "app/form_skin.h"
#include "app/generate_form.h"
#include "app/music/music_rules.h"
#include "app/process_form.h"
#include "app/ui_language.h"
#include "app/user_dialogs.h"
#include "common/log.h"
#include "common/paths.h"
#include "model/book.h"
#include "storage/config.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

const QColor SelectedRowColor(185, 204, 236);
// The four columns are file name, start, end and length; both the delegate and the builder index
// by this count.
constexpr int ColumnCount = 4;

// Draws every row of the list itself: a flat fill, the selected row in light blue, each column's
// text on one line with an ellipsis when it does not fit.
class MusicRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column();
        const bool selected = option.state & QStyle::State_Selected;
        const QRect cell = option.rect;
        // The row's bounds less one pixel on every side.
        const QRect fill = cell.adjusted(column == 0 ? 1 : 0, 1, column == ColumnCount - 1 ? -1 : 0, -1);
        // The selected row gets this fixed light blue instead of the palette's highlight, so
        // selection looks the same under any style.
        painter->fillRect(fill, selected ? SelectedRowColor : option.palette.color(QPalette::Base));
        const QString text = index.data(Qt::DisplayRole).toString();
        // An empty cell keeps only its fill.
        if (text.isEmpty())
            return;
        QRect textRect = cell;
        // Only the file-name column is inset, by 3 pixels on each side; the time columns use the
        // whole cell.
        if (column == 0)
            textRect.adjust(3, 0, -3, 0);
        // Only the item's horizontal alignment is kept and vertical centring is always added:
        // AlignCenter from SetRowTexts becomes AlignHCenter | AlignVCenter.
        const Qt::Alignment alignment =
            Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        // Eliding to the inset width makes a long file name end in an ellipsis instead of wrapping
        // or running into the next column.
        painter->drawText(textRect, alignment | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    }
};

// One picture for each of the eight picture buttons built in BuildControls.
enum class Glyph { Add, Delete, Up, Down, Play, Stop, Reset, Volume };

// A picture button of the list: a glyph on the skin's button face.
QPixmap glyphPicture(Glyph glyph, const QColor &face, const QColor &border)
{
    // 24 by 22 matches the picture buttons' geometry; the frame at 0,0 to 23,21 lies on the
    // outermost pixel rows and columns.
    QPixmap pixmap(24, 22);
    pixmap.fill(face);
    QPainter p(&pixmap);
    p.setPen(border);
    p.drawRect(0, 0, 23, 21);
    // Antialiasing starts only after the frame, so the frame is drawn without it.
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2b, 0x3a, 0x50);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    switch (glyph) {
    case Glyph::Add:
        p.drawLine(QPointF(12, 6), QPointF(12, 16));
        p.drawLine(QPointF(7, 11), QPointF(17, 11));
        break;
    case Glyph::Delete:
        p.drawLine(QPointF(8, 7), QPointF(16, 15));
        p.drawLine(QPointF(16, 7), QPointF(8, 15));
        break;
    case Glyph::Up:
        p.drawPolygon(QPolygonF({QPointF(12, 6), QPointF(17, 14), QPointF(7, 14)}));
        break;
    case Glyph::Down:
        p.drawPolygon(QPolygonF({QPointF(12, 16), QPointF(17, 8), QPointF(7, 8)}));
        break;
    case Glyph::Play:
        // The pen is dropped so the filled shape does not gain the 2-pixel round outline.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(17, 11), QPointF(9, 16)}));
        break;
    case Glyph::Stop:
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(8, 7, 8, 8));
        break;
    case Glyph::Reset: {
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: the arc starts at the top (90°) and sweeps 270°
        // counter-clockwise, leaving a gap where the arrowhead goes.
        p.drawArc(QRectF(7, 6, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(15.5, 6), QPointF(12, 8.5)}));
        break;
    }
    case Glyph::Volume: {
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF(
            {QPointF(6, 9), QPointF(9, 9), QPointF(13, 5.5), QPointF(13, 16.5), QPointF(9, 13), QPointF(6, 13)}));
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // A 120° arc from -60° to +60° on the right of the speaker shape.
        p.drawArc(QRectF(11, 7, 6, 8), -60 * 16, 120 * 16);
        break;
    }
    }
    return pixmap;
}

// One picture per button state, all of the same glyph and differing only in face and border
// colour.
void giveGlyph(BitmapButton *button, Glyph glyph)
{
    button->setBitmaps(glyphPicture(glyph, QColor(0xe9, 0xed, 0xf3), QColor(0x9a, 0xa8, 0xba)),
                       glyphPicture(glyph, QColor(0xbd, 0xd0, 0xec), QColor(0x2b, 0x57, 0x9a)),
                       glyphPicture(glyph, QColor(0xd8, 0xe4, 0xf4), QColor(0x2b, 0x57, 0x9a)));
}

// The trackbar's own pictures: the program's accent colours on a white strip.
void giveTrackbarPictures(TQorTrackbar &bar)
{
    TrackbarPalette palette;
    palette.tick = QColor(0x2b, 0x57, 0x9a);
    palette.tickDown = QColor(0x1f, 0x3d, 0x6b);
    palette.tickHot = QColor(0x4f, 0x7c, 0xc0);
    palette.track = QColor(0xdd, 0xe4, 0xee);
    palette.trackEdge = QColor(0x9a, 0xa8, 0xba);
    palette.handle = QColor(0xf2, 0x8c, 0x28);
    // Every listed picture is drawn from this one palette and handed to the bar.
    for (TrackbarPicture which :
         {TrackbarPicture::TickUp, TrackbarPicture::TickDown, TrackbarPicture::TickHot, TrackbarPicture::TickDisable,
          TrackbarPicture::Track, TrackbarPicture::SegmentStart, TrackbarPicture::SegmentEnd, TrackbarPicture::BGImage})
        bar.SetPicture(which, DrawTrackbarPicture(which, palette));
}

// A function-local static, so the factory exists on first use; it makes the audio library of each
// new dialog and SetMusicAudioLibraryFactory can replace it.
std::function<std::unique_ptr<TAudioLibrary>()> &libraryFactory()
{
    static std::function<std::unique_ptr<TAudioLibrary>()> factory = [] { return CreateAudioLibrary(); };
    return factory;
}

// The one shared dialog; the QPointer turns null when the dialog is deleted, after which
// ShowMusicDialog builds a new one.
QPointer<TMusicForm> &musicForm()
{
    static QPointer<TMusicForm> form;
    return form;
}

} // namespace

TMusicForm::TMusicForm(std::unique_ptr<TAudioLibrary> library, QWidget *owner)
    : TBaseForm(owner), m_library(std::move(library))
{
    setWindowTitle(QStringLiteral("Music"));
    resize(500, 338);
    BuildControls();
    LoadFormSkin(this);
    // The audition buttons wear the skin of OK and Cancel.
    for (BitmapButton *button : {rbt_startlisten, rbt_stoplisten})
        button->setBitmaps(rbt_ok->upBitmap(), rbt_ok->downBitmap(), rbt_ok->hotBitmap());

    // Replaceable member; rbt_okClick shows the progress dialog through it instead of calling
    // ShowModal directly.
    showProcessForm = [](TProcessForm &form) { return form.ShowModal(); };
    // A failed player is remembered with its reason; PlaybackAvailable reports it the first time
    // playback is asked for.
    m_playerReady = m_library->InitAudioPlayer([this](qint64 position) { AudioPosition(position); });
    if (!m_playerReady) {
        m_playerError = m_library->PlayerError();
        AppLog().Write(QStringLiteral("music playback unavailable: ") + m_playerError);
    }
    // The converter's per-file progress comes back through ConvertProgress.
    m_library->InitAudioConverter(WindowHandle(this),
                                  [this](int index, int percent) { ConvertProgress(index, percent); });

    // Repeating, but tmr_musicTimer stops it on its first timeout, so it gives a single one-second
    // pause between audition rows.
    tmr_music.setInterval(1000);
    tmr_music.setSingleShot(false);
    connect(&tmr_music, &QTimer::timeout, this, &TMusicForm::tmr_musicTimer);
}

TMusicForm::~TMusicForm()
{
    // The timer and the library are stopped before the members go, because the library's callbacks
    // capture this.
    tmr_music.stop();
    if (m_library) {
        m_library->StopAudio();
        m_library->StopConvert();
    }
}

void TMusicForm::BuildControls()
{
    QWidget *body = CreateSkinFrame(QStringLiteral("Music"));
    // The close button this adds is wired to rbt_cancelClick below.
    AddCloseButton();

    rpnl_music = new QWidget(body);
    rpnl_music->setObjectName(QStringLiteral("rpnl_music"));
    rpnl_music->setGeometry(0, 0, 496, 262);

    const auto pictureButton = [this](const char *name, Glyph glyph, int x, int y, const QString &tip) {
        auto *button = new BitmapButton(rpnl_music);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, y, 24, 22);
        button->setToolTip(tip);
        giveGlyph(button, glyph);
        return button;
    };
    rbt_add = pictureButton("rbt_add", Glyph::Add, 12, 8, QStringLiteral("Add"));
    rbt_del = pictureButton("rbt_del", Glyph::Delete, 40, 8, QStringLiteral("Delete"));
    rbt_up = pictureButton("rbt_up", Glyph::Up, 68, 8, QStringLiteral("Up"));
    rbt_down = pictureButton("rbt_down", Glyph::Down, 96, 8, QStringLiteral("Down"));

    rlv_music = new QTreeWidget(rpnl_music);
    rlv_music->setObjectName(QStringLiteral("rlv_music"));
    rlv_music->setGeometry(12, 36, 472, 168);
    // A flat list with no tree decoration, one row selected at a time.
    rlv_music->setRootIsDecorated(false);
    rlv_music->setUniformRowHeights(true);
    rlv_music->setSelectionMode(QAbstractItemView::SingleSelection);
    rlv_music->setSelectionBehavior(QAbstractItemView::SelectRows);
    rlv_music->setColumnCount(ColumnCount);
    rlv_music->setHeaderLabels({QStringLiteral("Music File"), QStringLiteral("TimeStart"), QStringLiteral("TimeEnd"),
                                QStringLiteral("TimeLength")});
    const int widths[ColumnCount] = {180, 90, 90, 80};
    for (int c = 0; c < ColumnCount; ++c) {
        rlv_music->setColumnWidth(c, widths[c]);
        rlv_music->headerItem()->setTextAlignment(c, c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    }
    // Without stretching the last column keeps its 80 pixels; the four widths add up to 440 of the
    // list's 472.
    rlv_music->header()->setStretchLastSection(false);
    // The delegate is a child of the list and is freed with it.
    rlv_music->setItemDelegate(new MusicRowDelegate(rlv_music));

    rbt_play = pictureButton("rbt_play", Glyph::Play, 12, 216, QStringLiteral("Play"));
    rbt_stop = pictureButton("rbt_stop", Glyph::Stop, 40, 216, QStringLiteral("Stop"));
    rbt_reset = pictureButton("rbt_reset", Glyph::Reset, 68, 216, QStringLiteral("Reset"));
    rbt_vol = pictureButton("rbt_vol", Glyph::Volume, 96, 216, QStringLiteral("Volume"));

    // The same text, trailing space included, that ResetList puts back.
    lb_pos = new QLabel(QStringLiteral("00:00:00 "), rpnl_music);
    lb_pos->setObjectName(QStringLiteral("lb_pos"));
    lb_pos->setGeometry(132, 216, 60, 22);
    lb_pos->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    ktb_bar = new TQorTrackbar(rpnl_music);
    ktb_bar->setObjectName(QStringLiteral("ktb_bar"));
    ktb_bar->setCursor(Qt::PointingHandCursor);
    ktb_bar->SetBGColor(Qt::white);
    ktb_bar->UseBGImage = true;
    giveTrackbarPictures(*ktb_bar);
    // A placeholder range of 0 to 100; LoadTrackbar sets Max to the selected row's TotalTime.
    ktb_bar->SetMax(100);
    ktb_bar->SetSegEndPos(100);
    ktb_bar->TickOffsetY = 17;
    ktb_bar->SetTrackOffsetY(18);
    ktb_bar->SetSegOffsetY(17);
    ktb_bar->SetMarginOffsetX(0);
    ktb_bar->LeftBrushColor = 0x00111111;
    ktb_bar->RightBrushColor = 0x00999999;
    ktb_bar->TickBrushColor = 0x00333333;
    ktb_bar->ShowTickColor = true;
    ktb_bar->SetShowTick(true);
    ktb_bar->SetSegStartTransparency(Qt::black);
    ktb_bar->SetSegEndTransparency(Qt::black);
    ktb_bar->SetTickTransparency(Qt::black);
    ktb_bar->setGeometry(200, 207, 179, 40);

    // Volume from 0 to 128, hidden until the volume button is clicked; the event filter hides it
    // again.
    rtb_vol = new QSlider(Qt::Vertical, rpnl_music);
    rtb_vol->setObjectName(QStringLiteral("rtb_vol"));
    rtb_vol->setRange(0, 128);
    // It stands above the volume button: the button's top is at 216 and the slider ends at 120 +
    // 94 = 214.
    rtb_vol->setGeometry(96, 120, 24, 94);
    rtb_vol->setAutoFillBackground(true);
    rtb_vol->hide();
    rtb_vol->installEventFilter(this);

    rpnl_audio = new QWidget(rpnl_music);
    rpnl_audio->setObjectName(QStringLiteral("rpnl_audio"));
    rpnl_audio->setGeometry(390, 216, 0, 0);

    // The audition and closing buttons sit on body, not rpnl_music, so they still work while
    // rbt_startlistenClick has rpnl_music disabled.
    rbt_startlisten = new BitmapButton(body);
    rbt_startlisten->setObjectName(QStringLiteral("rbt_startlisten"));
    rbt_startlisten->setText(QStringLiteral("Audition Result"));
    rbt_startlisten->setGeometry(12, 268, 104, 22);
    rbt_stoplisten = new BitmapButton(body);
    rbt_stoplisten->setObjectName(QStringLiteral("rbt_stoplisten"));
    rbt_stoplisten->setText(QStringLiteral("Stop Audition"));
    rbt_stoplisten->setGeometry(122, 268, 104, 22);
    rbt_ok = new BitmapButton(body);
    rbt_ok->setObjectName(QStringLiteral("rbt_ok"));
    rbt_ok->setGeometry(354, 268, 61, 22);
    rbt_cancel = new BitmapButton(body);
    rbt_cancel->setObjectName(QStringLiteral("rbt_cancel"));
    rbt_cancel->setGeometry(423, 268, 61, 22);

    // At first only adding and the closing buttons work.
    for (QWidget *control : std::initializer_list<QWidget *>{rbt_del, rbt_up, rbt_down, rbt_play, rbt_stop, rbt_reset,
                                                             rbt_vol, ktb_bar, rbt_startlisten, rbt_stoplisten})
        control->setEnabled(false);

    connect(rbt_add, &QAbstractButton::clicked, this, &TMusicForm::rbt_addClick);
    connect(rbt_del, &QAbstractButton::clicked, this, &TMusicForm::rbt_delClick);
    connect(rbt_up, &QAbstractButton::clicked, this, &TMusicForm::rbt_upClick);
    connect(rbt_down, &QAbstractButton::clicked, this, &TMusicForm::rbt_downClick);
    connect(rbt_play, &QAbstractButton::clicked, this, &TMusicForm::rbt_playClick);
    connect(rbt_stop, &QAbstractButton::clicked, this, &TMusicForm::rbt_stopClick);
    connect(rbt_reset, &QAbstractButton::clicked, this, &TMusicForm::rbt_resetClick);
    connect(rbt_vol, &QAbstractButton::clicked, this, &TMusicForm::rbt_volClick);
    connect(rbt_startlisten, &QAbstractButton::clicked, this, &TMusicForm::rbt_startlistenClick);
    connect(rbt_stoplisten, &QAbstractButton::clicked, this, &TMusicForm::rbt_stoplistenClick);
    connect(rbt_ok, &QAbstractButton::clicked, this, &TMusicForm::rbt_okClick);
    connect(rbt_cancel, &QAbstractButton::clicked, this, &TMusicForm::rbt_cancelClick);
    // The frame's close button acts as Cancel.
    connect(rbt_close, &QAbstractButton::clicked, this, &TMusicForm::rbt_cancelClick);
    connect(rlv_music, &QTreeWidget::itemSelectionChanged, this, &TMusicForm::rlv_musicChange);
    connect(rtb_vol, &QSlider::valueChanged, this, &TMusicForm::rtb_volChange);

    connect(ktb_bar, &TQorTrackbar::OnStartChange, this, &TMusicForm::ktb_barStartChange);
    connect(ktb_bar, &TQorTrackbar::OnEndChange, this, &TMusicForm::ktb_barEndChange);
    connect(ktb_bar, &TQorTrackbar::OnTickChange, this, &TMusicForm::ktb_barTickChange);
    // A press on the playing-position handle starts a drag; OnMouseMove records whether it really
    // moved.
    connect(ktb_bar, &TQorTrackbar::OnTickMouseDown, this, [this] { m_tickDragging = true; });
    connect(ktb_bar, &TQorTrackbar::OnTickMouseUp, this, [this] {
        if (m_tickDragging && m_handleMoved) {
            // Only a drag that moved the handle seeks; m_skip = 3 makes AudioPosition leave the
            // bar alone for the next three reports so it does not jump back before the seek shows.
            m_library->AudioSeekTo(ktb_bar->Position());
            m_skip = 3;
        }
        m_tickDragging = false;
        m_handleMoved = false;
    });
    connect(ktb_bar, &TQorTrackbar::OnSegStartMouseDown, this, [this] { m_startDragging = true; });
    connect(ktb_bar, &TQorTrackbar::OnSegStartMouseUp, this, [this] {
        // Dragging the span's start seeks only if the playing position went along with it, that
        // is, it now equals the start.
        if (m_startDragging && m_handleMoved && ktb_bar->Position() == ktb_bar->SegStartPos()) {
            m_library->AudioSeekTo(ktb_bar->Position());
            m_skip = 3;
        }
        m_startDragging = false;
    });
    connect(ktb_bar, &TQorTrackbar::OnMouseMove, this, [this] {
        if (m_tickDragging || m_startDragging)
            m_handleMoved = true;
    });
    // A release inside the track that does not end a handle drag counts as a click;
    // ktb_barTickChange seeks only while this flag is set.
    connect(ktb_bar, &TQorTrackbar::OnMouseUp, this,
            [this](TQorTrackbar *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                m_trackClicked =
                    ktb_bar->CurrentGeometry().layout.track.contains(x, y) && !m_startDragging && !m_tickDragging;
            });
}

// The pointers are not owned; ListBookMusic and rbt_okClick read them.
void TMusicForm::SetBook(TMBook *book, TFBProject *project)
{
    m_book = book;
    m_project = project;
}

void TMusicForm::ListBookMusic()
{
    // Only an empty list is filled from the book, so reopening the dialog keeps the user's list;
    // no book or no first chapter leaves it empty.
    if (!m_records.empty() || !m_book || !m_book->FirstChapter())
        return;
    const QString music = m_book->FirstChapter()->bgsound;
    // A missing file is skipped without a message; a file that fails to load is only logged.
    if (music.isEmpty() || !QFileInfo(music).isFile())
        return;
    qint64 length = 0;
    QString reason;
    if (!m_library->LoadAudioFile(music, length, &reason)) {
        AppLog().WriteError(QStringLiteral("The book's music %1 cannot be listed: %2").arg(music, reason));
        return;
    }
    AppendRow(KeptMusicRecord(QFileInfo(music).absoluteFilePath(), length));
}

void TMusicForm::AppendRow(const TInput &record)
{
    // The record goes in before the row, so SetRowTexts finds it at the same index.
    m_records.push_back(record);
    rlv_music->setFocus();
    rlv_music->addTopLevelItem(new QTreeWidgetItem(rlv_music));
    const int row = rlv_music->topLevelItemCount() - 1;
    SetRowTexts(row);
    // Clearing first makes SelectRow change the selection, which runs rlv_musicChange and loads
    // the new row onto the trackbar.
    rlv_music->clearSelection();
    SelectRow(row);
}

QString TMusicForm::OutputFile()
{
    // The path is always the same, so each conversion overwrites the last result.
    return QDir(GetSoundsDir(true)).absoluteFilePath(QStringLiteral("bg.mp3"));
}

TProcessForm *TMusicForm::ProcessForm()
{
    // Made on first use as a child of this dialog and reused for every conversion.
    if (!m_process)
        m_process = new TProcessForm(this);
    return m_process;
}

int TMusicForm::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = rlv_music->selectedItems();
    // -1 when nothing is selected; with single selection the first selected item is the only one.
    return selected.isEmpty() ? -1 : rlv_music->indexOfTopLevelItem(selected.constFirst());
}

void TMusicForm::SelectRow(int row)
{
    // An out-of-range row gives a null item and nothing changes.
    QTreeWidgetItem *item = rlv_music->topLevelItem(row);
    if (!item)
        return;
    rlv_music->setCurrentItem(item);
    item->setSelected(true);
}

void TMusicForm::SetRowTexts(int row)
{
    QTreeWidgetItem *item = rlv_music->topLevelItem(row);
    const TInput &r = m_records[size_t(row)];
    item->setText(0, QFileInfo(r.FileName).fileName());
    item->setText(1, FormatMusicTime(r.StartTime));
    item->setText(2, FormatMusicTime(r.EndTime));
    // The length column is end minus start: a kept span from 30 to 90 shows 60.
    item->setText(3, FormatMusicTime(r.EndTime - r.StartTime));
    for (int c = 1; c < ColumnCount; ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
}

void TMusicForm::EnableRowControls(bool enable)
{
    // Up, down and stop are not here; rlv_musicChange, rbt_playClick and rbt_stopClick set them on
    // their own.
    for (QWidget *control :
         std::initializer_list<QWidget *>{rbt_play, rbt_startlisten, rbt_reset, rbt_del, rbt_vol, ktb_bar})
        control->setEnabled(enable);
}

void TMusicForm::ResetTrackbar()
{
    // The end goes to Max before the start goes to 0, so at no step does the start lie past the
    // end.
    ktb_bar->SetSegEndPos(ktb_bar->Max());
    ktb_bar->SetSegStartPos(0);
    ktb_bar->SetPosition(0);
}

void TMusicForm::LoadTrackbar(const TInput &record)
{
    ktb_bar->SetMax(record.TotalTime);
    // The order keeps start before end at every step: if the old end is 20 and the new span is 40
    // to 80, the end moves first; otherwise setting the start first cannot pass an end it would
    // exceed.
    if (ktb_bar->SegEndPos() < record.StartTime) {
        ktb_bar->SetSegEndPos(record.EndTime);
        ktb_bar->SetSegStartPos(record.StartTime);
    } else {
        ktb_bar->SetSegStartPos(record.StartTime);
        ktb_bar->SetSegEndPos(record.EndTime);
    }
    ktb_bar->SetPosition(ktb_bar->SegStartPos());
}

void TMusicForm::rlv_musicChange()
{
    // Any selection change ends a running preview.
    if (m_playing)
        rbt_stopClick();
    const int row = SelectedRow();
    if (row >= 0) {
        // The bar is reloaded only when the row really changes; callers set m_lastSelected to -1
        // to force a reload of the same index.
        if (row != m_lastSelected) {
            EnableRowControls(true);
            ResetTrackbar();
            LoadTrackbar(m_records[size_t(row)]);
            rbt_up->setEnabled(row > 0);
            // Up is enabled from row 1 on and down up to the second-to-last row, e.g. row 2 of 3
            // rows gets up but not down.
            rbt_down->setEnabled(row < rlv_music->topLevelItemCount() - 1);
        }
    } else {
        EnableRowControls(false);
        ResetTrackbar();
    }
    m_lastSelected = row;
}

void TMusicForm::rbt_addClick()
{
    const QString file = Dialogs().openFileName(
        this, QStringLiteral("Add Music"), DialogStartFolder(Config().ElemMusic),
        FileFilterToNameFilters(QString::fromLatin1(MusicFileFilter)).join(QStringLiteral(";;")));
    if (file.isEmpty())
        return;
    // The chosen folder is saved with a trailing slash as the next start folder for adding music.
    SetConfigValue(QStringLiteral("ElemMusic"), QFileInfo(file).absolutePath() + QLatin1Char('/'));
    qint64 length = 0;
    QString reason;
    // Loading the file gives its length; a file that fails shows the reason and adds nothing.
    if (!m_library->LoadAudioFile(file, length, &reason)) {
        ShowError(this, FormatLangText(QStringLiteral("LANG_MUSIC_UNUSABLE"), reason));
        return;
    }
    TInput record;
    record.FileName = QFileInfo(file).absoluteFilePath();
    record.StartTime = 0;
    // A new record keeps the whole file, from 0 to its full length.
    record.EndTime = length;
    record.TotalTime = length;
    AppendRow(record);
}

void TMusicForm::rbt_delClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (m_playing)
        rbt_stopClick();
    // The record goes first; the signal blocker keeps rlv_musicChange from running while the
    // record is already gone but its row is not.
    m_records.erase(m_records.begin() + row);
    // Forces rlv_musicChange to reload, since the row index that was selected now belongs to
    // another record or to nothing.
    m_lastSelected = -1;
    {
        // The row's item goes with its record; the list reports the change once both are gone.
        const QSignalBlocker quiet(rlv_music);
        // takeTopLevelItem hands over ownership, so the item is deleted here.
        std::unique_ptr<QTreeWidgetItem>(rlv_music->takeTopLevelItem(row)).reset();
        rlv_music->clearSelection();
    }
    // With nothing selected the single call disables the row controls and resets the bar.
    rlv_musicChange();
}

void TMusicForm::rbt_upClick()
{
    MoveSelectedRow(-1);
}

void TMusicForm::rbt_downClick()
{
    MoveSelectedRow(1);
}

void TMusicForm::MoveSelectedRow(int step)
{
    const int row = SelectedRow();
    const int target = row + step;
    // Moving past either end, or with nothing selected, does nothing: down from row 0 of 2 rows
    // gives target 1, down from row 1 stops.
    if (row < 0 || target < 0 || target >= rlv_music->topLevelItemCount())
        return;
    // Only the records are swapped and both rows' texts rewritten; the list items themselves stay
    // in place.
    std::swap(m_records[size_t(row)], m_records[size_t(target)]);
    SetRowTexts(row);
    SetRowTexts(target);
    // Forces rlv_musicChange to load the moved record at its new row and recompute the up and down
    // buttons.
    m_lastSelected = -1;
    rlv_music->clearSelection();
    SelectRow(target);
}

bool TMusicForm::PlaybackAvailable()
{
    if (m_playerReady)
        return true;
    // The player's failure is shown at most once in the dialog's lifetime; later attempts fail
    // silently.
    if (!m_playerErrorShown) {
        m_playerErrorShown = true;
        ShowInfo(this, FormatLangText(QStringLiteral("LANG_MUSIC_NO_PLAYBACK"), m_playerError));
    }
    return false;
}

void TMusicForm::rbt_playClick()
{
    const int row = SelectedRow();
    if (m_records.empty() || m_playing || row < 0 || !PlaybackAvailable())
        return;
    const TInput &r = m_records[size_t(row)];
    // The span is set before opening the file; if opening fails nothing changes and play stays
    // enabled.
    m_library->SetStartEndTime(r.StartTime, r.EndTime, r.HeadTime, r.TailTime);
    if (!m_library->OpenAudioFile(r.FileName))
        return;
    m_playing = true;
    m_library->SetAudioVolume(r.Volume);
    if (r.StartTime != 0)
        m_library->AudioSeekTo(r.StartTime);
    rbt_play->setEnabled(false);
    rbt_stop->setEnabled(true);
    // A fresh preview moves the bar with the first report.
    m_skip = 0;
}

void TMusicForm::rbt_stopClick()
{
    if (m_records.empty())
        return;
    m_playing = false;
    m_library->StopAudio();
    // Stopping returns the playing position to the start of the kept span.
    ktb_bar->SetPosition(ktb_bar->SegStartPos());
    rbt_play->setEnabled(true);
    rbt_stop->setEnabled(false);
}

void TMusicForm::rbt_resetClick()
{
    if (m_records.empty())
        return;
    rbt_stopClick();
    EnableRowControls(true);
    // The bar's kept span covers the whole file again.
    ktb_bar->SetSegEndPos(ktb_bar->Max());
    ktb_bar->SetSegStartPos(0);
    ktb_bar->SetPosition(0);
}

void TMusicForm::rbt_volClick()
{
    const int row = SelectedRow();
    if (m_records.empty() || row < 0)
        return;
    {
        // Setting the slider without signals shows the record's volume without running
        // rtb_volChange.
        const QSignalBlocker quiet(rtb_vol);
        rtb_vol->setValue(m_records[size_t(row)].Volume);
    }
    rtb_vol->setVisible(!rtb_vol->isVisible());
    if (rtb_vol->isVisible()) {
        rtb_vol->raise();
        rtb_vol->setFocus();
    }
}

void TMusicForm::rtb_volChange(int value)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The volume applies at once to what is playing and is stored in the record for later
    // playback, audition and conversion.
    m_library->SetAudioVolume(value);
    m_records[size_t(row)].Volume = value;
}

bool TMusicForm::eventFilter(QObject *watched, QEvent *event)
{
    // The slider's own presses and drags set the volume; they never drag the dialog.
    if (watched != rtb_vol)
        return TBaseForm::eventFilter(watched, event);
    // A knob dragged past the slider's edge keeps the slider until it is let go.
    if (event->type() == QEvent::Leave && !rtb_vol->isSliderDown())
        rtb_vol->hide();
    // A release outside the slider ends a drag that wandered off it, so the slider hides then.
    if (event->type() == QEvent::MouseButtonRelease &&
        !rtb_vol->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        rtb_vol->hide();
    // Returning false lets the slider handle every event itself.
    return false;
}

void TMusicForm::ktb_barStartChange()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    TInput &r = m_records[size_t(row)];
    // TrimmedStartTime turns the bar's span into the record's start; when it snapped the value,
    // the bar is moved to match.
    const TrimmedTime start = TrimmedStartTime(r, ktb_bar->SegStartPos(), ktb_bar->SegEndPos());
    r.StartTime = start.time;
    if (start.snapped)
        ktb_bar->SetSegStartPos(start.time);
    SetRowTexts(row);
    // The library gets the new span, so a running preview follows the trim at once.
    m_library->SetStartEndTime(r.StartTime, r.EndTime, r.HeadTime, r.TailTime);
}

void TMusicForm::ktb_barEndChange()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    TInput &r = m_records[size_t(row)];
    // The same as for the start, with TrimmedEndTime deciding the record's end.
    const TrimmedTime end = TrimmedEndTime(r, ktb_bar->SegStartPos(), ktb_bar->SegEndPos());
    r.EndTime = end.time;
    if (end.snapped)
        ktb_bar->SetSegEndPos(end.time);
    SetRowTexts(row);
    m_library->SetStartEndTime(r.StartTime, r.EndTime, r.HeadTime, r.TailTime);
}

void TMusicForm::ktb_barTickChange()
{
    // Position changes that do not follow a click on the track are ignored.
    if (!m_trackClicked)
        return;
    m_trackClicked = false;
    m_library->AudioSeekTo(ktb_bar->Position());
    m_skip = 3;
}

void TMusicForm::AudioPosition(qint64 position)
{
    // Reports are divided by 1,000,000 into the unit of the bar and the records: a report of
    // 65,000,000 gives 65.
    const qint64 s = position / 1000000;
    if (!m_auditioning) {
        lb_pos->setText(FormatMusicTime(s));
        // The label always follows playback; the bar stays still while the user drags its handle.
        if (!m_playing || m_tickDragging)
            return;
        if (m_skip > 0) {
            --m_skip;
        } else if (ktb_bar->Position() < ktb_bar->SegEndPos()) {
            ktb_bar->SetPosition(s);
        } else {
            // The kept span has played to its end: it starts again.
            m_skip = 3;
            m_library->AudioSeekTo(ktb_bar->SegStartPos());
            ktb_bar->SetPosition(ktb_bar->SegStartPos());
        }
        return;
    }
    // Between two rows of the audition nothing plays; a late report belongs to the row that ended.
    if (tmr_music.isActive() || m_auditionIndex >= int(m_records.size()))
        return;
    const TInput &r = m_records[size_t(m_auditionIndex)];
    // Still inside the row's span, the label and bar follow; at its end either the audition stops
    // after the last row or the next row waits out the timer's one-second pause.
    if (s < r.EndTime) {
        lb_pos->setText(FormatMusicTime(s));
        ktb_bar->SetPosition(s);
    } else if (m_auditionIndex == int(m_records.size()) - 1) {
        rbt_stoplistenClick();
        rbt_startlisten->setEnabled(true);
    } else {
        ++m_auditionIndex;
        m_library->StopAudio();
        tmr_music.start();
    }
}

// Like rbt_playClick without touching m_playing or the buttons; if the file will not open nothing
// plays.
void TMusicForm::StartRow(int row)
{
    const TInput &r = m_records[size_t(row)];
    m_library->SetStartEndTime(r.StartTime, r.EndTime, r.HeadTime, r.TailTime);
    if (m_library->OpenAudioFile(r.FileName)) {
        m_library->SetAudioVolume(r.Volume);
        if (r.StartTime != 0)
            m_library->AudioSeekTo(r.StartTime);
    }
}

void TMusicForm::rbt_startlistenClick()
{
    if (m_records.empty() || !PlaybackAvailable())
        return;
    if (m_playing)
        rbt_stopClick();
    // SelectRow after clearing with m_lastSelected = -1 makes rlv_musicChange load row 0 onto the
    // bar; m_playing is false by then, so it does not stop anything.
    m_auditionIndex = 0;
    StartRow(0);
    rlv_music->clearSelection();
    m_lastSelected = -1;
    SelectRow(0);
    m_auditioning = true;
    rbt_startlisten->setEnabled(false);
    rbt_stoplisten->setEnabled(true);
    // The list and row controls are locked for the audition; the audition buttons stay usable on
    // body.
    rpnl_music->setEnabled(false);
}

void TMusicForm::tmr_musicTimer()
{
    // Stopping first turns the repeating timer into a single pause.
    tmr_music.stop();
    // The audition may have been stopped during the pause, in which case nothing starts.
    if (!m_auditioning || m_auditionIndex >= int(m_records.size()))
        return;
    // Selecting the row runs rlv_musicChange, which loads its span onto the bar before it starts
    // playing.
    SelectRow(m_auditionIndex);
    StartRow(m_auditionIndex);
}

void TMusicForm::rbt_stoplistenClick()
{
    if (m_records.empty())
        return;
    tmr_music.stop();
    rbt_startlisten->setEnabled(true);
    rbt_stoplisten->setEnabled(false);
    m_auditioning = false;
    rpnl_music->setEnabled(true);
    m_library->StopAudio();
}

void TMusicForm::ConvertProgress(int index, int percent)
{
    TProcessForm *process = ProcessForm();
    // The percent is masked to 16 bits and sent as a step out of 100.
    process->Handle().send(CM_PROGRESS_STEP, percent & 0xFFFF, 100);
    // index is zero-based, so index 0 is shown as number 1.
    process->SetDisplayText(QStringLiteral("Converting the number %1 of the files").arg(index + 1));
}

void TMusicForm::customEvent(QEvent *event)
{
    const TWindowMessageEvent *message = TWindowMessageEvent::from(event);
    if (!message) {
        TBaseForm::customEvent(event);
        return;
    }
    if (message->message() == CM_CONVERT_PROGRESS) {
        TProcessForm *process = ProcessForm();
        // A negative file number means the whole conversion is done and closes the progress dialog
        // with mrOk; any other number is a finished file and the bar restarts at 0.
        if (message->wParam() < 0) {
            process->SetModalResult(mrOk);
        } else {
            process->Handle().send(CM_PROGRESS_STEP, 0, 100);
            process->SetDisplayText(QStringLiteral("the %1 of the files is complete!").arg(message->wParam()));
        }
    } else if (message->message() == CM_CONVERT_FAILED) {
        // The failure text is kept for rbt_okClick, which shows it after the progress dialog
        // closes with mrCancel.
        m_convertError = message->text();
        ProcessForm()->SetModalResult(mrCancel);
    }
}

void TMusicForm::rbt_okClick()
{
    const QString output = OutputFile();
    // With an empty list the book loses its music and the previous bg.mp3 is deleted without
    // converting anything.
    if (m_records.empty()) {
        if (m_book && m_book->FirstChapter())
            m_book->FirstChapter()->bgsound.clear();
        if (QFileInfo::exists(output))
            QFile::remove(output);
        SetModalResult(mrOk);
        return;
    }
    if (m_playing)
        rbt_stopClick();
    rbt_stoplistenClick();
    // A lone record that IsUntouchedKeptMusic finds unchanged against the output is accepted
    // without converting again.
    if (m_records.size() == 1 && IsUntouchedKeptMusic(m_records.front(), output)) {
        SetModalResult(mrOk);
        return;
    }
    int task = -1;
    for (const TInput &record : m_records) {
        const TInput copy = record;
        // The first record opens a task and each later one joins it; a negative task means the
        // library is busy and nothing is converted.
        if (task < 0)
            task = m_library->AddTask(copy);
        else
            m_library->AddInputFile(task, copy);
        if (task < 0) {
            ShowError(this, GetLangText(QStringLiteral("LANG_MUSIC_BUSY")));
            return;
        }
    }
    // The sounds folder is created if it does not exist yet.
    QDir().mkpath(QFileInfo(output).absolutePath());
    TOutPut out;
    out.FileName = output;
    if (!m_library->SetOutputFile(0, out)) {
        ShowError(this, FormatLangText(QStringLiteral("LANG_MUSIC_NO_OUTPUT"), QDir::toNativeSeparators(output)));
        return;
    }
    // Cleared so that an error left from an earlier run is not shown after this one.
    m_convertError.clear();
    TProcessForm *process = ProcessForm();
    process->Handle().send(CM_PROGRESS_START);
    process->SetDisplayText(QStringLiteral("processing,please wait..."));
    m_library->StartConvert();
    AppLog().Write(QStringLiteral("start to add music"));
    // Only a finished conversion closes the music dialog; on cancel or failure it stays open, and
    // an error is shown only if the converter reported one.
    if (showProcessForm(*process) == mrOk) {
        SetModalResult(mrOk);
    } else {
        m_library->StopConvert();
        if (!m_convertError.isEmpty())
            ShowError(this, FormatLangText(QStringLiteral("LANG_MUSIC_CONVERT_FAILED"), m_convertError));
    }
    AppLog().Write(QStringLiteral("add music end"));
}

void TMusicForm::rbt_cancelClick()
{
    SetModalResult(mrCancel);
}

void TMusicForm::done(int result)
{
    // However the dialog closes, nothing goes on playing.
    if (m_playing)
        rbt_stopClick();
    if (m_auditioning)
        rbt_stoplistenClick();
    TBaseForm::done(result);
}

void TMusicForm::ResetList()
{
    if (m_playing)
        rbt_stopClick();
    if (m_auditioning)
        rbt_stoplistenClick();
    // Stopped here too, in case something still plays outside a preview or an audition.
    m_library->StopAudio();
    rlv_music->clear();
    m_records.clear();
    m_lastSelected = -1;
    // With an empty list and m_lastSelected at -1 this disables the row controls and resets the
    // bar; the buttons it does not cover are disabled below.
    rlv_musicChange();
    rbt_up->setEnabled(false);
    rbt_down->setEnabled(false);
    rbt_stop->setEnabled(false);
    rbt_stoplisten->setEnabled(false);
    lb_pos->setText(QStringLiteral("00:00:00 "));
}

bool ShowMusicDialog(QWidget *owner, TMBook *book, TFBProject *project)
{
    QPointer<TMusicForm> &form = musicForm();
    // A dialog that already exists is reused with its list, library and settings.
    if (!form)
        form = new TMusicForm(libraryFactory()(), owner);
    form->SetBook(book, project);
    form->ListBookMusic();
    if (form->ShowModal() != mrOk)
        return false;
    // On OK with records the book's first chapter points at the converted file; an empty list had
    // its music cleared in rbt_okClick.
    if (!form->Records().empty() && book && book->FirstChapter())
        book->FirstChapter()->bgsound = TMusicForm::OutputFile();
    return true;
}

void ResetMusicDialog()
{
    // Does nothing if no dialog exists.
    if (musicForm())
        musicForm()->ResetList();
}

void FreeMusicForm()
{
    // The dialog is a child of its owner window, which would free it too; freed here it is gone
    // before the owner starts tearing down.
    delete musicForm().data();
}

void SetMusicAudioLibraryFactory(std::function<std::unique_ptr<TAudioLibrary>()> factory)
{
    // An empty factory restores the default; only dialogs created afterwards use the new one,
    // since an existing dialog keeps its library.
    libraryFactory() = factory ? std::move(factory) : [] { return CreateAudioLibrary(); };
}
