#include "platform/desktop/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace marbletray {
namespace {

/// Qt's connection to the X server; null off X11.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internedAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

/// The root window of `window`'s screen, else of the first screen.
xcb_window_t screenRootOf(xcb_connection_t* c, xcb_window_t window)
{
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (window != XCB_WINDOW_NONE) {
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
            root = geometry->root;
            std::free(geometry);
        }
    }
    return root;
}

/// Whether the window manager lists `feature` in `_NET_SUPPORTED`.
bool windowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature)
{
    const xcb_atom_t supported = internedAtom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || feature == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
    const bool found = std::find(atoms, atoms + count, feature) != atoms + count;
    std::free(reply);
    return found;
}

/// `_NET_ACTIVE_WINDOW` for `window`, from an application, at the user's `time`.
bool requestActivation(xcb_connection_t* c, xcb_window_t window, quint32 time)
{
    const xcb_window_t root = screenRootOf(c, window);
    const xcb_atom_t activeWindow = internedAtom(c, "_NET_ACTIVE_WINDOW");
    // Without a window manager that takes the request, nobody would answer it.
    if (!windowManagerSupports(c, root, activeWindow))
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = activeWindow;
    event.data.data32[0] = 1; // asked by an application
    event.data.data32[1] = time;
    const QWindow* active = QGuiApplication::focusWindow();
    event.data.data32[2] = active ? xcb_window_t(active->winId()) : xcb_window_t(XCB_WINDOW_NONE);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

/// A value of a startup notification message: in double quotes, `"` and `\` escaped.
QByteArray startupValueQuoted(const QByteArray& value)
{
    QByteArray result = "\"";
    for (const char ch : value) {
        if (ch == '"' || ch == '\\')
            result += '\\';
        result += ch;
    }
    return result + '"';
}

/// The startup notification message "remove: ID=…" from `window`, to the launcher that
/// watches the root window: 20 bytes per client message, its closing NUL included.
void sendRemove(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const QString& startupId)
{
    constexpr qsizetype piece = 20;
    const QByteArray text = "remove: ID=" + startupValueQuoted(startupId.toUtf8());
    const qsizetype length = text.size() + 1; // with the NUL of constData()
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = window;
    event.type = internedAtom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internedAtom(c, "_NET_STARTUP_INFO");
    for (qsizetype sent = 0; sent < length; sent += piece) {
        std::memset(event.data.data8, 0, piece);
        std::memcpy(event.data.data8, text.constData() + sent, size_t(std::min(piece, length - sent)));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
        event.type = more;
    }
    xcb_flush(c);
}

void endLaunchFrom(xcb_connection_t* c, xcb_window_t window, const QString& startupId)
{
    if (startupId.isEmpty())
        return;
    if (window != XCB_WINDOW_NONE) {
        sendRemove(c, screenRootOf(c, window), window, startupId);
        return;
    }
    // The messages name the window they come from: one of ours, made for them.
    const xcb_window_t root = screenRootOf(c, XCB_WINDOW_NONE);
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    sendRemove(c, root, own, startupId);
    xcb_destroy_window(c, own);
    xcb_flush(c);
}

} // namespace

void WindowActivation::activate(QWindow* window, const LaunchToken& token)
{
    if (!window) {
        endLaunch(token);
        return;
    }
    if (xcb_connection_t* c = x11Connection()) {
        const xcb_window_t id = xcb_window_t(window->winId());
        const std::optional<quint32> time = token.userTime();
        if (!time || !requestActivation(c, id, *time))
            window->requestActivate();
        endLaunchFrom(c, id, token.startupId);
        return;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        !token.activationToken.isEmpty()) {
        // Qt's Wayland plugin hands the token of the environment to the compositor with the
        // request it makes now.
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken.toUtf8());
        window->requestActivate();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    window->requestActivate();
}

void WindowActivation::endLaunch(const LaunchToken& token)
{
    if (xcb_connection_t* c = x11Connection())
        endLaunchFrom(c, XCB_WINDOW_NONE, token.startupId);
}

} // namespace marbletray
