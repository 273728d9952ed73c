#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace marbletray {

/// Where our menus open, as pure functions of rectangles in global coordinates (y growing
/// downwards). A menu never opens over what it was opened from: the tray icon, or for a
/// submenu the menu it comes from, so a second click lands where the user aimed.
namespace MenuPlacement {

/// The screen edge a tray icon stands at (its panel's side).
enum class Edge
{
    Top,
    Bottom,
    Left,
    Right,
};

/// The edge of `screen` nearest to `icon` (top or bottom on a tie: panels across the screen
/// are the usual ones).
Edge nearestEdge(const QRect& screen, const QRect& icon);

/// The side of a square assumed for the icon when the tray cannot say where it is: tray
/// icons are 16 to 32 pixels, and the pointer lies on the icon.
constexpr int unknownIconExtent = 48;

/// The icon's rectangle when the tray does not know it (a status-notifier host keeps it to
/// itself): where the pointer is inside a panel that keeps its strip of the screen (outside
/// `available`), that strip across the pointer; else a square of `unknownIconExtent` around
/// the pointer.
QRect iconAround(const QPoint& pointer, const QRect& screen, const QRect& available);

/// The top left of a menu of `size` opened from the tray icon at `icon`: next to the icon on
/// the side away from its panel (below for a top panel, above for a bottom one, beside it
/// for a side panel), aligned with it and moved along the panel to stay inside `available`.
/// Only a menu larger than the room beside the icon may cover it.
QPoint besideIcon(const QRect& icon, const QSize& size, const QRect& screen, const QRect& available);

/// Where a submenu of `size` goes and which way it opened.
struct SubmenuPlace
{
    QPoint topLeft;
    bool opensLeft = false;
};

/// The place of a submenu opened from the menu at `parent`, its first row level with `top`:
/// on the side its parent opened to (`preferLeft`) when it has the room there, else on the
/// other side, so it is never over the menu it comes from; of two sides with room, one
/// clear of the menus further up (`ancestors`) wins. Without room on either side, the side
/// with more room, moved inside `available`. Vertically kept inside `available`.
SubmenuPlace submenu(const QRect& parent, int top, const QSize& size, const QRect& available, bool preferLeft,
                     const QList<QRect>& ancestors = {});

/// The side `submenu` gives a submenu `height` high for every width from `narrowest` to
/// `widest` (the other arguments alike): true for the left, false for the right; none when
/// its width decides.
std::optional<bool> submenuSideForWidths(const QRect& parent, int top, int height, int narrowest, int widest,
                                         const QRect& available, bool preferLeft,
                                         const QList<QRect>& ancestors = {});

} // namespace MenuPlacement
} // namespace marbletray
