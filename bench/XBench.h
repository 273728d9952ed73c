#pragma once

// What the benchmarks that meet the window system share: a private X server with a window
// manager, a user who types and points through XTest from a thread of their own, and the
// moment a frame has reached the X server, told from the application's own connection.
//
// The user's thread starts the clock as it sends an input event. The main thread ends it:
// once what the edit was to do has happened, a frame painted after that has been flushed,
// and nothing more is ready to run, it makes a round trip on Qt's own X connection (the
// server has then taken every request Qt sent before, the frame's image among them) and
// reads the clock. A marker event sent to itself through the server then shows whether the
// server had more to say first (an exposure where a popup or dialog went away): when that
// brought another paint, the round trip is made again after it.

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPoint>
#include <QStandardPaths>
#include <QString>
#include <QWidget>
#include <QWindow>

#include "support/WindowManagerReady.h"

#include <glib.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbletray::bench::x {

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

// ---- The user's input ------------------------------------------------------------------------

namespace keys {
constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t up = 0xff52;
constexpr xcb_keysym_t down = 0xff54;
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

} // namespace marbletray::bench::x
