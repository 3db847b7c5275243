/*
 * Tests the skinned base form and the skin loader. SkinnedForm builds a dialog the program's way
 * through CreateSkinFrame, with optional OK and Close buttons. LoadFormSkin then dresses it from
 * the shipped skin, or from a SkinCopy with single pictures removed or spoiled, and the checks
 * look at which labels got a picture and which BitmapButtons got a caption and all three bitmaps.
 * The remaining tests run ShowModal repeatedly with zero-delay timers to check how modal results
 * are kept and reset, and send synthetic mouse events to check that the title area drags the
 * window.
 */
#include "app/base_form.h"
#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "app/ui_paths.h"

#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The nine frame labels the skin frame is expected to hold, by object name; the tests walk them to
// check that each got its picture, or in the broken-skin test that all but two did.
const char *const FrameNames[] = {"img_topleft", "img_topmiddle",  "img_topright",     "img_left",       "img_middle",
                                  "img_right",   "img_bottomleft", "img_bottommiddle", "img_bottomright"};

// A skinned dialog the way every dialog of the program is put together.
class SkinnedForm : public TBaseForm
{
public:
    using TBaseForm::CloseButtonStyle;

    // close defaults to none so that a form without a close button can be checked to have a null
    // rbt_close; the buttons are created after CreateSkinFrame because they are parented to the
    // body it returns.
    explicit SkinnedForm(bool withOk, std::optional<CloseButtonStyle> close = std::nullopt)
    {
        // The close-button test computes the expected x from this width, e.g. 356 - 26 = 330 for
        // the Dialog style.
        resize(356, 130);
        QWidget *body = CreateSkinFrame(QStringLiteral("Test"));
        if (close)
            AddCloseButton(*close);
        if (withOk) {
            auto *ok = new BitmapButton(body);
            ok->setObjectName(QStringLiteral("rbt_ok"));
        }
        auto *cancel = new BitmapButton(body);
        cancel->setObjectName(QStringLiteral("rbt_cancel"));
    }
};

// A label counts as dressed only when it is found by name and its pixmap is not null, so an absent
// label and an empty picture both give false.
bool hasPicture(const QWidget *form, const char *name)
{
    const auto *label = form->findChild<QLabel *>(QString::fromLatin1(name));
    return label && !label->pixmap().isNull();
}

// ASSERT_NE leaves only this helper, so the calling test goes on checking the other buttons; every
// expectation is tagged with the button's name.
void expectButton(const QWidget *form, const char *name, const char *caption)
{
    const auto *button = form->findChild<BitmapButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text(), caption) << name;
    EXPECT_FALSE(button->upBitmap().isNull()) << name;
    EXPECT_FALSE(button->downBitmap().isNull()) << name;
    EXPECT_FALSE(button->hotBitmap().isNull()) << name;
}

// A copy of the shipped skin in a temporary folder, to take pieces away from.
class SkinCopy
{
public:
    // Copies only the files directly inside common and ico (QDir::Files, no subfolders), so a test
    // can remove or overwrite one picture without touching the shipped skin; failed copies are not
    // checked.
    SkinCopy()
    {
        for (const char *sub : {"common", "ico"}) {
            QDir source(SkinDir() + QString::fromLatin1(sub));
            QDir().mkpath(path(sub));
            for (const QString &name : source.entryList(QDir::Files))
                QFile::copy(source.filePath(name), path(sub) + QLatin1Char('/') + name);
        }
    }
    // The trailing "/" lets root() be passed as the skin folder to LoadFormSkin and lets path()
    // simply append a relative name.
    QString root() const { return dir.path() + QLatin1Char('/'); }
    QString path(const char *relative) const { return root() + QString::fromLatin1(relative); }

private:
    // The temporary folder and its copies are removed when the SkinCopy goes out of scope at the
    // end of each test.
    QTemporaryDir dir;
};

TEST(FormSkin, ShippedSkinDressesEveryNamedControl)
{
    SkinnedForm form(true);
    EXPECT_TRUE(LoadFormSkin(&form));
    for (const char *name : FrameNames)
        EXPECT_TRUE(hasPicture(&form, name)) << name;
    EXPECT_TRUE(hasPicture(&form, "img_logo"));
    expectButton(&form, "rbt_ok", "OK");
    expectButton(&form, "rbt_cancel", "Cancel");
    // The shipped top-left corner picture is expected to be 8 pixels wide.
    EXPECT_EQ(form.findChild<QLabel *>("img_topleft")->pixmap().width(), 8);
}

TEST(FormSkin, MissingFramePictureSkipsOnlyThatPicture)
{
    SkinCopy skin;
    // One frame picture is gone and another exists but holds text; LoadFormSkin is expected to
    // report false yet still load the other seven frame pictures, the logo and the buttons.
    ASSERT_TRUE(QFile::remove(skin.path("common/top_middle.jpg")));
    writeFileBytes(skin.path("common/bottom_right.jpg"), "not a picture");

    SkinnedForm form(false);
    EXPECT_FALSE(LoadFormSkin(&form, skin.root()));
    for (const char *name : FrameNames) {
        const bool broken = QByteArray(name) == "img_topmiddle" || QByteArray(name) == "img_bottomright";
        EXPECT_EQ(hasPicture(&form, name), !broken) << name;
    }
    EXPECT_TRUE(hasPicture(&form, "img_logo"));
    expectButton(&form, "rbt_cancel", "Cancel");
}

// A plain QWidget has no frame labels at all: LoadFormSkin reports false, but the buttons it finds
// by name still get their captions and bitmaps.
TEST(FormSkin, FormWithoutFramePicturesStillGetsItsButtons)
{
    QWidget form;
    auto *ok = new BitmapButton(&form);
    ok->setObjectName(QStringLiteral("rbt_ok"));
    auto *cancel = new BitmapButton(&form);
    cancel->setObjectName(QStringLiteral("rbt_cancel"));
    EXPECT_FALSE(LoadFormSkin(&form));
    expectButton(&form, "rbt_ok", "OK");
    expectButton(&form, "rbt_cancel", "Cancel");
}

TEST(FormSkin, PictureTypeFollowsTheExtension)
{
    SkinCopy skin;
    // A bitmap under a JPEG name is not a JPEG: the picture is skipped.
    ASSERT_TRUE(QFile::remove(skin.path("common/top_left.jpg")));
    ASSERT_TRUE(QFile::copy(skin.path("common/up.bmp"), skin.path("common/top_left.jpg")));
    SkinnedForm form(false);
    EXPECT_FALSE(LoadFormSkin(&form, skin.root()));
    EXPECT_FALSE(hasPicture(&form, "img_topleft"));
    // The neighbouring JPEG still loads, so one wrong picture skips only its own label.
    EXPECT_TRUE(hasPicture(&form, "img_topmiddle"));
}

// Each case gives the close button's distance from the right edge, its focus policy and its
// tooltip for one style.
TEST(BaseForm, CloseButtonSitsInTheTitleByStyleAndKeepsToTheRightEdge)
{
    // A default BitmapButton supplies the focus policy the Dialog style is expected to keep
    // unchanged.
    const BitmapButton plain;
    const struct
    {
        SkinnedForm::CloseButtonStyle style;
        int inset;
        Qt::FocusPolicy focus;
        const char *tip;
    } cases[] = {
        {SkinnedForm::CloseButtonStyle::Dialog, 26, plain.focusPolicy(), ""},
        {SkinnedForm::CloseButtonStyle::Tool, 22, Qt::NoFocus, "Close"},
    };
    for (const auto &c : cases) {
        SkinnedForm form(false, c.style);
        ASSERT_NE(form.rbt_close, nullptr);
        EXPECT_EQ(form.rbt_close, form.findChild<BitmapButton *>("rbt_close"));
        EXPECT_EQ(form.rbt_close->parentWidget()->objectName(), "pnl_top");
        // With the form 356 wide the Dialog button stands at x 330 and the Tool button at x 334,
        // both 5 from the top and 16 by 16.
        EXPECT_EQ(form.rbt_close->geometry(), QRect(356 - c.inset, 5, 16, 16)) << c.inset;
        EXPECT_EQ(form.rbt_close->focusPolicy(), c.focus) << c.inset;
        EXPECT_EQ(form.rbt_close->toolTip(), c.tip) << c.inset;
        // The close button is dressed by the skin like the others, with an empty caption.
        EXPECT_TRUE(LoadFormSkin(&form));
        expectButton(&form, "rbt_close", "");

        form.show();
        form.resize(500, 200);
        // After resizing to 500 the button keeps its inset from the new right edge: 474 for
        // Dialog, 478 for Tool.
        EXPECT_EQ(form.rbt_close->geometry(), QRect(500 - c.inset, 5, 16, 16)) << c.inset;
    }
    // A temporary built without a close style checks that rbt_close then stays null.
    EXPECT_EQ(SkinnedForm(false).rbt_close, nullptr) << "a form without one has none";
}

TEST(BaseForm, DesignValues)
{
    TBaseForm form;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.windowTitle(), "Form");
    EXPECT_EQ(form.size(), QSize(308, 199));
    // The defaults of a form built without a skin frame: frameless, titled "Form", 308 by 199,
    // 8-point font.
    EXPECT_EQ(form.font().pointSize(), 8);
}

TEST(BaseForm, ModalResultEndsEachShowing)
{
    SkinnedForm form(false);
    // Each ShowModal runs until a result is set; the zero-delay timer fires inside that showing,
    // sets the result, and ShowModal returns it with the form hidden. Three rounds check that one
    // showing's result does not stick to the next.
    for (int result : {int(mrOk), int(mrCancel), int(mrOk)}) {
        QTimer::singleShot(0, &form, [&form, result] { form.SetModalResult(result); });
        EXPECT_EQ(form.ShowModal(), result);
        EXPECT_FALSE(form.isVisible());
    }
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    EXPECT_EQ(form.ShowModal(), mrCancel) << "closing counts as Cancel";

    // Set while hidden, this result must not survive into the next showing: the lambda, run during
    // that showing, expects mrNone before setting Cancel.
    form.SetModalResult(mrOk); // not shown: stored only
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_EQ(form.ModalResult(), mrNone) << "each showing starts without a result";
        form.SetModalResult(mrCancel);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

// A move event carries no button of its own, only the held buttons in buttons; presses and
// releases use the left button. The global position is mapped from the target so that code working
// in screen coordinates sees consistent points.
void sendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(BaseForm, TitleAreaDragsTheWindowWhileItIsNormal)
{
    SkinnedForm form(false);
    form.move(100, 100);
    form.show();
    auto *title = form.findChild<QLabel *>("lb_title");
    auto *body = form.findChild<QWidget *>("pnl_body");
    auto *cancel = form.findChild<QWidget *>("rbt_cancel");
    ASSERT_TRUE(title && body && cancel);

    const QPoint start = form.pos();
    // Press at (5, 5), move to (35, 25): the pointer moved by (30, 20) and the form is expected to
    // move by the same.
    sendMouse(title, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, {35, 25}, Qt::LeftButton);
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));

    // A move without the button held, or over a control that is no drag area, moves nothing.
    const QPoint after = form.pos();
    sendMouse(title, QEvent::MouseMove, {60, 60}, Qt::NoButton);
    sendMouse(cancel, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    sendMouse(cancel, QEvent::MouseMove, {40, 40}, Qt::LeftButton);
    EXPECT_EQ(form.pos(), after);

    // Once maximised, the same press and move on the title must leave the geometry untouched.
    form.setWindowState(Qt::WindowMaximized);
    const QRect maximized = form.geometry();
    sendMouse(title, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, {45, 45}, Qt::LeftButton);
    EXPECT_EQ(form.geometry(), maximized);
}

} // namespace
