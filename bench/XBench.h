#pragma once

// What the benchmarks that meet the window system share: a private X server with a window
// manager, a user who types and points through XTest from a thread of their own, another
// program owning the clipboard, and the moment a frame has reached the X server, told from
// the application's own connection; and a watchdog for a main thread that may not return.
//
// The user's thread starts the clock as it sends an input event. The main thread ends it:
// once what the edit was to do has happened, a frame painted after that has been flushed,
// and nothing more is ready to run, it makes a round trip on Qt's own X connection (the
// server has then taken every request Qt sent before, the frame's image among them) and
// reads the clock. A marker event sent to itself through the server then shows whether the
// server had more to say first (an exposure where a popup or dialog went away): when that
// brought another paint, the round trip is made again after it. A first frame alone (a
// window's, while the program goes on with work in steps) is taken right after its paint.

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPoint>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include "BenchFakes.h"
#include "platform/OwnTemporaryFile.h"
#include "support/SelectionNotify.h"
#include "support/WindowManagerReady.h"

#include <glib.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbletray::bench::x {

/// Points HOME and the XDG folders at folders of `dir`, for this process and the X session's
/// programs alike, and gives them the desktop of the tests: no desktop's platform theme (Qt's
/// own dialogs), no session bus, web requests kept on loopback. Before the application object.
inline void useTestDesktop(const QTemporaryDir& dir)
{
    homeIn(dir);
    const QString runtime = dir.filePath(QStringLiteral("XDG_RUNTIME_DIR"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    for (const char* name :
         {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "KDE_FULL_SESSION", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
        qunsetenv(name);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toUtf8());
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        qputenv(name, "http://127.0.0.1:9");
    }
    qputenv("MARBLETRAY_FAVICON_SERVICE", "http://127.0.0.1:9");
}

/// Qt's notes (a platform theme it does not find, a session bus that is not there) say
/// nothing here; its errors do.
inline void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

// ---- The X session -------------------------------------------------------------------------

/// Xvfb on a display it picks itself, and openbox managing it; both go with this object (and
/// with the benchmark's process, should it end without it). HOME and the XDG folders are the
/// caller's: the window manager reads and writes its own files there.
class Session
{
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { stop(); }

    /// Starts the server and the window manager and waits until the manager has taken the
    /// screen; false (with `why`) when either could not be had. Before the process starts a
    /// thread: the children are set up between fork and exec.
    bool start(QString* why)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            *why = QStringLiteral("Xvfb or openbox is not installed (Debian packages xvfb, openbox)");
            return false;
        }
        if (!startServer(xvfb.toLocal8Bit(), why)) {
            return false;
        }
        m_wm = spawn(openbox.toLocal8Bit(), {"openbox", "--sm-disable"});
        if (m_wm < 0 || !waitForManager(why)) {
            if (why->isEmpty()) {
                *why = QStringLiteral("openbox did not start");
            }
            stop();
            return false;
        }
        return true;
    }

    QByteArray display() const { return m_display; }

    void stop()
    {
        for (pid_t* pid : {&m_wm, &m_xvfb}) {
            if (*pid > 0) {
                ::kill(*pid, SIGTERM);
                int status = 0;
                while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
                }
                *pid = -1;
            }
        }
    }

private:
    /// Forks and runs `program` with `arguments` (the first is its name), its output dropped;
    /// it gets SIGTERM when the thread that started it ends.
    pid_t spawn(const QByteArray& program, std::initializer_list<const char*> arguments, int keepFd = -1)
    {
        std::vector<char*> argv;
        for (const char* argument : arguments) {
            argv.push_back(const_cast<char*>(argument));
        }
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (keepFd >= 0) {
                ::fcntl(keepFd, F_SETFD, 0);
            }
            if (!m_display.isEmpty()) {
                ::setenv("DISPLAY", m_display.constData(), 1);
            }
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execv(program.constData(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    bool startServer(const QByteArray& program, QString* why)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            *why = QStringLiteral("pipe failed");
            return false;
        }
        // -displayfd: the server picks a free display and writes its number once it takes
        // connections, so that runs beside each other never race for one.
        const std::string fd = std::to_string(fds[1]);
        m_xvfb = spawn(program,
                       {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                        "1600x1200x24"},
                       fds[1]);
        ::close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_xvfb > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) {
                continue;
            }
            char c = 0;
            if (::read(fds[0], &c, 1) <= 0 || c == '\n') {
                break;
            }
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty()) {
            *why = QStringLiteral("Xvfb did not start");
            stop();
            return false;
        }
        m_display = QByteArray(":") + QByteArray::fromStdString(number);
        return true;
    }

    /// Waits until a window manager names itself on the root window (_NET_SUPPORTING_WM_CHECK)
    /// and takes the windows mapped from then on.
    bool waitForManager(QString* why)
    {
        xcb_connection_t* c = xcb_connect(m_display.constData(), nullptr);
        if (!c || xcb_connection_has_error(c)) {
            *why = QStringLiteral("Xvfb refuses connections");
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        bool managed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!managed && std::chrono::steady_clock::now() < deadline) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            managed = reply && xcb_get_property_value_length(reply) == 4;
            free(reply);
            int status = 0;
            if (::waitpid(m_wm, &status, WNOHANG) == m_wm) {
                m_wm = -1;
                *why = QStringLiteral("openbox ended at start");
                break;
            }
            if (!managed) {
                pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
                ::poll(&p, 1, 200);
                while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                    free(event);
                }
            }
        }
        if (managed) {
            managed = test::windowManagerTakesWindows(c, deadline);
            if (!managed) {
                *why = QStringLiteral("openbox does not take windows");
            }
        }
        xcb_disconnect(c);
        return managed;
    }

    QByteArray m_display;
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
};

/// Starts `session` and points this process at it (DISPLAY, the xcb platform, Qt's messages
/// kept quiet); false, said on standard error under `program`'s name, when it cannot.
inline bool enterSession(Session& session, const char* program)
{
    QString why;
    if (!session.start(&why)) {
        std::fprintf(stderr, "%s: no X session: %s\n", program, qPrintable(why));
        return false;
    }
    qputenv("DISPLAY", session.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qInstallMessageHandler(quietMessages);
    return true;
}

/// Ends the program when a scenario runs past `limit`, after saying so, the X session and
/// `scratch` (the temporary folders) gone with it: the main thread may be stuck in work that
/// does not return, and nothing else would end it.
class Watchdog
{
public:
    Watchdog(Session& session, QString scratch, std::chrono::seconds limit)
        : m_session(session)
        , m_scratch(std::move(scratch))
        , m_limit(limit)
        , m_thread([this] { run(); })
    {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    /// Watches `scenario` from now on; `goal` is said with it should it run past the limit.
    void begin(const std::string& scenario, const std::string& goal)
    {
        std::lock_guard lock(m_mutex);
        m_scenario = scenario;
        m_goal = goal;
        m_step.clear();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        ++m_generation;
        m_changed.notify_all();
    }
    /// The step the scenario is at, said with it.
    void at(const std::string& step)
    {
        std::lock_guard lock(m_mutex);
        m_step = step;
    }
    void end()
    {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
        ++m_generation;
        m_changed.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            const quint64 seen = m_generation;
            const auto changed = [this, seen] { return m_quit || m_generation != seen; };
            if (!m_deadline) {
                m_changed.wait(lock, changed);
            } else if (!m_changed.wait_until(lock, *m_deadline, changed)) {
                std::printf("  %s: did not finish within %lld s (goal %s; still at: %s)\n",
                            m_scenario.c_str(), static_cast<long long>(m_limit.count()), m_goal.c_str(),
                            m_step.c_str());
                std::fflush(stdout);
                m_session.stop();
                QDir(m_scratch).removeRecursively();
                ::_exit(1);
            }
        }
    }

    Session& m_session;
    QString m_scratch;
    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    quint64 m_generation = 0;
    std::string m_scenario;
    std::string m_goal;
    std::string m_step;
    bool m_quit = false;
    std::thread m_thread;
};

// ---- The user's input ------------------------------------------------------------------------

namespace keys {
constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t up = 0xff52;
constexpr xcb_keysym_t down = 0xff54;
constexpr xcb_keysym_t end = 0xff57;
constexpr xcb_keysym_t deleteKey = 0xffff;
constexpr xcb_keysym_t alt = 0xffe9;
constexpr xcb_keysym_t control = 0xffe3;
} // namespace keys

/// Input events as a keyboard and a mouse make them, through the XTest extension on a
/// connection of its own. For the thread that plays the user; not for the main thread.
class Input
{
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input()
    {
        if (m_symbols) {
            xcb_key_symbols_free(m_symbols);
        }
        if (m_c) {
            xcb_disconnect(m_c);
        }
    }

    bool open(const QByteArray& display, QString* why)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        if (!m_c || xcb_connection_has_error(m_c)) {
            *why = QStringLiteral("no connection to the X server");
            return false;
        }
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_c, &xcb_test_id);
        if (!xtest || !xtest->present) {
            *why = QStringLiteral("the X server has no XTEST extension");
            return false;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_c);
        if (!m_symbols) {
            *why = QStringLiteral("no keyboard map");
            return false;
        }
        // The keyboard map is fetched on first use: now, not inside a measured input.
        free(xcb_key_symbols_get_keycode(m_symbols, keys::returnKey));
        return true;
    }

    void moveTo(QPoint global)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(global.x()),
                            int16_t(global.y()), 0);
    }
    void button(bool down, uint8_t number = 1)
    {
        xcb_test_fake_input(m_c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
    }
    /// False when the keyboard map has no key for `keysym`.
    bool key(xcb_keysym_t keysym, bool down)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : xcb_keycode_t(XCB_NO_SYMBOL);
        free(codes);
        if (code == XCB_NO_SYMBOL) {
            return false;
        }
        xcb_test_fake_input(m_c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        return true;
    }
    /// Types `text`: small letters, digits and spaces (their keysyms are their codes).
    bool type(const QString& text)
    {
        for (const QChar c : text) {
            const bool typable = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                 (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' ');
            if (!typable || !key(c.unicode(), true) || !key(c.unicode(), false)) {
                return false;
            }
        }
        return true;
    }
    /// Sends what is waiting.
    void flush() { xcb_flush(m_c); }
    /// A round trip: the server has taken every event sent before (and sent on what they
    /// caused).
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_key_symbols_t* m_symbols = nullptr;
};

// ---- Another program's clipboard ---------------------------------------------------------------

/// Another program owning the clipboard (CLIPBOARD) with a text, as the program the user
/// copied from: it offers the text as UTF-8 from an X connection and a thread of its own, and
/// sends a text larger than one piece incrementally (INCR), in pieces of the size Qt's and
/// GTK's programs use.
class ClipboardOwner
{
public:
    ClipboardOwner() = default;
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;
    ~ClipboardOwner() { stop(); }

    bool start(const QByteArray& display, QString* why)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        if (!m_c || xcb_connection_has_error(m_c) || ::pipe2(m_wake, O_CLOEXEC) != 0) {
            *why = QStringLiteral("no connection to the X server for the clipboard's owner");
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_utf8 = intern("UTF8_STRING");
        m_textPlain = intern("text/plain;charset=utf-8");
        m_html = intern("text/html");
        m_incr = intern("INCR");
        const uint32_t words = std::min<uint32_t>(xcb_get_maximum_request_length(m_c), 65536);
        m_pieceBytes = qsizetype(words) * 4 - 100;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    /// Owns the clipboard with `text` (UTF-8) from now on, and with formatted text `html`
    /// (UTF-8) beside it when given; an empty `text` beside `html` is not offered. The server
    /// has taken it on return. Any thread.
    bool offer(const QByteArray& text, const QByteArray& html = {})
    {
        {
            std::lock_guard lock(m_mutex);
            m_text = text;
            m_htmlText = html;
        }
        xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr);
        const bool owns = reply && reply->owner == m_window;
        free(reply);
        return owns;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_stopping = true;
            const char wake = 0;
            [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
            m_thread.join();
        }
        for (int& fd : m_wake) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (m_c) {
            xcb_disconnect(m_c);
            m_c = nullptr;
        }
    }

private:
    struct Transfer
    {
        QByteArray text;
        qsizetype offset = 0;
        xcb_atom_t type = XCB_ATOM_NONE;
    };

    xcb_atom_t intern(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    void run()
    {
        while (!m_stopping && !xcb_connection_has_error(m_c)) {
            pollfd fds[2] = {{xcb_get_file_descriptor(m_c), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST) {
                    answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    if (notify->state == XCB_PROPERTY_DELETE) {
                        sendPiece(notify->window, notify->atom);
                    }
                }
                free(event);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        QByteArray text;
        QByteArray html;
        {
            std::lock_guard lock(m_mutex);
            text = m_text;
            html = m_htmlText;
        }
        const bool plain = !text.isEmpty() || html.isEmpty();
        if (request.target == m_targets) {
            std::vector<xcb_atom_t> offered{m_targets};
            if (plain) {
                offered.insert(offered.end(), {m_utf8, m_textPlain});
            }
            if (!html.isEmpty()) {
                offered.push_back(m_html);
            }
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(offered.size()), offered.data());
        } else if ((plain && (request.target == m_utf8 || request.target == m_textPlain)) ||
                   (!html.isEmpty() && request.target == m_html)) {
            send(request, property, request.target == m_html ? std::move(html) : std::move(text));
        } else {
            property = XCB_ATOM_NONE;
        }
        test::notifySelection(m_c, request, property);
    }

    /// `data` to the requestor: at once, or in pieces past what one request holds.
    void send(const xcb_selection_request_event_t& request, xcb_atom_t property, QByteArray data)
    {
        if (data.size() <= m_pieceBytes) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                uint32_t(data.size()), data.constData());
            return;
        }
        // The size first; the pieces follow as the requestor deletes each.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, request.requestor, XCB_CW_EVENT_MASK, &events);
        const uint32_t size = uint32_t(data.size());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, m_incr, 32, 1, &size);
        m_transfers[{request.requestor, property}] = Transfer{std::move(data), 0, request.target};
    }

    /// The next piece of a transfer under way; an empty one ends it.
    void sendPiece(xcb_window_t window, xcb_atom_t property)
    {
        const auto found = m_transfers.find({window, property});
        if (found == m_transfers.end()) {
            return;
        }
        Transfer& transfer = found->second;
        const qsizetype length = std::min(m_pieceBytes, transfer.text.size() - transfer.offset);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, property, transfer.type, 8, uint32_t(length),
                            transfer.text.constData() + transfer.offset);
        transfer.offset += length;
        if (length == 0) {
            m_transfers.erase(found);
        }
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_textPlain = XCB_ATOM_NONE;
    xcb_atom_t m_html = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    qsizetype m_pieceBytes = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    QByteArray m_text;
    QByteArray m_htmlText;
    // The owner's thread only.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> m_transfers;
};

/// The same owner in a process of its own (x_clipboard_owner), as the program the user copied
/// from is: what the clipboard holds then crosses between two processes, each scheduled on its
/// own, as it does on a desktop.
class ClipboardOwnerProcess
{
public:
    static constexpr int replyMs = 60'000;

    ClipboardOwnerProcess() = default;
    ClipboardOwnerProcess(const ClipboardOwnerProcess&) = delete;
    ClipboardOwnerProcess& operator=(const ClipboardOwnerProcess&) = delete;
    ~ClipboardOwnerProcess() { stop(); }

    /// Starts `program` on `display` and waits until it is connected. Before the process starts
    /// a thread: the child is set up between fork and exec.
    bool start(const QByteArray& program, const QByteArray& display, QString* why)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            *why = QStringLiteral("pipe failed");
            return false;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(toChild[0], STDIN_FILENO);
            ::dup2(fromChild[1], STDOUT_FILENO);
            ::setenv("DISPLAY", display.constData(), 1);
            char* argv[] = {const_cast<char*>("x_clipboard_owner"), nullptr};
            ::execv(program.constData(), argv);
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        if (m_pid < 0 || readLine() != "ready") {
            *why = QStringLiteral("the clipboard's owner did not start (") + QString::fromLocal8Bit(program) +
                   QLatin1Char(')');
            stop();
            return false;
        }
        return true;
    }

    /// As `ClipboardOwner::offer`, from the other process. Any one thread at a time.
    bool offer(const QByteArray& text, const QByteArray& html = {})
    {
        const QByteArray command =
            "offer " + QByteArray::number(text.size()) + ' ' + QByteArray::number(html.size()) + '\n';
        return m_in >= 0 && writeAll(command) && writeAll(text) && writeAll(html) && readLine() == "owned";
    }

    void stop()
    {
        for (int* fd : {&m_in, &m_out}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
        if (m_pid > 0) {
            // Its input ended: it lets the clipboard go and exits.
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
    }

private:
    bool writeAll(const QByteArray& data) { return OwnTemporaryFile::writeAll(m_in, data); }

    /// The next line it writes, without its break; empty when it writes none in time.
    QByteArray readLine()
    {
        QByteArray line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) {
                continue;
            }
            char c = 0;
            if (::read(m_out, &c, 1) <= 0) {
                break;
            }
            if (c == '\n') {
                return line;
            }
            line.push_back(c);
        }
        return {};
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

/// Whether Qt's idea of where the window of `widget` stands on the screen is the server's (a
/// window manager places a window and tells its client afterwards). Main thread; one round
/// trip.
inline bool placedAsOnServer(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!window || !window->windowHandle() || !window->windowHandle()->handle() || !x11) {
        return false;
    }
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    const bool same = reply && QPoint(reply->dst_x, reply->dst_y) == window->mapToGlobal(QPoint(0, 0));
    free(reply);
    return same;
}

// ---- Frames ------------------------------------------------------------------------------------

/// A moment: the wall clock (steady, in ns) and the main thread's processor time (in ms).
struct Stamp
{
    qint64 wallNs = 0;
    double cpuMs = 0;
};

/// What one input cost: the wall time and the main thread's processor time, in ms.
struct Figure
{
    double wallMs = 0;
    double cpuMs = 0;

    Figure operator+(const Figure& other) const { return {wallMs + other.wallMs, cpuMs + other.cpuMs}; }
    Figure operator-(const Figure& other) const { return {wallMs - other.wallMs, cpuMs - other.cpuMs}; }
};

/// Watches the main thread for the end of an edit (see the top of this file). Made on the
/// main thread after the application object; `arm`, `wait`, `settle`, `now` and `onMain` are
/// for the user's thread.
class FrameWatch final : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameWatch()
    {
        pthread_getcpuclockid(pthread_self(), &m_mainClock);
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_qt = x11 ? x11->connection() : nullptr;
        if (m_qt) {
            const char* name = "_MARBLETRAY_BENCH_FRAME_MARK";
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
                m_qt, xcb_intern_atom(m_qt, 0, uint16_t(std::strlen(name)), name), nullptr);
            m_markAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(atom);
            // A window of Qt's connection that Qt knows nothing of: the marks go to it.
            m_markWindow = xcb_generate_id(m_qt);
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_qt)).data->root;
            xcb_create_window(m_qt, XCB_COPY_FROM_PARENT, m_markWindow, root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_flush(m_qt);
        }
        m_glib = QAbstractEventDispatcher::instance() &&
                 QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib");
        if (!m_glib) {
            // Qt's own dispatcher says when it is about to wait: nothing is ready then.
            connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] {
                        if (m_idleWanted) {
                            m_idleWanted = false;
                            onIdle();
                        }
                    });
        }
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }

    ~FrameWatch() override
    {
        if (m_idleSource != 0) {
            g_source_remove(m_idleSource);
        }
        qApp->removeNativeEventFilter(this);
        if (m_qt) {
            xcb_destroy_window(m_qt, m_markWindow);
            xcb_flush(m_qt);
        }
    }

    /// Whether the application is on X11 with what this needs.
    bool usable() const { return m_qt && m_markAtom != XCB_ATOM_NONE; }

    /// Runs `work` on the main thread (in whatever event loop runs there, a dialog's too) and
    /// returns its result.
    template <class Work> auto onMain(Work work) -> std::invoke_result_t<Work>
    {
        using Result = std::invoke_result_t<Work>;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(this, std::move(work), Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(this, std::move(work), Qt::BlockingQueuedConnection, &result);
            return result;
        }
    }

    /// The moment now, from any thread.
    Stamp now() const
    {
        timespec cpu{};
        clock_gettime(m_mainClock, &cpu);
        return {std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count(),
                double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6};
    }

    /// Starts watching for `done` (evaluated on the main thread); with `frame`, also for a
    /// frame painted once `done` held. Before the input that is to bring it about.
    void arm(std::function<bool()> done, bool frame)
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = false;
        }
        onMain([this, done = std::move(done), frame]() mutable {
            m_done = done ? std::move(done) : [] { return true; };
            m_paintedSinceDone = !frame;
            m_phase = Phase::Waiting;
            requestIdle();
        });
    }

    /// Starts watching for the first frame painted once `done` holds: its moment is when that
    /// frame has reached the X server, whatever the program goes on with after it (work it
    /// does in steps, one after the other, would keep `arm`'s frame waiting until it ends).
    /// Before the input that is to bring it about; `wait` waits for it.
    void armFirstFrame(std::function<bool()> done)
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = false;
        }
        onMain([this, done = std::move(done)]() mutable {
            m_done = std::move(done);
            m_phase = Phase::FirstFrame;
        });
    }

    /// Waits for what `arm` watches for: the moment the frame had reached the X server, or
    /// none when it did not come within `timeoutMs`.
    std::optional<Stamp> wait(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        if (!m_finishedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [this] { return m_finished; })) {
            lock.unlock();
            onMain([this] { m_phase = Phase::Off; });
            return std::nullopt;
        }
        return m_end;
    }

    /// `arm` and `wait` for a step that is not measured: `done` holds and everything the
    /// server had to say until then has been taken in.
    bool settle(std::function<bool()> done, int timeoutMs)
    {
        arm(std::move(done), false);
        return wait(timeoutMs).has_value();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_phase == Phase::Off) {
            return false;
        }
        requestIdle();
        const QEvent::Type type = event->type();
        const bool paints = (type == QEvent::UpdateRequest &&
                             (watched->isWindowType() ||
                              (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))) ||
                            (type == QEvent::Expose && watched->isWindowType());
        if (paints && m_phase == Phase::FirstFrame) {
            if (m_delivering || !m_done()) {
                return false;
            }
            // The paint is delivered here, so that the moment can be taken right after it.
            m_delivering = true;
            QCoreApplication::sendEvent(watched, event);
            m_delivering = false;
            free(xcb_get_input_focus_reply(m_qt, xcb_get_input_focus(m_qt), nullptr));
            m_end = now();
            m_phase = Phase::Off;
            {
                std::lock_guard lock(m_mutex);
                m_finished = true;
            }
            m_finishedSignal.notify_all();
            return true;
        }
        if (paints) {
            ++m_paints;
            if (!m_paintedSinceDone && m_done()) {
                m_paintedSinceDone = true;
            }
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type == m_markAtom) {
            // Only the last mark sent says that everything before it has been taken in.
            const auto* mark = reinterpret_cast<const xcb_client_message_event_t*>(event);
            m_markSeen = m_markSeen || mark->data.data32[0] == m_markSerial;
            requestIdle();
            return true;
        }
        if (m_phase != Phase::Off) {
            requestIdle();
        }
        return false;
    }

private:
    enum class Phase
    {
        Off,
        Waiting,
        Draining,
        FirstFrame,
    };

    static gboolean idleThunk(gpointer self)
    {
        auto* watch = static_cast<FrameWatch*>(self);
        watch->m_idleWanted = false;
        watch->m_idleSource = 0;
        watch->onIdle();
        return G_SOURCE_REMOVE;
    }

    /// One look once nothing else is ready, after activity: no source that fires without it.
    void requestIdle()
    {
        if (m_idleWanted) {
            return;
        }
        m_idleWanted = true;
        if (m_glib) {
            // Below every source of Qt's (its idle timers too): dispatched only when none is
            // ready.
            m_idleSource = g_idle_add_full(G_PRIORITY_LOW, &FrameWatch::idleThunk, this, nullptr);
        }
    }

    void onIdle()
    {
        switch (m_phase) {
        case Phase::Off:
        case Phase::FirstFrame:
            return;
        case Phase::Waiting:
            if (m_paintedSinceDone && m_done()) {
                confirm();
            }
            return;
        case Phase::Draining:
            if (!m_markSeen) {
                return;
            }
            if (m_paints != m_paintsAtConfirm) {
                confirm(); // the server's news brought another paint: it is part of the frame
                return;
            }
            m_phase = Phase::Off;
            {
                std::lock_guard lock(m_mutex);
                m_finished = true;
            }
            m_finishedSignal.notify_all();
            return;
        }
    }

    void confirm()
    {
        free(xcb_get_input_focus_reply(m_qt, xcb_get_input_focus(m_qt), nullptr));
        m_end = now();
        m_paintsAtConfirm = m_paints;
        m_markSeen = false;
        xcb_client_message_event_t mark{};
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = m_markWindow;
        mark.type = m_markAtom;
        mark.data.data32[0] = ++m_markSerial;
        xcb_send_event(m_qt, 0, m_markWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
        xcb_flush(m_qt);
        m_phase = Phase::Draining;
    }

    clockid_t m_mainClock{};
    xcb_connection_t* m_qt = nullptr;
    xcb_atom_t m_markAtom = XCB_ATOM_NONE;
    xcb_window_t m_markWindow = XCB_NONE;
    bool m_glib = false;

    // Main thread.
    Phase m_phase = Phase::Off;
    std::function<bool()> m_done;
    bool m_paintedSinceDone = false;
    bool m_delivering = false;
    bool m_idleWanted = false;
    guint m_idleSource = 0;
    bool m_markSeen = false;
    uint32_t m_markSerial = 0;
    quint64 m_paints = 0;
    quint64 m_paintsAtConfirm = 0;

    // Handed from the main thread to the user's.
    std::mutex m_mutex;
    std::condition_variable m_finishedSignal;
    bool m_finished = false;
    Stamp m_end;
};

// ---- The user's steps --------------------------------------------------------------------------

struct StepFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// The time from `from` to `to`.
inline Figure between(const Stamp& from, const Stamp& to)
{
    return {double(to.wallNs - from.wallNs) / 1e6, to.cpuMs - from.cpuMs};
}

/// What the user's thread does between its inputs and the main thread's frames: a step left
/// to settle, an input measured to its frame, a key. A step that does not come about within
/// `timeoutMs` throws StepFailed.
class Steps
{
public:
    Steps(FrameWatch& watch, Input& input, int timeoutMs)
        : m_watch(watch)
        , m_input(input)
        , m_timeoutMs(timeoutMs)
    {}

    void settle(const std::string& step, std::function<bool()> done = {})
    {
        if (!m_watch.settle(std::move(done), m_timeoutMs)) {
            throw StepFailed(step + ": did not come about");
        }
    }

    /// The input `send` measured until `done` holds and its frame has reached the X server.
    Figure measure(const std::string& step, std::function<bool()> done, const std::function<void()>& send)
    {
        m_watch.arm(std::move(done), true);
        return timed(step, send);
    }

    /// The input `send` measured until the first frame painted once `done` holds has reached
    /// the X server (FrameWatch::armFirstFrame).
    Figure measureFirstFrame(const std::string& step, std::function<bool()> done,
                             const std::function<void()>& send)
    {
        m_watch.armFirstFrame(std::move(done));
        return timed(step, send);
    }

    /// The input `send` measured until `done` holds and nothing is left for the main thread to
    /// do, without waiting for a frame (what goes away, a window closed, may paint nothing).
    Figure measureDone(const std::string& step, std::function<bool()> done, const std::function<void()>& send)
    {
        m_watch.arm(std::move(done), false);
        return timed(step, send);
    }

    /// The start and the end of the last input measured.
    Stamp lastStart() const { return m_lastStart; }
    Stamp lastEnd() const { return m_lastEnd; }

    void key(xcb_keysym_t keysym, bool down)
    {
        if (!m_input.key(keysym, down)) {
            throw StepFailed("a key the keyboard map lacks");
        }
    }

    /// `keysym` pressed and let go, the step settled with `done`.
    void tap(xcb_keysym_t keysym, const std::string& step, std::function<bool()> done = {})
    {
        key(keysym, true);
        key(keysym, false);
        m_input.sync();
        settle(step, std::move(done));
    }

private:
    Figure timed(const std::string& step, const std::function<void()>& send)
    {
        const Stamp start = m_watch.now();
        send();
        m_input.flush();
        const std::optional<Stamp> end = m_watch.wait(m_timeoutMs);
        if (!end) {
            throw StepFailed(step + ": no frame came");
        }
        m_lastStart = start;
        m_lastEnd = *end;
        return between(start, *end);
    }

    FrameWatch& m_watch;
    Input& m_input;
    int m_timeoutMs;
    Stamp m_lastStart;
    Stamp m_lastEnd;
};

} // namespace marbletray::bench::x
