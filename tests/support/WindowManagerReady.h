#pragma once

// Header-only, for the X11 tests' main and the X benchmarks alike.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace marbletray::test {

/// Whether the window manager of `c`'s server takes the windows mapped from now on, by
/// `deadline`. A manager names itself on the root window (_NET_SUPPORTING_WM_CHECK) before
/// its start is over, and a window mapped in between can be dropped, never shown (openbox does
/// this): a window of the caller's is mapped, again every quarter of a second, until the
/// manager has taken it (WM_STATE), then destroyed.
inline bool windowManagerTakesWindows(xcb_connection_t* c, std::chrono::steady_clock::time_point deadline)
{
    const char* name = "WM_STATE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t wmState = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    auto mapped = std::chrono::steady_clock::now() - std::chrono::hours(1);
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        // A map the manager dropped is asked for again.
        if (std::chrono::steady_clock::now() - mapped > std::chrono::milliseconds(250)) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            mapped = std::chrono::steady_clock::now();
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, probe, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
        taken = reply && reply->type != xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        if (!taken) {
            ::usleep(20000);
        }
    }
    xcb_destroy_window(c, probe);
    // A round trip: the window is gone before the caller maps its own.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return taken;
}

} // namespace marbletray::test
