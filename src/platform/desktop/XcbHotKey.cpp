#include "platform/desktop/XcbHotKey.h"

#include "platform/FailureEpisode.h"
#include "platform/Log.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <qguiapplication_platform.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace marbletray {
namespace {

const Log xcbHotKeyLog("MenuBarManager");

constexpr quint16 numLockMask = XCB_MOD_MASK_2;
constexpr quint16 capsLockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 modifierBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL |
                                 XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 |
                                 XCB_MOD_MASK_5;
constexpr uint8_t badAccess = 10;
// The keyboard extension's events that say the keys moved: a new keyboard, a new map.
constexpr uint8_t xkbNewKeyboardNotify = 0;
constexpr uint8_t xkbMapNotify = 1;

/// The X keysym of a key of the shared table (letters as their lower-case keysym, which is
/// what the keyboard map lists for the unshifted key).
xcb_keysym_t keysymOf(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Equal:
        return XK_equal;
    case Qt::Key_Minus:
        return XK_minus;
    case Qt::Key_BracketLeft:
        return XK_bracketleft;
    case Qt::Key_BracketRight:
        return XK_bracketright;
    case Qt::Key_Apostrophe:
        return XK_apostrophe;
    case Qt::Key_Semicolon:
        return XK_semicolon;
    case Qt::Key_Backslash:
        return XK_backslash;
    case Qt::Key_Comma:
        return XK_comma;
    case Qt::Key_Slash:
        return XK_slash;
    case Qt::Key_Period:
        return XK_period;
    case Qt::Key_QuoteLeft:
        return XK_grave;
    default:
        return XCB_NO_SYMBOL;
    }
}

quint16 xModifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

// The grab must also hold while NumLock or CapsLock is on: X compares the whole state.
constexpr quint16 lockVariants[] = {0, numLockMask, capsLockMask, numLockMask | capsLockMask};

} // namespace

struct XcbHotKey::Private final : public QAbstractNativeEventFilter
{
    XcbHotKey* q = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::vector<xcb_keycode_t> keycodes;
    quint16 modifiers = 0;
    bool filterInstalled = false;
    /// The combination asked for, registered or not: a new keyboard layout may move it to
    /// other keys, or give it a key at last.
    std::optional<Shortcut> wanted;
    /// The first event code of the keyboard extension; 0 without it.
    uint8_t xkbFirstEvent = 0;
    bool regrabQueued = false;
    /// A combination another program holds is asked for again on every menu: said once.
    FailureEpisode grabFailure;

    void installFilter()
    {
        if (!filterInstalled) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filterInstalled = true;
        }
    }

    void findKeyboardExtension()
    {
        static const char name[] = "XKEYBOARD";
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
        if (reply && reply->present)
            xkbFirstEvent = reply->first_event;
        std::free(reply);
    }

    bool isKeyboardChange(const xcb_generic_event_t* event) const
    {
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_MAPPING_NOTIFY)
            return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request ==
                   XCB_MAPPING_KEYBOARD;
        // The keyboard extension's events carry their kind in the second byte.
        if (xkbFirstEvent != 0 && type == xkbFirstEvent) {
            const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
            return xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify;
        }
        return false;
    }

    /// Grabs the wanted combination again on the keys of the new layout, once per burst
    /// of layout events, out of the native filter.
    void keyboardChanged()
    {
        if (!wanted || regrabQueued)
            return;
        regrabQueued = true;
        QPointer<XcbHotKey> target(q);
        QMetaObject::invokeMethod(
            q,
            [target] {
                if (!target)
                    return;
                Private& self = *target->d;
                self.regrabQueued = false;
                if (!self.wanted)
                    return;
                const Shortcut shortcut = *self.wanted;
                const std::vector<xcb_keycode_t> before = self.keycodes;
                target->registerShortcut(shortcut);
                if (!self.keycodes.empty() && self.keycodes != before) {
                    xcbHotKeyLog.info("Keyboard layout changed: hot key %{public}s grabbed again",
                                      KeyCodes::displayText(shortcut));
                }
            },
            Qt::QueuedConnection);
    }

    bool connect()
    {
        if (connection)
            return true;
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) {
            static bool told = false;
            if (!told) {
                told = true;
                xcbHotKeyLog.notice(
                    "No X11 display: no global key can be grabbed here; bind \"marbletray --popup\" "
                    "in the desktop's shortcut settings instead");
            }
            return false;
        }
        connection = x11->connection();
        const xcb_setup_t* setup = xcb_get_setup(connection);
        // Qt's connection talks to one screen: its root takes the grab.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        if (!it.rem) {
            connection = nullptr;
            return false;
        }
        root = it.data->root;
        findKeyboardExtension();
        return true;
    }

    void ungrab()
    {
        if (!connection)
            return;
        for (xcb_keycode_t keycode : keycodes) {
            for (quint16 variant : lockVariants)
                xcb_ungrab_key(connection, keycode, root, modifiers | variant);
        }
        xcb_flush(connection);
        keycodes.clear();
        modifiers = 0;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (isKeyboardChange(event)) {
            // Qt reads the new layout from the same event: it is not ours to take.
            keyboardChanged();
            return false;
        }
        if (keycodes.empty() || (event->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (press->root != root || press->event != root)
            return false;
        const quint16 state = press->state & modifierBits & ~(numLockMask | capsLockMask);
        if (state != modifiers ||
            std::find(keycodes.begin(), keycodes.end(), press->detail) == keycodes.end())
            return false;
        // Out of the native filter before anyone reacts (the reaction may open a menu).
        QPointer<XcbHotKey> target(q);
        QMetaObject::invokeMethod(
            q,
            [target] {
                if (target)
                    Q_EMIT target->fired();
            },
            Qt::QueuedConnection);
        return true;
    }
};

XcbHotKey::XcbHotKey(QObject* parent)
    : HotKey(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
}

XcbHotKey::~XcbHotKey()
{
    d->ungrab();
    if (d->filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
}

bool XcbHotKey::registerShortcut(const Shortcut& shortcut)
{
    if (!KeyCodes::isAcceptable(shortcut)) {
        unregisterShortcut();
        xcbHotKeyLog.info("Hot key %{public}s not registered: it needs Ctrl, Alt or Super and a known key",
                          KeyCodes::displayText(shortcut));
        setFailure(Failure::Refused);
        return false;
    }
    if (!d->connect()) {
        unregisterShortcut();
        setFailure(Failure::NoDisplay);
        return false;
    }

    const xcb_keysym_t keysym = keysymOf(*KeyCodes::qtKey(shortcut.keyCode));
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(d->connection);
    xcb_keycode_t* found = symbols ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
    std::vector<xcb_keycode_t> keycodes;
    for (xcb_keycode_t* k = found; k && *k != XCB_NO_SYMBOL; ++k)
        keycodes.push_back(*k);
    std::free(found);
    if (symbols)
        xcb_key_symbols_free(symbols);
    const quint16 mask = xModifiers(KeyCodes::qtModifiers(shortcut.modifiers));
    // The combination already grabbed on these very keys (a layout event that moved nothing,
    // a retry): the grab stands. Grabbing again would leave a moment in which a press of the
    // key goes to another window.
    if (d->wanted == shortcut && !d->keycodes.empty() && d->keycodes == keycodes && d->modifiers == mask) {
        return true;
    }
    unregisterShortcut();
    d->wanted = shortcut;
    // Layout changes are watched from the first request on, granted or not.
    d->installFilter();
    if (keycodes.empty()) {
        xcbHotKeyLog.error("Hot key %{public}s not registered: the keyboard map has no such key",
                           KeyCodes::displayText(shortcut));
        setFailure(Failure::NoSuchKey);
        return false;
    }

    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes) {
        for (quint16 variant : lockVariants) {
            cookies.push_back(xcb_grab_key_checked(d->connection, 0, d->root, mask | variant, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    int errorCode = 0;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(d->connection, cookie)) {
            if (errorCode == 0 || error->error_code == badAccess)
                errorCode = error->error_code;
            std::free(error);
        }
    }
    d->keycodes = keycodes;
    d->modifiers = mask;
    if (errorCode != 0) {
        // Another program holds (part of) the combination: release what we got.
        if (d->grabFailure.begins(KeyCodes::displayText(shortcut)))
            xcbHotKeyLog.error("Failed to register hot key: %d", errorCode);
        d->ungrab();
        setFailure(errorCode == badAccess ? Failure::Taken : Failure::Other);
        return false;
    }
    setFailure(Failure::None);
    d->grabFailure.ends();
    xcbHotKeyLog.info("Hot key %{public}s registered", KeyCodes::displayText(shortcut));
    return true;
}

void XcbHotKey::unregisterShortcut()
{
    d->ungrab();
    d->wanted.reset();
    setFailure(Failure::None);
}

bool XcbHotKey::isRegistered() const
{
    return !d->keycodes.empty();
}

} // namespace marbletray
