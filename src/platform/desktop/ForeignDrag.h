#pragma once

#include <QtGlobal>

namespace marbletray {

/// What the display server says of drags that come from other programs, which Qt does not
/// pass on to widgets. Qt hands every drag from another process the same data object, and a
/// drag whose program died over a window of ours ends without a leave or a drop: the next
/// drag to reach that window arrives as a move of the old one. Main thread only.
class ForeignDrag final
{
public:
    /// Starts following drags from other programs (once per application object; later calls
    /// do nothing). Off X11 there is nothing to follow.
    static void watch();

    /// Changes each time a drag from another program enters a window of this program (on X11,
    /// each XdndEnter), including one that follows a drag that never left: two moves with the
    /// same number belong to the same drag. Always 0 before `watch` and off X11.
    static quint64 serial();

    /// Whether a pointer button is held down now. A drag from another program holds the
    /// pointer, so the application's own record of the buttons is not told when it is let go;
    /// on X11 the server is asked.
    static bool buttonHeld();
};

} // namespace marbletray
