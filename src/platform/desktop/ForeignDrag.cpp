/*
 * Numbers the drags that enter this program's windows and reads the pointer buttons, both over
 * Qt's own X11 connection. `watch` looks up the XdndEnter atom and installs a native event filter
 * that counts client messages of that type; `serial` reads the count. One static `Watch` ties the
 * filter to the application object it was installed on, so a new application object needs `watch`
 * again.
 */
#include "platform/desktop/ForeignDrag.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace marbletray {
namespace {

xcb_connection_t* x11Connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

/// Counts the XdndEnter messages this program's windows receive. It sees each event before
/// Qt handles it, so a drag's first move is already counted when it reaches a widget.
class EnterCounter final : public QAbstractNativeEventFilter
{
public:
    explicit EnterCounter(xcb_atom_t enter)
        : m_enter(enter)
    {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as XdndEnter is: 0xa1 & 0x7f gives
        // 0x21, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type == m_enter) {
            ++m_serial;
        }
        // False lets Qt handle the event too; true would swallow the drag.
        return false;
    }

    quint64 serial() const { return m_serial; }

private:
    xcb_atom_t m_enter;
    quint64 m_serial = 0;
};

struct Watch
{
    // Turns null when the application is destroyed, so a new one at the same address is not
    // mistaken for it.
    QPointer<QCoreApplication> application;
    EnterCounter* counter = nullptr;
};

Watch& watching()
{
    static Watch watch;
    return watch;
}

} // namespace

void ForeignDrag::watch()
{
    Watch& watch = watching();
    if (watch.counter && watch.application == QCoreApplication::instance()) {
        return;
    }
    // The filter of an application object that is gone went with it.
    delete watch.counter;
    watch.counter = nullptr;
    watch.application = nullptr;
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return;
    }
    const char* name = "XdndEnter";
    // The 0 creates the atom if no client has named it yet; the reply costs a round trip to the
    // server.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) {
        return;
    }
    watch.counter = new EnterCounter(atom->atom);
    std::free(atom);
    watch.application = QCoreApplication::instance();
    QCoreApplication::instance()->installNativeEventFilter(watch.counter);
}

quint64 ForeignDrag::serial()
{
    const Watch& watch = watching();
    return watch.counter && watch.application ? watch.counter->serial() : 0;
}

bool ForeignDrag::buttonHeld()
{
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!pointer) {
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    }
    // Buttons 4 and 5 are wheel steps, so only the first three count.
    const bool held = (pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
    std::free(pointer);
    return held;
}

} // namespace marbletray
