// Which tool window may dock at which site of the design view, and the sizes docking gives them.
#pragma once

#include <QRect>
#include <QString>

// The names a dock site checks: the sites of the design view and the tool windows' window texts.
namespace DockNames {
inline const QString LeftSite = QStringLiteral("pnl_Left");
inline const QString RightSite = QStringLiteral("pnl_Right");
inline const QString Palette = QStringLiteral("ToolPaintForm");
inline const QString Properties = QStringLiteral("ToolPropForm");
inline const QString Layers = QStringLiteral("ToolLayerForm");
} // namespace DockNames

// The palette docks only at the left site; the properties and layer windows only at the right one.
bool MayDockAt(const QString &siteName, const QString &windowName);

// Whether the site takes the window: its name must be allowed there, and a site that already shows
// more than one docked window takes it only when the proposed dock rectangle is as wide as the site.
bool SiteAcceptsDock(const QString &siteName, const QString &windowName, int visibleDockedCount, int siteWidth,
                     int dockRectWidth);

// The screen area in which a dragged window counts as over a site: the site's rectangle grown by
// 10 pixels on every side, so that an empty site, 0 wide, can still be reached at its edge.
QRect DockInfluenceRect(const QRect &siteRect);

// Height of the docked properties window above a layer zone of bottomHeight in a right column of
// rightHeight: its full realHeight where the column has the room, else what the layer zone leaves
// (never below 0).
int DockedPropertiesHeight(int realHeight, int rightHeight, int bottomHeight);
