// The page designer's tool palette, layer list and link dialog, driven through their widgets.
#include "app/tools/tool_paint_form.h"

#include "app/bitmap_button.h"

#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Keeps a picture of widget under TOVEX_ARTIFACT_DIR (when set) for judging the look.
void keepPicture(QWidget *widget, const QString &name)
{
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name));
}

class Palette : public ::testing::Test
{
protected:
    void SetUp() override { ToolPaintForm = std::make_unique<TToolPaintForm>(); }
    void TearDown() override { ToolPaintForm.reset(); }

    // The buttons that are down, by name.
    static QStringList down()
    {
        QStringList names;
        for (QToolButton *button : ToolPaintForm->ToolButtons())
            if (button->isChecked())
                names << button->objectName();
        return names;
    }
    static QToolButton *button(const char *name)
    {
        return ToolPaintForm->findChild<QToolButton *>(QString::fromLatin1(name));
    }
};

TEST_F(Palette, StartsInSelectModeWithEightVisibleToolsHintedByTheirLabels)
{
    ToolPaintForm->show();
    EXPECT_EQ(ToolPaintForm->windowTitle(), QStringLiteral("ToolPaintForm"));
    EXPECT_EQ(ToolPaintForm->size(), QSize(54, 464));
    EXPECT_EQ(down(), QStringList{QStringLiteral("rbt_arrow")});
    EXPECT_FALSE(IsInsertMode());
    const std::pair<const char *, const char *> hints[] = {
        {"rbt_arrow", "Select"}, {"rbt_text", "Text"},   {"rbt_image", "Image"},     {"rbt_flash", "SWF"},
        {"rbt_video", "Video"},  {"rbt_sound", "Sound"}, {"rbt_y2b", "YouTuBe"},     {"rbt_HotSpot", "HotSpot"},
        {"rbt_link", "Text"},
    };
    for (const auto &[name, hint] : hints) {
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->toolTip(), QString::fromLatin1(hint)) << name;
        EXPECT_EQ(button(name)->isVisible(), std::string(name) != "rbt_link") << name;
    }
}

TEST_F(Palette, WithoutPaletteNothingIsInserted)
{
    ToolPaintForm.reset();
    EXPECT_FALSE(IsInsertMode());
}

struct ClickCase
{
    const char *what;
    std::vector<const char *> clicks;
    QStringList down;
};

class PaletteClicks : public Palette, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(PaletteClicks, KeepAtMostOneToolDown)
{
    ToolPaintForm->show();
    for (const char *name : GetParam().clicks)
        QTest::mouseClick(button(name), Qt::LeftButton);
    EXPECT_EQ(down(), GetParam().down);
    EXPECT_EQ(IsInsertMode(), GetParam().down != QStringList{QStringLiteral("rbt_arrow")});
}

INSTANTIATE_TEST_SUITE_P(
    Palette, PaletteClicks,
    ::testing::Values(
        ClickCase{"choose image", {"rbt_image"}, {QStringLiteral("rbt_image")}},
        ClickCase{"image twice returns to select", {"rbt_image", "rbt_image"}, {QStringLiteral("rbt_arrow")}},
        ClickCase{"another tool replaces", {"rbt_text", "rbt_HotSpot"}, {QStringLiteral("rbt_HotSpot")}},
        ClickCase{"select stays down", {"rbt_arrow", "rbt_arrow"}, {QStringLiteral("rbt_arrow")}},
        ClickCase{"select after a tool", {"rbt_y2b", "rbt_arrow"}, {QStringLiteral("rbt_arrow")}},
        ClickCase{"each kind", {"rbt_flash", "rbt_video", "rbt_sound"}, {QStringLiteral("rbt_sound")}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(Palette, CloseButtonHidesAndIsRememberedUntilShownAgain)
{
    ToolPaintForm->show();
    EXPECT_FALSE(ToolPaintForm->ClosedByUser);
    QTest::mouseClick(ToolPaintForm->rbt_close, Qt::LeftButton);
    EXPECT_TRUE(ToolPaintForm->ClosedByUser);
    EXPECT_FALSE(ToolPaintForm->isVisible());
    ToolPaintForm->show();
    EXPECT_FALSE(ToolPaintForm->ClosedByUser);
}

// The look of the tool windows, kept as pictures when TOVEX_ARTIFACT_DIR names a folder.
using ToolWindowsLook = Palette;
TEST_F(ToolWindowsLook, Palette)
{
    ToolPaintForm->show();
    QTest::mouseClick(button("rbt_image"), Qt::LeftButton);
    keepPicture(ToolPaintForm.get(), QStringLiteral("tool_palette.png"));
}

} // namespace
