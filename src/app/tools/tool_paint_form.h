// The page designer's tool palette: selecting elements, or drawing a new element of one kind.
#pragma once

#include "app/tools/tool_window.h"

class QToolButton;

// Window text "ToolPaintForm", client 54 x 464. Nine two-state buttons of which at most one is down
// (all may be up); each button's hint is its label. rbt_link is never shown and makes a text.
class TToolPaintForm : public TToolWindow
{
    Q_OBJECT
public:
    explicit TToolPaintForm(QWidget *owner = nullptr);

    QToolButton *rbt_arrow = nullptr;
    QToolButton *rbt_text = nullptr;
    QToolButton *rbt_image = nullptr;
    QToolButton *rbt_flash = nullptr;
    QToolButton *rbt_video = nullptr;
    QToolButton *rbt_sound = nullptr;
    QToolButton *rbt_y2b = nullptr;
    QToolButton *rbt_HotSpot = nullptr;
    QToolButton *rbt_link = nullptr;

    // The select tool cannot be released by clicking it.
    void rbt_arrowClick();
    // Any other tool: choosing it releases the rest; releasing it returns to selecting.
    void rbt_linkClick(QToolButton *clicked);

    // The tool buttons, select tool first.
    QList<QToolButton *> ToolButtons() const;
};

// True when there is a palette and a drawing tool (anything but the select tool) is chosen on it.
bool IsInsertMode(const TToolPaintForm *palette);
