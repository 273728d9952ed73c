#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace marbletray {

/// Keeps a window within the available area of its screen, at any scale: its size and
/// minimum size are bounded by the room the area leaves once the window manager's frame is
/// counted, and content whose own minimum does not fit is put into a scroll area, so that
/// every part of it can still be reached.
namespace WindowFit {

/// The frame a window manager adds around `window`: the real one once the window is on
/// screen, else a generous guess for a titled window (none for a frameless one).
QMargins frameOf(const QWidget& window);
/// The largest client size a window with `frame` may take in `area` (at least 1 × 1).
QSize room(const QRect& area, const QMargins& frame);
/// Fits `window` (a top-level widget whose layout holds its one content widget) into
/// `area`, in the window's own logical pixels.
void fit(QWidget& window, const QRect& area);

} // namespace WindowFit
} // namespace marbletray
