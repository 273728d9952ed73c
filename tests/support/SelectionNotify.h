#pragma once

// The answer of a selection owner to a request for its data, for the stand-ins that own the X
// clipboard (tests/support/ClipboardOwner.cpp, the benchmarks' XBench.h).

#include <xcb/xcb.h>

namespace marbletray::test {

/// Tells the requestor of `request` that its data is in `property` (XCB_ATOM_NONE: refused),
/// and flushes.
inline void notifySelection(xcb_connection_t* c, const xcb_selection_request_event_t& request,
                            xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

} // namespace marbletray::test
