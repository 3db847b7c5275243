/*
 * Fixed docking rules by name: which window each site allows, when a busy site takes one more, its
 * reach and the properties window's docked height.
 */
#include "app/dock/dock_rules.h"

#include <algorithm>

bool MayDockAt(const QString &siteName, const QString &windowName)
{
    if (siteName == DockNames::LeftSite)
        return windowName == DockNames::Palette;
    if (siteName == DockNames::RightSite)
        return windowName == DockNames::Properties || windowName == DockNames::Layers;
    return false;
}

bool SiteAcceptsDock(const QString &siteName, const QString &windowName, int visibleDockedCount, int siteWidth,
                     int dockRectWidth)
{
    if (!MayDockAt(siteName, windowName))
        return false;
    // A right site showing 2 windows, 200 wide, refuses a 180-wide rectangle; with 0 or 1 shown,
    // any width passes.
    return visibleDockedCount <= 1 || siteWidth == dockRectWidth;
}

QRect DockInfluenceRect(const QRect &siteRect)
{
    return siteRect.adjusted(-10, -10, 10, 10);
}

int DockedPropertiesHeight(int realHeight, int rightHeight, int bottomHeight)
{
    // Real 300, column 400, zone 150 gives 250; a zone taller than the column gives 0.
    return std::max(0, std::min(realHeight, rightHeight - bottomHeight));
}
