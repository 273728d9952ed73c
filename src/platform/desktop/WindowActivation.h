#pragma once

#include "platform/desktop/LaunchToken.h"

class QWindow;

namespace marbletray {

/// Brings a window of ours to the front for another start of the program, with the proof of
/// the user's action that start was given (`LaunchToken`), and ends that start's startup
/// notification so that the launcher stops showing it as starting. Main thread only.
class WindowActivation final
{
public:
    /// Asks for `window` (shown already) to become the active window. On X11, with a startup
    /// id that carries a time and a window manager that takes `_NET_ACTIVE_WINDOW`, the
    /// request carries that time: window managers that keep other programs from stealing
    /// the focus let it through, where Qt's own request carries the time of this process's
    /// last X event and may only make the window ask for attention. Under Wayland the
    /// activation token goes with Qt's request. Otherwise it is Qt's own request
    /// (`QWindow::requestActivate`). Then `endLaunch`.
    static void activate(QWindow* window, const LaunchToken& token);

    /// Ends the startup notification of `token`'s launch (on X11, its "remove" message),
    /// for a start that brings no window forward; the launcher would otherwise show the
    /// start as going on until it gives up. Nothing without a startup id or off X11.
    static void endLaunch(const LaunchToken& token);
};

} // namespace marbletray
