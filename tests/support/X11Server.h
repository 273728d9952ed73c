#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

#include <vector>

namespace marbletray::test {

/// Why the X11 tests cannot run (no Xvfb, it failed to start…); empty when the private X
/// server started by the X11 test main is running and DISPLAY points at it.
QString x11Unavailable();

/// Why a test that plays the pointer with xdotool on the private X server cannot run (no X
/// server, no xdotool), or empty, with `xdotool` set to its path.
QString xdotoolUnavailable(QString* xdotool);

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

/// Waits until a window manager that has just announced itself takes the windows mapped
/// from now on (`windowManagerTakesWindows`); false when it has not within `timeoutMs`.
bool waitForWindowManager(int timeoutMs);

/// What a window manager's close button does: WM_DELETE_WINDOW to a window of another
/// program; false when the X server could not be reached.
bool askToClose(unsigned window);

/// The environment of the real program in an end-to-end test: HOME and the XDG folders
/// under `root` (home, config, data, cache, runtime), the X11 platform, the log on stderr,
/// the test's own bus as both session and system bus, so no desktop service answers, and
/// web requests kept on loopback.
inline QProcessEnvironment appEnvironment(const QDir& root, const QString& busAddress)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MARBLETRAY_LOG_STDERR"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    // Any web request the test does not point elsewhere (a site's own favicon) goes to a
    // proxy on loopback that is not there: nothing leaves the machine.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        env.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    }
    // The test's own servers on loopback are reached directly.
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
    env.insert(QStringLiteral("NO_PROXY"), QStringLiteral("127.0.0.1,localhost"));
    return env;
}

} // namespace marbletray::test
