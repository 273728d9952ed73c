// Main of the tests that need a real X server: starts a private Xvfb and points DISPLAY
// and the xcb platform at it before the application object exists.

#include "platform/calendar/CalendarFileReader.h"
#include "support/NoSessionBus.h"
#include "support/WindowManagerReady.h"
#include "support/X11Server.h"

#include <QByteArray>
#include <QGuiApplication>
#ifdef MARBLETRAY_TEST_WIDGETS
#include <QApplication>
#endif
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MARBLETRAY_XVFB_SCREEN
// Width, height and depth for Xvfb's `-screen` option; a build may define its own.
#define MARBLETRAY_XVFB_SCREEN "640x480x24"
#endif

namespace marbletray::test {
namespace {

// Doubles as the state: empty means the private server is up, anything else is the reason to
// report. It starts non-empty, so a run that never calls `start` still counts as having no server.
QString g_unavailable = QStringLiteral("the X server was not started");

// Owns one Xvfb child process. `m_pid` is positive while there is a child to end and reap, and -1
// otherwise.
class Xvfb
{
public:
    ~Xvfb() { stop(); }

    /// Starts Xvfb on a display it picks itself; returns the display name or an empty
    /// string (with `why` set).
    QByteArray start(QString* why)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
            return {};
        }
        int fds[2];
        // Both ends close on exec, so the read end cannot leak into the server; the child lifts
        // the flag from the write end alone.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            *why = QStringLiteral("pipe failed");
            return {};
        }
        // Both strings are built before the fork, so the child has little left to do between fork
        // and exec.
        const QByteArray path = program.toLocal8Bit();
        const std::string fd = std::to_string(fds[1]);
        m_pid = ::fork();
        if (m_pid == 0) {
            // -displayfd: the server chooses a free display and writes its number once it
            // accepts connections, so concurrent test runs never race for one. -noreset:
            // the check below must not make it reset when it disconnects.
            // The server goes with the test process, even when that one aborts.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::fcntl(fds[1], F_SETFD, 0);
            ::close(fds[0]);
            // Keeps the server's own messages out of the test output.
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execl(path.constData(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                    "-screen", "0", MARBLETRAY_XVFB_SCREEN, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            *why = QStringLiteral("fork failed");
            return {};
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The parent's copy of the write end is closed by now, so a child that dies early shows up
        // as end of file at once, not after the full 20 seconds. The 200 ms polls bring the loop
        // back to the deadline check.
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char c = 0;
            const ssize_t n = ::read(fds[0], &c, 1);
            // The number arrives as text ended by a newline: "7\n" leaves "7" here and becomes
            // display ":7" below.
            if (n <= 0 || c == '\n')
                break;
            number.push_back(c);
        }
        ::close(fds[0]);
        // No digit came: the exec failed, the server died or time ran out. `stop` fits each case,
        // since it also reaps a child that has already exited.
        if (number.empty()) {
            *why = QStringLiteral("Xvfb did not start");
            stop();
            return {};
        }
        const QByteArray display = QByteArray(":") + QByteArray::fromStdString(number);
        // Check that it takes connections before anyone relies on it.
        xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
        // xcb reports a failed connect through the error state of the object it returns, so a
        // non-null pointer alone proves nothing.
        const bool ok = c && !xcb_connection_has_error(c);
        if (c)
            xcb_disconnect(c);
        if (!ok) {
            *why = QStringLiteral("Xvfb on %1 refuses connections").arg(QString::fromLatin1(display));
            stop();
            return {};
        }
        return display;
    }

    void stop()
    {
        // Makes a second call harmless, such as the destructor's after an explicit stop. It also
        // keeps -1 away from `kill`, where it would address every process the user may signal.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // A signal can interrupt the wait; without the retry the child would stay unreaped.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

} // namespace

QString x11Unavailable()
{
    return g_unavailable;
}

// Gives the reason xdotool cannot be used, or an empty string when it can. `*xdotool` is written
// only once an X server is known to be there.
QString xdotoolUnavailable(QString* xdotool)
{
    if (QString why = x11Unavailable(); !why.isEmpty()) {
        return QStringLiteral("no X server: ") + why;
    }
    *xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    return xdotool->isEmpty() ? QStringLiteral("xdotool is not installed (Debian package xdotool)")
                              : QString();
}

// Looks only at direct children of the first screen's root, so under a reparenting window manager
// it finds the frames, not the windows inside them. Both sides must reach `minSide`: with 10, a
// 200x8 window is left out. An empty list can also mean that the connection failed.
std::vector<X11Window> mappedTopLevelWindows(bool overrideRedirect, int minSide)
{
    std::vector<X11Window> found;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return found;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            // A window can vanish between the tree query and these two; its replies are then null
            // and it is skipped.
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                bool(attributes->override_redirect) == overrideRedirect && geometry->width >= minSide &&
                geometry->height >= minSide) {
                found.push_back({geometry->x, geometry->y, geometry->width, geometry->height});
            }
            free(attributes);
            free(geometry);
        }
        free(tree);
    }
    xcb_disconnect(c);
    return found;
}

// Turns the timeout into a fixed deadline and probes over a connection of its own. False means
// either no connection or no manager in time.
bool waitForWindowManager(int timeoutMs)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const bool taken =
        windowManagerTakesWindows(c, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    xcb_disconnect(c);
    return taken;
}

/// What a window manager's close button does: WM_DELETE_WINDOW to the window.
bool askToClose(unsigned window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    // Creates the atom if the server does not know it yet; XCB_ATOM_NONE is left for a failed
    // request.
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip before hanging up: a busy server that sees the hang-up with the request
    // still unread drops the request.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // True means that the server has handled the request, not that the window closed or even
    // existed: an error for a bad window id would arrive as an event, which is not read here.
    const bool sent = reply != nullptr;
    free(reply);
    xcb_disconnect(c);
    return sent;
}

} // namespace marbletray::test

int main(int argc, char** argv)
{
    marbletray::CalendarFileReader::serveIfChild(argc, argv);
    bool listing = false;
    // Looked for by hand because GoogleTest parses its flags only after the application object
    // exists. Comparing 18 characters, the length of the flag, also accepts a form with a value
    // attached. Listing the tests needs no X server.
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;

    marbletray::test::useNoSessionBus();
    // Declared first so it outlives the application's X connection.
    marbletray::test::Xvfb server;
    if (!listing) {
        QString why;
        const QByteArray display = server.start(&why);
        if (!display.isEmpty()) {
            qputenv("DISPLAY", display);
            qputenv("QT_QPA_PLATFORM", "xcb");
            // Otherwise a program started by a test could find the desktop's Wayland session and
            // open its windows there.
            qunsetenv("WAYLAND_DISPLAY");
            marbletray::test::g_unavailable.clear();
        } else {
            marbletray::test::g_unavailable = why;
        }
    }
    // Without a server the application object must still be constructible, so that the tests can
    // run far enough to skip themselves with the reason.
    if (!marbletray::test::g_unavailable.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The inner scope destroys the application, and with it Qt's X connection, while the server
    // still runs. Losing the server first could end the process before it returns the test result.
    int rc = 0;
    {
#ifdef MARBLETRAY_TEST_WIDGETS
        QApplication app(argc, argv);
#else
        QGuiApplication app(argc, argv);
#endif
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    server.stop();
    return rc;
}
