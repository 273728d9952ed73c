// A tray host for tests and measurements, in its own process:
//   TrayHostStandIn dbus <bus address>   a status-notifier watcher with a registered host
//   TrayHostStandIn x11                  the owner of the X11 tray selection ($DISPLAY)
// It prints "ready" once it is in place, then one line per icon that comes to it
// ("item <service>" or "dock <window>"). It runs until it is terminated.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Flushes every line: output to a pipe is block-buffered, so a parent waiting for "ready" would
// otherwise see nothing while this process keeps running.
void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The class info, not the C++ name, sets the D-Bus interface name. The properties, slots and
// signals below form the interface that `runDBus` exports.
class Watcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Constant, so an icon that asks first finds a host without anyone calling
    // `RegisterStatusNotifierHost`.
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service)
    {
        // Stored as sent and not checked for duplicates: the same service registered twice gives
        // two entries, two output lines and two signals.
        m_items << service;
        say("item " + service.toUtf8());
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

// Returns 2 when the bus or the name cannot be had; otherwise it stays in the event loop, which
// delivers the D-Bus calls to `watcher`.
int runDBus(int argc, char** argv, const QString& address)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("standIn"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no bus at %s\n", qPrintable(address));
        return 2;
    }
    Watcher watcher;
    // The object first, so that it answers as soon as the name appears.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllContents) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "cannot register: %s\n", qPrintable(bus.lastError().message()));
        return 2;
    }
    // Only now are both object and name in place, so a client started on this line finds the
    // watcher.
    say("ready");
    return QCoreApplication::exec();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Takes the tray selection, confirms it, announces itself and then reports dock requests. It does
// not embed the windows that ask.
int runX11()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name may select a later screen: ":1.2" gives 2, two steps reach that screen, and
    // the selection name ends in "S2".
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    xcb_screen_t* screen = screens.data;
    const QByteArray selectionName = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    const xcb_atom_t selection = atom(c, selectionName.constData());
    const xcb_atom_t manager = atom(c, "MANAGER");
    const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");

    // Never mapped: the window exists to own the selection and to be the address for the dock
    // messages.
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own, so the result is read back; another owner or a
    // failed request ends the run.
    xcb_get_selection_owner_reply_t* check =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = check && check->owner == owner;
    std::free(check);
    if (!owned) {
        std::fprintf(stderr, "cannot own %s\n", selectionName.constData());
        return 2;
    }
    xcb_client_message_event_t announce;
    // Clears the data words that are not set below, so no stray stack bytes are sent.
    std::memset(&announce, 0, sizeof(announce));
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = owner;
    // Reaches the clients that select structure events on the root window, which is how icons
    // already running learn of a new tray.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    // xcb buffers requests; without this the announcement could still be unsent when "ready" is
    // printed.
    xcb_flush(c);
    say("ready");

    // Returns null once the connection breaks, for instance when the X server ends; that leaves
    // the loop and gives exit code 0.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client, as dock requests are: 161 masked with
        // 0x7f gives 33, the client message code.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // SYSTEM_TRAY_REQUEST_DOCK is opcode 0; the window to embed comes third.
            if (message->type == opcode && message->data.data32[1] == 0) {
                say("dock " + QByteArray::number(message->data.data32[2]));
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The argument count must match exactly; anything else prints the usage line and returns 2.
    if (argc == 3 && std::strcmp(argv[1], "dbus") == 0) {
        return runDBus(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 2 && std::strcmp(argv[1], "x11") == 0) {
        return runX11();
    }
    std::fprintf(stderr, "usage: %s dbus <bus address> | x11\n", argv[0]);
    return 2;
}

#include "TrayHostStandIn.moc"
