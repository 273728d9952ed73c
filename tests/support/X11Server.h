#pragma once

#include <QString>

#include <vector>

namespace marbletray::test {

/// Why the X11 tests cannot run (no Xvfb, it failed to start…); empty when the private X
/// server started by the X11 test main is running and DISPLAY points at it.
QString x11Unavailable();

/// A top-level window's place on the private X server.
struct X11Window
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool inside(const X11Window& outer) const
    {
        return x >= outer.x && y >= outer.y && right() <= outer.right() && bottom() <= outer.bottom();
    }
};

/// The mapped children of the root window that are at least `minSide` pixels each way:
/// the override-redirect ones (popup menus) or the ordinary ones.
std::vector<X11Window> mappedTopLevelWindows(bool overrideRedirect, int minSide);

} // namespace marbletray::test
