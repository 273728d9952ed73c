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
    const int x =
        std::max(area.x() + noteMargin, std::min(pointer.x() - size.width() / 2,
                                                 area.x() + area.width() - size.width() - noteMargin));
    const int y =
        std::max(area.y() + noteMargin, std::min(pointer.y() - size.height() / 2,
                                                 area.y() + area.height() - size.height() - noteMargin));
    return {x, y};
}

} // namespace marbletray::WindowPlacement
