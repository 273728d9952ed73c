#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace marbletray {

/// Where windows go on the screens, as pure functions of screen rectangles in global
/// coordinates (origin at the top left of the virtual desktop, y growing downwards).
namespace WindowPlacement {

/// The index of the screen that holds `point`: the first frame containing it (left and top
/// edges inside, right and bottom edges outside), else `primary`, else the first screen;
/// none without screens. An out-of-range `primary` counts as no primary screen.
std::optional<qsizetype> screenIndexAt(const QList<QRect>& frames, const QPoint& point, qsizetype primary);

/// The top left of a window of `size` centred on `area`. A window larger than the area is
/// kept inside it from the top left, so its top and left (title, first buttons) stay
/// visible.
QPoint centredIn(const QRect& area, const QSize& size);

/// The margin kept between a note window and the edges of the available area.
constexpr int noteMargin = 4;

/// The top left of a note window of `size` centred on the pointer and pulled inside `area`
/// with a margin of `noteMargin`. When it cannot fit, its top and left win, so its header
/// (the move handle) stays on the screen.
QPoint aroundPointer(const QRect& area, const QSize& size, const QPoint& pointer);

/// `area` without the band of the screen `frame` that holds `occupied` (the tray icon):
/// the band runs from the edge of the frame nearest to `occupied` to its far side, plus
/// `noteMargin`. Some panels reserve no room, so the available area still covers them. An
/// empty `occupied`, one outside `area`, or a cut that would leave nothing gives `area`.
QRect clearOf(const QRect& area, const QRect& frame, const QRect& occupied);

} // namespace WindowPlacement
} // namespace marbletray
