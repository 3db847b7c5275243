/*
 * Implements the borderless, skinned dialog base. The modal result is kept in m_modalResult rather
 * than taken from exec. Window dragging runs through an event filter that title-area widgets opt
 * into. The frame is built from three rows of scaled picture labels. CreateSkinFrame must run
 * before AddCloseButton, because the close button becomes a child of the title panel it records;
 * resizeEvent then keeps that button at a fixed inset from the right edge.
 */
#include "app/base_form.h"

#include "app/bitmap_button.h"
#include "app/user_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

void ShowMessageBox(QWidget *owner, const QString &text)
{
    ShowInfo(owner, text);
}

TBaseForm::TBaseForm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(308, 199);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
}

int TBaseForm::ShowModal()
{
    // The result is reset before exec so that a result left from an earlier showing cannot pass
    // through. The value exec returns is ignored; m_modalResult is what the caller gets.
    m_modalResult = mrNone;
    exec();
    // Anything that ended the loop without a result (the window closed) counts as Cancel.
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    return m_modalResult;
}

void TBaseForm::SetModalResult(int result)
{
    m_modalResult = result;
    // Only a running, visible modal form is ended here. A result set while the form is hidden or
    // modeless is just stored, and ShowModal or ModalResult reads it later. mrNone never ends the
    // loop.
    if (result != mrNone && isModal() && isVisible())
        done(result);
}

void TBaseForm::reject()
{
    SetModalResult(mrCancel);
    // SetModalResult has usually hidden the form already through done, so QDialog::reject runs
    // only for a form still shown after it, such as a modeless one.
    if (isVisible())
        QDialog::reject();
}

void TBaseForm::AddTitleDragControl(QWidget *control)
{
    // The form filters the control's events itself; eventFilter does the dragging.
    control->installEventFilter(this);
}

bool TBaseForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return QDialog::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The cursor's offset from the window's outer top-left keeps the grab point under the
        // cursor while dragging. For example, a press at (530, 210) on a form at (500, 200) stores
        // (30, 10). Returning true consumes the press.
        m_dragOffset = global - frameGeometry().topLeft();
        return true;
    }
    if (!(mouse->buttons() & Qt::LeftButton))
        return false;
    // A minimized, maximized or full-screen window swallows the move but stays where it is.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return true;
    // The window system moves the window where it can; elsewhere the form follows the mouse.
    if (QWindow *window = windowHandle(); window && window->startSystemMove())
        return true;
    // With the offset above, a cursor at (600, 250) moves the window to (570, 240).
    move(global - m_dragOffset);
    return true;
}

namespace {

QLabel *framePicture(QWidget *panel, QBoxLayout *layout, const char *name, int fixedWidth)
{
    auto *picture = new QLabel(panel);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setScaledContents(true);
    // A zero width makes the middle picture. The Ignored policy keeps its pixmap's size out of the
    // layout, and stretch 1 gives it all the width the fixed side pictures leave.
    if (fixedWidth > 0) {
        picture->setFixedWidth(fixedWidth);
        layout->addWidget(picture);
    } else {
        picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(picture, 1);
    }
    return picture;
}

// A panel holding a row of three frame pictures: fixed left and right, the middle stretched.
QWidget *framePanel(QWidget *form, const char *name, int height, const char *left, int edgeWidth, const char *middle,
                    const char *right, QList<QLabel *> &pictures)
{
    auto *panel = new QWidget(form);
    panel->setObjectName(QString::fromLatin1(name));
    // Height 0 leaves the panel free to grow, as the body panel does under its stretch of 1 in the
    // column.
    if (height > 0)
        panel->setFixedHeight(height);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pictures << framePicture(panel, row, left, edgeWidth) << framePicture(panel, row, middle, 0)
             << framePicture(panel, row, right, edgeWidth);
    return panel;
}

} // namespace

QWidget *TBaseForm::CreateSkinFrame(const QString &title)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QList<QLabel *> top, body, bottom;
    QWidget *pnl_top = framePanel(this, "pnl_top", 26, "img_topleft", 8, "img_topmiddle", "img_topright", top);
    QWidget *pnl_body = framePanel(this, "pnl_body", 0, "img_left", 2, "img_middle", "img_right", body);
    QWidget *pnl_bottom =
        framePanel(this, "pnl_bottom", 7, "img_bottomleft", 2, "img_bottommiddle", "img_bottomright", bottom);
    column->addWidget(pnl_top);
    column->addWidget(pnl_body, 1);
    column->addWidget(pnl_bottom);

    // The logo and the title are placed by hand over the top pictures instead of being laid out.
    // Created after those pictures, they are stacked above them.
    auto *logo = new QLabel(pnl_top);
    logo->setObjectName(QStringLiteral("img_logo"));
    logo->setScaledContents(true);
    logo->setGeometry(8, 5, 16, 16);

    auto *lb_title = new QLabel(title, pnl_top);
    lb_title->setObjectName(QStringLiteral("lb_title"));
    // Font matching tries the families in order, so the second family serves where the first is
    // not installed.
    QFont titleFont(QStringList{QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("DejaVu Sans")});
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    lb_title->setFont(titleFont);
    QPalette titlePalette = lb_title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    lb_title->setPalette(titlePalette);
    lb_title->setForegroundRole(QPalette::WindowText);
    lb_title->move(33, 7);
    // Outside any layout, the label gets its size from its text only here.
    lb_title->adjustSize();

    AddTitleDragControl(pnl_top);
    // The middle body picture is included, so empty body area also drags the window. Controls the
    // dialog later puts on pnl_body are not filtered.
    for (QLabel *control : {lb_title, logo, top[0], top[1], top[2], body[1]})
        AddTitleDragControl(control);
    m_titlePanel = pnl_top;
    return pnl_body;
}

BitmapButton *TBaseForm::AddCloseButton(CloseButtonStyle style)
{
    Q_ASSERT(m_titlePanel && !rbt_close);
    rbt_close = new BitmapButton(m_titlePanel);
    rbt_close->setObjectName(QStringLiteral("rbt_close"));
    if (style == CloseButtonStyle::Tool) {
        rbt_close->setToolTip(QStringLiteral("Close"));
        rbt_close->setFocusPolicy(Qt::NoFocus);
    }
    // With the Dialog inset of 26, a 308-wide form puts the button at columns 282..297, 10 pixels
    // from the right edge; the Tool inset of 22 leaves 6.
    m_closeButtonInset = style == CloseButtonStyle::Tool ? 22 : 26;
    placeCloseButton();
    return rbt_close;
}

void TBaseForm::placeCloseButton()
{
    if (rbt_close)
        rbt_close->setGeometry(width() - m_closeButtonInset, 5, 16, 16);
}

void TBaseForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeCloseButton();
}
