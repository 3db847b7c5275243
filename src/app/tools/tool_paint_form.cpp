/*
 * Builds the floating palette: a column of checkable tool buttons, with Select first and then one
 * for each element kind, plus a hidden link button. The click handlers keep at most one drawing
 * tool checked and check the Select arrow whenever no drawing tool is checked. IsInsertMode reads
 * that state: a palette whose arrow is unchecked means a drawing tool is active.
 */
#include "app/tools/tool_paint_form.h"

#include "app/tools/tool_icons.h"
#include "model/element_kinds.h"

#include <QToolButton>

// A null palette is not in insert mode. rbt_arrow is always set by the constructor.
bool IsInsertMode(const TToolPaintForm *palette)
{
    return palette && !palette->rbt_arrow->isChecked();
}

namespace {

// The object name of the palette tool that draws kind.
constexpr const char *toolOf(TElementKind kind)
{
    return ElementKindNames(kind)->tool;
}

} // namespace

TToolPaintForm::TToolPaintForm(QWidget *owner) : TToolWindow(QStringLiteral("ToolPaintForm"), QString(), 54, 464, owner)
{
    struct Tool
    {
        QToolButton **button;
        const char *name;
        const char *hint;
        TToolPicture picture;
    };
    // rbt_link comes last. It reuses the Text picture and hint, and it is created but never shown.
    const Tool tools[] = {
        {&rbt_arrow, "rbt_arrow", "Select", TToolPicture::Select},
        {&rbt_text, toolOf(TElementKind::Text), "Text", TToolPicture::Text},
        {&rbt_image, toolOf(TElementKind::Image), "Image", TToolPicture::Image},
        {&rbt_flash, toolOf(TElementKind::Swf), "SWF", TToolPicture::Swf},
        {&rbt_video, toolOf(TElementKind::Video), "Video", TToolPicture::Video},
        {&rbt_sound, toolOf(TElementKind::Sound), "Sound", TToolPicture::Sound},
        {&rbt_y2b, toolOf(TElementKind::YouTube), "YouTuBe", TToolPicture::VideoService},
        {&rbt_HotSpot, toolOf(TElementKind::HotSpot), "HotSpot", TToolPicture::HotSpot},
        {&rbt_link, "rbt_link", "Text", TToolPicture::Text},
    };
    constexpr int Size = 40;
    constexpr int Gap = 7;
    int top = 12;
    // Centres the 40-wide buttons in the 50-wide body: left = 5.
    const int left = (50 - Size) / 2; // the body is 50 wide between the side edges
    for (const Tool &tool : tools) {
        auto *button = new QToolButton(Body());
        button->setObjectName(QString::fromLatin1(tool.name));
        button->setToolTip(QString::fromLatin1(tool.hint));
        button->setAccessibleName(QString::fromLatin1(tool.hint));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(ToolPictureIcon(tool.picture, 26));
        button->setIconSize(QSize(26, 26));
        button->setGeometry(left, top, Size, Size);
        *tool.button = button;
        // The hidden button is not advanced past and gets no click handler. The eight visible ones
        // stand at tops 12, 59, 106 and so on, up to 341, ending at 381 inside the 464 height.
        if (button == rbt_link) {
            button->hide();
            continue;
        }
        top += Size + Gap;
        // A checkable button has already toggled its state when clicked is emitted, so the
        // handlers read the new state.
        connect(button, &QToolButton::clicked, this, [this, button] {
            if (button == rbt_arrow)
                rbt_arrowClick();
            else
                rbt_linkClick(button);
        });
    }
    rbt_arrow->setChecked(true);
    // The body background drags the floating palette like its title does.
    AddTitleDragControl(Body());
}

QList<QToolButton *> TToolPaintForm::ToolButtons() const
{
    return {rbt_arrow, rbt_text, rbt_image, rbt_flash, rbt_video, rbt_sound, rbt_y2b, rbt_HotSpot, rbt_link};
}

void TToolPaintForm::rbt_arrowClick()
{
    // Clicking a checked arrow first unchecks it; this checks it again, so the arrow cannot be
    // turned off by itself.
    for (QToolButton *button : ToolButtons())
        button->setChecked(button == rbt_arrow);
}

void TToolPaintForm::rbt_linkClick(QToolButton *clicked)
{
    // chosen is the state after the click. Clicking an unchecked tool checks it and unchecks the
    // arrow. Clicking the checked tool unchecks it, and the arrow comes back.
    const bool chosen = clicked->isChecked();
    for (QToolButton *button : ToolButtons())
        if (button != clicked)
            button->setChecked(false);
    rbt_arrow->setChecked(!chosen);
}
