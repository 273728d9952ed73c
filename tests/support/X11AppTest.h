#pragma once

// The set-up the X11 end-to-end programs share: the application binary on the private X
// server and a private session bus, with temporary HOME and XDG folders, driven by xdotool
// as a user would drive it.

#include "platform/settings/Defaults.h"
#include "support/PrivateBus.h"
#include "support/X11Server.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace marbletray {
namespace test {

class X11AppTest : public ::testing::Test
{
protected:
    /// Skips the test where X, xdotool, xprop or dbus-daemon is missing; makes the temporary
    /// folders and the first settings (no welcome sheet, no tray-host notice: each has its
    /// own test), with `settings` adding more. The caller returns when `IsSkipped()` or on a
    /// fatal failure.
    void prepare(const std::function<void(Defaults&)>& settings = {})
    {
        if (const QString why = x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        m_xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (m_xdotool.isEmpty() || m_xprop.isEmpty()) {
            GTEST_SKIP() << "xdotool or xprop is not installed (Debian packages xdotool, x11-utils)";
        }
        m_bus = std::make_unique<PrivateBus>();
        if (m_bus->address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started (Debian package dbus-daemon)";
        }
        for (const char* sub : {"home/Projects", "config/marbletray", "data", "cache", "runtime"}) {
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_folder = m_dir.filePath(QStringLiteral("home/Projects"));
        m_settings = m_dir.filePath(QStringLiteral("config/marbletray/defaults.json"));
        Defaults defaults(m_settings);
        defaults.setValue(QStringLiteral("HasLaunchedBefore"), true);
        defaults.setValue(QStringLiteral("NoTrayHostNoticeHidden"), true);
        if (settings) {
            settings(defaults);
        }
        ASSERT_TRUE(defaults.flush());
    }

    /// The program's environment: the temporary folders, the private bus, and a favicon
    /// service where nothing listens (a search fails at once, here).
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = appEnvironment(QDir(m_dir.path()), m_bus->address());
        env.insert(QStringLiteral("MARBLETRAY_FAVICON_SERVICE"), QStringLiteral("http://127.0.0.1:9"));
        return env;
    }

    /// Starts the program with an empty tree: the links editor opens by itself and has the
    /// focus (`m_editor`).
    void startWithEditor(const QProcessEnvironment& env, const QString& editorTitle)
    {
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::SeparateChannels);
        m_app.start(QStringLiteral(MARBLETRAY_BINARY), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(m_editor = windowNamed(editorTitle)).isEmpty(); }, 20000))
            << log();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedWindow() == m_editor; }, 10000)) << log();
    }

    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(10000);
        }
    }

    /// Runs a helper program to its end; its standard output, trimmed.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
        if (exitCode) {
            *exitCode = p.exitCode();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    void xdotool(const QStringList& arguments)
    {
        int code = -1;
        run(m_xdotool, arguments, &code);
        ASSERT_EQ(code, 0) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    /// Presses the keys one after the other (xdotool names: Tab, shift+Tab, Down, Return…).
    void keys(const QStringList& names)
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
    }

    void type(const QString& text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    }

    static QStringList xy(QPoint p) { return {QString::number(p.x()), QString::number(p.y())}; }

    /// Our mapped top-level windows.
    QStringList ourWindows()
    {
        return run(m_xdotool,
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(m_app.processId()), QStringLiteral("--class"),
                    QStringLiteral(".")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString windowNamed(const QString& name)
    {
        for (const QString& id : ourWindows()) {
            // Qt adds " — marbleTray" to titles.
            if (run(m_xdotool, {QStringLiteral("getwindowname"), id}).startsWith(name)) {
                return id;
            }
        }
        return {};
    }

    QRect windowGeometry(const QString& window)
    {
        const QStringList lines =
            run(m_xdotool, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                .split(QLatin1Char('\n'));
        auto value = [&lines](const QString& name) {
            for (const QString& line : lines) {
                if (line.startsWith(name + QLatin1Char('='))) {
                    return line.mid(name.size() + 1).toInt();
                }
            }
            return 0;
        };
        return {value(QStringLiteral("X")), value(QStringLiteral("Y")), value(QStringLiteral("WIDTH")),
                value(QStringLiteral("HEIGHT"))};
    }

    QString focusedWindow() { return run(m_xdotool, {QStringLiteral("getwindowfocus")}); }

    /// The screen, kept in the build folder under `name` for the failure at hand.
    void keepScreen(const QString& name)
    {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QString dir = QStringLiteral(MARBLETRAY_ARTEFACT_DIR);
            QDir().mkpath(dir);
            const QString path = QDir(dir).filePath(name);
            screen->grabWindow(0).save(path);
            std::printf("screenshot: %s\n", qPrintable(path));
        }
    }

    /// A copy of the settings file as it is now (the program replaces the file as a whole,
    /// so a copy is one version of it), or nothing while there is none.
    std::optional<QString> settingsCopy()
    {
        const QString copy = m_dir.filePath(QStringLiteral("read.json"));
        QFile::remove(copy);
        if (!QFile::copy(m_settings, copy)) {
            return std::nullopt;
        }
        return copy;
    }

    /// What the program wrote to its standard error so far.
    std::string log()
    {
        m_log += m_app.readAllStandardError();
        return "\n" + m_log.toStdString();
    }

    /// The window's type and state as a window manager or taskbar reads them.
    void expectNormalTaskbarWindow(const QString& window)
    {
        const QString type =
            run(m_xprop, {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
        EXPECT_TRUE(type.endsWith(QStringLiteral("= _NET_WM_WINDOW_TYPE_NORMAL"))) << type.toStdString();
        const QString state = run(m_xprop, {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
        EXPECT_FALSE(state.contains(QStringLiteral("SKIP_TASKBAR"))) << state.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_xdotool;
    QString m_xprop;
    std::unique_ptr<PrivateBus> m_bus;
    QProcess m_app;
    QByteArray m_log;
    QString m_folder;   ///< home/Projects
    QString m_settings; ///< the program's settings file
    QString m_editor;   ///< the links editor's window
};

} // namespace test
} // namespace marbletray
