#include "menu/MenuPlacement.h"

#include <algorithm>
#include <vector>

namespace marbletray {
namespace MenuPlacement {

namespace {

// `value` moved into [low, high]; `low` wins when the range is empty (a menu larger than the
// area keeps its top or left edge visible).
int clampInto(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

bool overlapsAny(const QRect& rect, const QList<QRect>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const QRect& other) { return other.intersects(rect); });
}

} // namespace

Edge nearestEdge(const QRect& screen, const QRect& icon)
{
    const int top = icon.top() - screen.top();
    const int bottom = screen.bottom() - icon.bottom();
    const int left = icon.left() - screen.left();
    const int right = screen.right() - icon.right();
    const int vertical = std::min(top, bottom);
    const int horizontal = std::min(left, right);
    if (vertical <= horizontal)
        return top <= bottom ? Edge::Top : Edge::Bottom;
    return left <= right ? Edge::Left : Edge::Right;
}

namespace {

QRect guessedIcon(const QPoint& pointer, const QRect& screen, const QRect& available)
{
    const int half = unknownIconExtent / 2;
    if (!available.contains(pointer) && screen.contains(pointer)) {
        // The pointer is on a panel that keeps its strip: the strip is what not to cover.
        if (pointer.y() < available.top())
            return QRect(QPoint(pointer.x() - half, screen.top()), QPoint(pointer.x() + half, available.top() - 1));
        if (pointer.y() > available.bottom())
            return QRect(QPoint(pointer.x() - half, available.bottom() + 1),
                         QPoint(pointer.x() + half, screen.bottom()));
        if (pointer.x() < available.left())
            return QRect(QPoint(screen.left(), pointer.y() - half), QPoint(available.left() - 1, pointer.y() + half));
        if (pointer.x() > available.right())
            return QRect(QPoint(available.right() + 1, pointer.y() - half),
                         QPoint(screen.right(), pointer.y() + half));
    }
    return QRect(pointer - QPoint(half, half), QSize(unknownIconExtent, unknownIconExtent));
}

} // namespace

QRect iconAround(const QPoint& pointer, const QRect& screen, const QRect& available)
{
    // Kept on the screen, so the edge it stands at is still the nearest.
    return guessedIcon(pointer, screen, available).intersected(screen);
}

QPoint besideIcon(const QRect& icon, const QSize& size, const QRect& screen, const QRect& available)
{
    const int alongX = clampInto(icon.left(), available.left(), available.right() - size.width() + 1);
    const int alongY = clampInto(icon.top(), available.top(), available.bottom() - size.height() + 1);
    switch (nearestEdge(screen, icon)) {
    case Edge::Top:
        return {alongX, std::max(icon.bottom() + 1, available.top())};
    case Edge::Bottom:
        return {alongX, std::max(std::min(icon.top(), available.bottom() + 1) - size.height(), available.top())};
    case Edge::Left:
        return {std::max(icon.right() + 1, available.left()), alongY};
    case Edge::Right:
        return {std::max(std::min(icon.left(), available.right() + 1) - size.width(), available.left()), alongY};
    }
    return {alongX, alongY};
}

SubmenuPlace submenu(const QRect& parent, int top, const QSize& size, const QRect& available, bool preferLeft,
                     const QList<QRect>& ancestors)
{
    const int y = clampInto(top, available.top(), available.bottom() - size.height() + 1);
    const int rightX = parent.right() + 1;
    const int leftX = parent.left() - size.width();
    const bool roomRight = rightX + size.width() - 1 <= available.right();
    const bool roomLeft = leftX >= available.left();
    const QRect onRight(QPoint(rightX, y), size);
    const QRect onLeft(QPoint(leftX, y), size);

    if (roomLeft && roomRight) {
        const bool leftClear = !overlapsAny(onLeft, ancestors);
        const bool rightClear = !overlapsAny(onRight, ancestors);
        const bool left = leftClear == rightClear ? preferLeft : leftClear;
        return {left ? onLeft.topLeft() : onRight.topLeft(), left};
    }
    if (roomLeft)
        return {onLeft.topLeft(), true};
    if (roomRight)
        return {onRight.topLeft(), false};
    // No side has the room: the roomier one, pulled back onto the screen.
    const int spaceRight = available.right() - parent.right();
    const int spaceLeft = parent.left() - available.left();
    const bool left = spaceLeft > spaceRight;
    const int x = clampInto(left ? leftX : rightX, available.left(), available.right() - size.width() + 1);
    return {QPoint(x, y), left};
}

std::optional<bool> submenuSideForWidths(const QRect& parent, int top, int height, int narrowest, int widest,
                                         const QRect& available, bool preferLeft,
                                         const QList<QRect>& ancestors)
{
    // The side changes only where a width stops fitting on a side or starts to overlap a menu
    // further up: the same on both sides of each such width and at both ends, it is the same
    // for every width.
    std::vector<int> widths{narrowest, widest};
    const auto around = [&](int last) {
        for (const int width : {last, last + 1}) {
            if (width > narrowest && width < widest)
                widths.push_back(width);
        }
    };
    around(available.right() - parent.right());
    around(parent.left() - available.left());
    for (const QRect& ancestor : ancestors) {
        around(ancestor.left() - parent.right() - 1);
        around(parent.left() - ancestor.right() - 1);
    }
    std::optional<bool> side;
    for (const int width : widths) {
        const bool left =
            submenu(parent, top, QSize(width, height), available, preferLeft, ancestors).opensLeft;
        if (side && *side != left)
            return std::nullopt;
        side = left;
    }
    return side;
}

} // namespace MenuPlacement
} // namespace marbletray
