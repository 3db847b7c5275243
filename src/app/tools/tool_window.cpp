/*
 * Builds the skinned, frameless tool-window frame. The constructor makes the skin frame, puts the
 * coloured body in place of the hidden middle picture, styles the title label and wires the close
 * button. resizeEvent keeps the title placed as the width changes. The close button and showEvent
 * together keep ClosedByUser up to date. SetSession swaps the session, cuts the old one's
 * connections to this window, and hands over to the sessionChanged hook.
 */
#include "app/tools/tool_window.h"

#include "app/bitmap_button.h"
#include "app/flash/design_session.h"
#include "app/form_skin.h"
#include "common/fitting.h"

#include <QBoxLayout>
#include <QLabel>

const unsigned ToolWindowColour = 16119543;

TToolWindow::TToolWindow(const QString &name, const QString &title, int clientWidth, int clientHeight, QWidget *owner)
    : TBaseForm(owner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setObjectName(name);
    // The window text is name, not title; the visible caption is drawn by lb_title.
    setWindowTitle(name);
    resize(clientWidth, clientHeight);
    QWidget *pnl_body = CreateSkinFrame(title);

    // The body takes the place of the stretched middle picture, between the two side edges.
    m_body = new QWidget(pnl_body);
    m_body->setObjectName(QStringLiteral("pnl_client"));
    m_body->setAutoFillBackground(true);
    QPalette palette = m_body->palette();
    // The stored colour is converted by BgrToRgb, then used for both the Window and Button roles
    // so the body and its buttons share one background.
    const quint32 rgb = BgrToRgb(ToolWindowColour);
    palette.setColor(QPalette::Window, QColor::fromRgb(rgb));
    palette.setColor(QPalette::Button, QColor::fromRgb(rgb));
    m_body->setPalette(palette);
    // The skin frame's layout must be a box layout holding a child named img_middle; the body goes
    // in at that picture's index with stretch 1, so it takes the width between the side edges.
    auto *row = static_cast<QBoxLayout *>(pnl_body->layout());
    QWidget *middle = pnl_body->findChild<QWidget *>(QStringLiteral("img_middle"));
    middle->hide();
    row->insertWidget(row->indexOf(middle), m_body, 1);

    // The label comes from CreateSkinFrame's children; placeTitle copes with it being absent.
    lb_title = findChild<QLabel *>(QStringLiteral("lb_title"));
    QFont titleFont(
        QStringList{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    lb_title->setFont(titleFont);
    lb_title->setAlignment(Qt::AlignCenter);

    connect(AddCloseButton(CloseButtonStyle::Tool), &QAbstractButton::clicked, this, &TToolWindow::rbt_closeClick);

    LoadFormSkin(this);
    // Places the title for the size set above; resizeEvent keeps it placed afterwards.
    placeTitle();
}

void TToolWindow::rbt_closeClick()
{
    // Set before close() so the flag already holds while the window is closing; the next showEvent
    // clears it.
    ClosedByUser = true;
    close();
}

void TToolWindow::showEvent(QShowEvent *event)
{
    ClosedByUser = false;
    TBaseForm::showEvent(event);
}

void TToolWindow::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    placeTitle();
}

void TToolWindow::placeTitle()
{
    if (!lb_title)
        return;
    // Centred over the window, clear of the logo and the close button.
    lb_title->setGeometry(28, 0, width() - 56, TitleHeight);
}

void TToolWindow::SetSession(TDesignSession *session)
{
    // Setting the same session again neither disconnects nor calls sessionChanged.
    if (session == m_session)
        return;
    // Drops every connection from the old session's signals to this window.
    if (m_session)
        m_session->disconnect(this);
    m_session = session;
    // Also called when the new session is null.
    sessionChanged();
}

TDesignSession *TToolWindow::Session() const
{
    // The QPointer reads null once the session object has been destroyed.
    return m_session;
}
