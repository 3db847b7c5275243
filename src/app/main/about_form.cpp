/*
 * Builds the about box by hand: a panel the size of the form, a stretched skin picture over it,
 * and labels placed at fixed points on top. The version label is filled each time the box shows,
 * from the program file's version text. So it is current whether the box shows as the splash or
 * modally. Clicks reach the form through an event filter on the panel and the picture: a
 * left-button release closes the box with mrOk. While the splash is disabled, presses and releases
 * are swallowed.
 */
#include "app/main/about_form.h"

#include "app/main/skin_label.h"
#include "app/ui_paths.h"
#include "app/user_dialogs.h"
#include "common/program_files.h"
#include "model/home_page.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace {

// Makes a skin label at place and sizes it to its text, so a caller can read its geometry at once,
// as the link does with Label1's right edge.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QPoint &place, int pixels,
              const QColor &colour,
              const QStringList &families = {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")})
{
    QLabel *control = CreateSkinLabel(parent, name, text, families, pixels, true, colour);
    control->move(place);
    control->adjustSize();
    return control;
}

} // namespace

QString AboutVersionText(const QString &fileVersion)
{
    return fileVersion.mid(1, qMax<qsizetype>(0, fileVersion.size() - 3));
}

TAboutForm::TAboutForm(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Tovex"));
    setFixedSize(490, 260);

    pnl_body = new QWidget(this);
    pnl_body->setObjectName(QStringLiteral("pnl_body"));
    // The panel and the picture fill the client area; this follows setFixedSize so rect() is
    // already 490 x 260.
    pnl_body->setGeometry(rect());

    Image1 = new QLabel(pnl_body);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(pnl_body->rect());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(SkinDir() + QStringLiteral("about/about.png")));

    const QColor white(Qt::white);
    QLabel *Label1 = label(pnl_body, "Label1", QStringLiteral("Home Page:"), {9, 201}, 12, white);
    label(pnl_body, "Label2", QStringLiteral("Copyright \u00a9 2026 The Tovex developers. All rights reserved."),
          {9, 222}, 12, white);
    // The link follows its label, wherever the font ends it.
    QLabel *RzURLLabel1 =
        label(pnl_body, "RzURLLabel1",
              QStringLiteral("<a style=\"color:#ffd48a\" href=\"%1\">%2</a>").arg(HomePageUrl(), HomePageText()),
              {qMax(79, Label1->geometry().right() + 6), 201}, 12, white);
    // Rich text makes the anchor a link; the label only emits linkActivated, which the connection
    // below hands to the program's dialogs to open.
    RzURLLabel1->setTextFormat(Qt::RichText);
    RzURLLabel1->setCursor(Qt::PointingHandCursor);
    connect(RzURLLabel1, &QLabel::linkActivated, this, [](const QString &address) { Dialogs().openUrl(address); });
    // A build without the maker's address shows no link.
    Label1->setVisible(!HomePageUrl().isEmpty());
    RzURLLabel1->setVisible(!HomePageUrl().isEmpty());

    // The text is a placeholder until FormShow puts in the real version; FormShow sets the fixed
    // height of 22 again after adjustSize.
    lb_version = label(pnl_body, "lb_version", QStringLiteral(".0.0"), {421, 122}, 19, QColor(0x62, 0x62, 0x62),
                       {QStringLiteral("Arial Rounded MT Bold"), QStringLiteral("DejaVu Sans")});
    lb_version->setFixedHeight(22);

    pnl_body->installEventFilter(this);
    Image1->installEventFilter(this);

    // Without an owner the form centres itself on the primary screen's available area; with no
    // screen it stays where it is.
    if (!owner) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TAboutForm::ShowAsSplash()
{
    // The splash flags are set before show, since changing window flags on a shown widget hides
    // it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::SplashScreen);
    setEnabled(false);
    show();
    repaint();
    // Pending events other than user input run once, so the splash is painted now instead of when
    // the event loop next runs.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    // The version is read before the base class handles the show.
    FormShow();
    TBaseForm::showEvent(event);
}

void TAboutForm::FormShow()
{
    lb_version->setText(AboutVersionText(GetFileVersionText(QCoreApplication::applicationFilePath(), false)));
    lb_version->adjustSize();
    lb_version->setFixedHeight(22);
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // The splash is disabled: it takes no clicks.
    if ((watched == pnl_body || watched == Image1) && !isEnabled())
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    // Only a left-button release closes the box; presses and other buttons pass on to the base
    // class.
    if ((watched == pnl_body || watched == Image1) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        pnl_bodyClick();
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

void TAboutForm::pnl_bodyClick()
{
    SetModalResult(mrOk);
}
