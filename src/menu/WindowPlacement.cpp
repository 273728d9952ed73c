/*
 * Picks a screen and computes window positions by integer arithmetic on the rectangles passed in,
 * keeping no state. The positioning functions limit the far edges first and the near edges last,
 * and clearOf trims an area before a window is placed in it.
 */
#include "menu/WindowPlacement.h"

#include <algorithm>

namespace marbletray::WindowPlacement {

std::optional<qsizetype> screenIndexAt(const QList<QRect>& frames, const QPoint& point, qsizetype primary)
{
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames.at(i).contains(point)) {
            return i;
        }
    }
    if (primary >= 0 && primary < frames.size()) {
        return primary;
    }
    if (!frames.isEmpty()) {
        return 0;
    }
    return std::nullopt;
}

QPoint centredIn(const QRect& area, const QSize& size)
{
    const int x = area.x() + (area.width() - size.width()) / 2;
    const int y = area.y() + (area.height() - size.height()) / 2;
    // The far edges give way first: max() after min() lets the top left win.
    return {std::max(area.x(), std::min(x, area.x() + area.width() - size.width())),
            std::max(area.y(), std::min(y, area.y() + area.height() - size.height()))};
}

QPoint aroundPointer(const QRect& area, const QSize& size, const QPoint& pointer)
{
    // With an area from 0 to 1000 and a window 200 wide, a pointer at 950 asks for 850 and gets
    // 1000 - 200 - 4 = 796; a pointer at 10 asks for -90 and gets 4.
    const int x =
        std::max(area.x() + noteMargin, std::min(pointer.x() - size.width() / 2,
                                                 area.x() + area.width() - size.width() - noteMargin));
    const int y =
        std::max(area.y() + noteMargin, std::min(pointer.y() - size.height() / 2,
                                                 area.y() + area.height() - size.height() - noteMargin));
    return {x, y};
}

QRect clearOf(const QRect& area, const QRect& frame, const QRect& occupied)
{
    if (occupied.isEmpty() || !area.intersects(occupied)) {
        return area;
    }
    // An icon on rows 1050 to 1073 of a screen 1080 high is 6 from the bottom; if the other edges
    // are farther, the area ends at row 1050 - 1 - 4 = 1045. On a tie the earlier test wins: top,
    // bottom, left, right.
    const int toTop = occupied.top() - frame.top();
    const int toBottom = frame.bottom() - occupied.bottom();
    const int toLeft = occupied.left() - frame.left();
    const int toRight = frame.right() - occupied.right();
    const int nearest = std::min({toTop, toBottom, toLeft, toRight});
    QRect cut = area;
    if (nearest == toTop) {
        cut.setTop(std::max(area.top(), occupied.bottom() + 1 + noteMargin));
    } else if (nearest == toBottom) {
        cut.setBottom(std::min(area.bottom(), occupied.top() - 1 - noteMargin));
    } else if (nearest == toLeft) {
        cut.setLeft(std::max(area.left(), occupied.right() + 1 + noteMargin));
    } else {
        cut.setRight(std::min(area.right(), occupied.left() - 1 - noteMargin));
    }
    return cut.isValid() ? cut : area;
}

} // namespace marbletray::WindowPlacement
