// The tray icon on a private X server and a private session bus: it waits, without timers,
// for a tray host, and shows itself when the desktop announces one.

#include "platform/desktop/Tray.h"
#include "support/PrivateBus.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

/// A tray host in its own process (see TrayHostStandIn.cpp).
class TrayHost
{
public:
    explicit TrayHost(const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(MARBLETRAY_TRAY_HOST), arguments);
    }
    ~TrayHost()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitForLine(const QByteArray& prefix)
    {
        // Ends early when the host exits; the line decides either way.
        (void)QTest::qWaitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return hasLine(prefix) || m_process.state() == QProcess::NotRunning;
            },
            20000);
        return hasLine(prefix);
    }
    QByteArray output() { return m_output + m_process.readAllStandardError(); }

private:
    bool hasLine(const QByteArray& prefix) const
    {
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    QProcess m_process;
    QByteArray m_output;
};

// Timers registered by the tray or anything it owns.
int activeTimers(QObject* root)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int count = static_cast<int>(dispatcher->registeredTimers(root).size());
    for (QObject* child : root->findChildren<QObject*>()) {
        count += static_cast<int>(dispatcher->registeredTimers(child).size());
    }
    return count;
}

QIcon someIcon()
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    return QIcon(pixmap);
}

class TrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        m_bus = std::make_unique<test::PrivateBus>();
        if (m_bus->address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started (Debian package dbus-daemon)";
        }
        // Every test runs in its own process: nothing used the session bus before this.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    // The icon is not shown, and nothing but the desktop's events can wake the tray up.
    void expectWaiting(Tray& tray)
    {
        // The first, asynchronous question to the bus has come back and been taken in.
        ASSERT_TRUE(test::waitFor([&] { return tray.findChildren<QDBusPendingCallWatcher*>().isEmpty(); }));
        EXPECT_FALSE(tray.isVisible());
        EXPECT_EQ(activeTimers(&tray), 0);
    }

    std::unique_ptr<test::PrivateBus> m_bus;
};

TEST_F(TrayTest, ShowsOnceTheStatusNotifierWatcherAppears)
{
    Tray tray;
    tray.setIcon(someIcon());
    tray.show();
    expectWaiting(tray);

    TrayHost host({QStringLiteral("dbus"), m_bus->address()});
    ASSERT_TRUE(host.waitForLine("ready")) << host.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.isVisible(); }, 10000));
    // The icon registered itself with the watcher: it is on the status-notifier host.
    EXPECT_TRUE(host.waitForLine("item ")) << host.output().toStdString();
    EXPECT_EQ(activeTimers(&tray), 0);
}

TEST_F(TrayTest, ShowsOnceAnX11TrayTakesTheSelection)
{
    Tray tray;
    tray.setIcon(someIcon());
    tray.show();
    expectWaiting(tray);

    TrayHost host({QStringLiteral("x11")});
    ASSERT_TRUE(host.waitForLine("ready")) << host.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.isVisible(); }, 10000));
    // The icon asked the tray to embed it.
    EXPECT_TRUE(host.waitForLine("dock ")) << host.output().toStdString();
}

TEST_F(TrayTest, DocksInATrayThatReplacesTheFirst)
{
    auto first = std::make_unique<TrayHost>(QStringList{QStringLiteral("x11")});
    ASSERT_TRUE(first->waitForLine("ready")) << first->output().toStdString();

    Tray tray;
    tray.setIcon(someIcon());
    tray.show();
    EXPECT_TRUE(tray.isVisible()); // a tray is there already: shown at once
    EXPECT_TRUE(first->waitForLine("dock ")) << first->output().toStdString();

    first.reset();
    TrayHost second({QStringLiteral("x11")});
    ASSERT_TRUE(second.waitForLine("ready")) << second.output().toStdString();
    EXPECT_TRUE(second.waitForLine("dock ")) << second.output().toStdString();
    EXPECT_TRUE(tray.isVisible());
}

// A host that reports one click twice gives one click; a click right after the user acted in
// one of our menus is a new click, however soon it comes.
TEST_F(TrayTest, AClickReportedTwiceCountsOnceUnlessTheUserActedInAMenuBetween)
{
    const auto clock = test::FakeClock::install();
    TrayHost host({QStringLiteral("x11")});
    ASSERT_TRUE(host.waitForLine("ready")) << host.output().toStdString();
    Tray tray;
    tray.setIcon(someIcon());
    tray.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.isVisible(); }, 10000));
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(icon);
    QSignalSpy clicks(&tray, &Tray::leftClicked);

    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    Q_EMIT icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(clicks.count(), 1) << "one click, reported twice";

    // The menu the click opened: the user picks a row with a key, and the menu goes. The key
    // comes at once: with no window manager here, nothing holds the focus the popup's grab
    // takes, and Qt may close the popup as the application seems to lose it.
    QMenu menu;
    menu.addAction(QStringLiteral("row"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(menu.isVisible());
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_FALSE(menu.isVisible());
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks.count(), 2) << "the next click on the icon, in the same instant";

    clock->advanceMs(100);
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks.count(), 2) << "reported again, with nothing done in between";
    clock->advanceMs(300);
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks.count(), 3);
}

} // namespace
} // namespace marbletray
