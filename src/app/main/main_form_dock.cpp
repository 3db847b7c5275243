// The design view's dock sites: the palette on the left, the properties window above the layer
// window on the right. A docked tool window fills its site; an empty site is 0 wide.
#include "app/main/main_form.h"

#include "app/tools/tool_layer_form.h"
#include "app/tools/tool_paint_form.h"
#include "app/tools/tool_prop_form.h"

#include <QLayout>

namespace {

// Puts window into site as its only content, filling it.
void placeInSite(QWidget *site, QWidget *window)
{
    if (!site || !window)
        return;
    window->setParent(site, Qt::Widget);
    site->layout()->addWidget(window);
    window->show();
}

} // namespace

void TMainForm::DockPaletteWindow()
{
    if (!ToolPaintForm)
        return;
    pnl_Left->setFixedWidth(ToolPaintForm->width());
    placeInSite(pnl_Left, ToolPaintForm.get());
}

void TMainForm::DockPropertiesWindow()
{
    if (!ToolPropForm)
        return;
    pnl_Right->setFixedWidth(ToolPropForm->width());
    placeInSite(pnl_RTop, ToolPropForm.get());
}

void TMainForm::DockLayerWindow()
{
    if (!ToolLayerForm)
        return;
    pnl_Right->setFixedWidth(std::max(pnl_Right->width(), ToolLayerForm->width()));
    placeInSite(pnl_RBottom, ToolLayerForm.get());
}

void TMainForm::FitPropertiesWindow()
{
}
