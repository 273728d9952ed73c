/*
 * Ties the samplers of system, network and Wi-Fi data to a menu being on screen, and checks that
 * opening and closing menus stays below the Info log level. Both tests write the display settings
 * into Defaults before they build the controller on a stub workspace and hot key. They then open
 * menus by emitting the tray's or the hot key's own signal and learn of each menu through the hook
 * the controller calls. The samplers are read through their shared instances, and the log capture
 * counts the start and stop lines.
 */
#include "app/MenuBarManager.h"
#include "model/LinkStore.h"
#include "platform/Timings.h"
#include "platform/desktop/HotKey.h"
#include "platform/desktop/Tray.h"
#include "platform/desktop/Workspace.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"

#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// Opens nothing, yet runs the completion before it returns, so a caller that waits for it goes on
// as if the opening had finished.
class NoWorkspace final : public Workspace
{
public:
    void openAsync(const QUrl&, std::function<void()> completion) override
    {
        // Calling an empty std::function throws, so a missing completion has to be passed over.
        if (completion)
            completion();
    }
    void openViaFinder(const QUrl&) override {}
    void reveal(const QString&) override {}
};

// Reports each registration as a success, so the controller works with a hot key that seems to be
// in place; the tests emit fired() themselves.
class KeyStub final : public HotKey
{
public:
    bool registerShortcut(const Shortcut&) override { return true; }
    void unregisterShortcut() override {}
    bool isRegistered() const override { return true; }
};

// The live samplers run exactly while a menu is open, and only those switched on: the
// status-item menu and the hot-key menu alike.
TEST(MenuBarManagerLiveWidgetsTest, SamplersRunWhileTheMenuIsOpen)
{
    enum class Kind
    {
        StatusItem,
        HotKey
    };
    // Each pass has its own environment, store and controller, but the samplers are shared between
    // them. The checks before the menu opens therefore also prove that the first pass left nothing
    // running.
    for (const Kind kind : {Kind::StatusItem, Kind::HotKey}) {
        SCOPED_TRACE(kind == Kind::StatusItem ? "status-item menu" : "hot-key menu");
        test::TempEnvironment env;
        // Two samplers get a display mode and are not limited to the menu bar, while Wi-Fi is off.
        // The expectations on the open menu follow this split: two sample, one does not.
        Defaults::instance().setValue(QStringLiteral("SystemInfoDisplayMode"), QStringLiteral("terminal"));
        Defaults::instance().setValue(QStringLiteral("SystemInfoMenuBarOnly"), false);
        Defaults::instance().setValue(QStringLiteral("NetworkDisplayMode"), QStringLiteral("discreet"));
        Defaults::instance().setValue(QStringLiteral("NetworkMenuBarOnly"), false);
        Defaults::instance().setValue(QStringLiteral("WiFiEnabled"), false);
        Timings::current().wifiSampleIntervalMs = 60000;
        NoWorkspace workspace;
        KeyStub hotKey;
        LinkStore store(Defaults::instance());
        store.addLink(test::webLink(QStringLiteral("Site")));
        // Declared after the workspace, hot key and store handed to it, the controller is
        // destroyed before them.
        MenuBarManager controller(workspace, &hotKey);
        controller.setLinkStore(&store);
        controller.setupMenuBar();
        auto* tray = controller.findChild<Tray*>();
        ASSERT_NE(tray, nullptr);
        // Capturing starts after the setup, so the counts below cover just the opening and the
        // closing.
        test::LogCapture capture;

        // With no menu open nothing samples.
        EXPECT_FALSE(SystemInfoManager::shared().isSampling());
        EXPECT_FALSE(NetworkManager::shared().isSampling());
        QList<QMenu*> shown;
        controller.menuShownHookForTesting = [&](QMenu* menu) {
            shown << menu;
            // The first samples are in before the menu shows.
            EXPECT_TRUE(SystemInfoManager::shared().systemInfo().has_value());
        };
        if (kind == Kind::StatusItem)
            Q_EMIT tray->leftClicked();
        else
            Q_EMIT hotKey.fired();
        // Nothing is waited for here: the menu has to open within the emit itself.
        ASSERT_EQ(shown.size(), 1);
        ASSERT_TRUE(shown[0]->isVisible());
        EXPECT_TRUE(SystemInfoManager::shared().isSampling());
        EXPECT_TRUE(NetworkManager::shared().isSampling());
        EXPECT_FALSE(WiFiManager::shared().isSampling());
        EXPECT_EQ(capture.count(QStringLiteral("Live widgets started")), 1);

        shown[0]->close();
        // The event loop gets 10 ms to run, so a stop that follows close() a little later still
        // counts.
        QTest::qWait(10);
        EXPECT_FALSE(SystemInfoManager::shared().isSampling());
        EXPECT_FALSE(NetworkManager::shared().isSampling());
        EXPECT_EQ(capture.count(QStringLiteral("Live widgets stopped")), 1);
        // The weather, off here, was asked to refresh when the menu was built, and did nothing.
        EXPECT_FALSE(WeatherManager::shared().isMonitoring());
        // The hook refers to `shown`, which is destroyed before the controller; clearing it drops
        // that reference first.
        controller.menuShownHookForTesting = nullptr;
    }
}

// Opening and closing menus is routine: nothing of it is written by default, every menu
// of a day of use alike; the lines are there for whoever asks for debug lines.
TEST(MenuBarManagerLiveWidgetsTest, MenusOpenedAndClosedWriteNothingByDefault)
{
    test::TempEnvironment env;
    for (const char* mode : {"SystemInfoDisplayMode", "NetworkDisplayMode"})
        Defaults::instance().setValue(QString::fromLatin1(mode), QStringLiteral("discreet"));
    Defaults::instance().setValue(QStringLiteral("NetworkMenuBarOnly"), false);
    Defaults::instance().setValue(QStringLiteral("TimerEnabled"), true);
    Timings::current().wifiSampleIntervalMs = 60000;
    NoWorkspace workspace;
    KeyStub hotKey;
    LinkStore store(Defaults::instance());
    store.addLink(test::webLink(QStringLiteral("Site")));
    MenuBarManager controller(workspace, &hotKey);
    controller.setLinkStore(&store);
    controller.setupMenuBar();
    auto* tray = controller.findChild<Tray*>();
    ASSERT_NE(tray, nullptr);
    QList<QMenu*> shown;
    controller.menuShownHookForTesting = [&](QMenu* menu) { shown << menu; };
    test::LogCapture capture;

    // Three rounds with two ways of opening make six menus, the six starts and six stops counted
    // at the end.
    for (int i = 0; i < 3; ++i) {
        for (const bool fromTray : {true, false}) {
            const qsizetype before = shown.size();
            if (fromTray)
                Q_EMIT tray->leftClicked();
            else
                Q_EMIT hotKey.fired();
            ASSERT_EQ(shown.size(), before + 1);
            // The pointer turns null when the menu is deleted. Waiting for that and for the
            // controller's own state lets the next signal meet a controller with no menu open.
            QPointer<QMenu> menu = shown.last();
            menu->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isNull() && !controller.isShowingPopupMenu(); },
                                        test::waitMs));
        }
    }

    // The lines are gathered rather than counted, so a failure prints what was written.
    QStringList written;
    for (const test::LogCapture::Line& line : capture.lines()) {
        if (line.level >= Log::Level::Info)
            written << line.category + QStringLiteral(": ") + line.message;
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char('\n')).toStdString();
    // These counts show that the capture does see the lower levels: the lines were logged, and
    // with nothing at Info or above they must lie below it.
    EXPECT_EQ(capture.count(QStringLiteral("Live widgets started")), 6);
    EXPECT_EQ(capture.count(QStringLiteral("Live widgets stopped")), 6);
}

} // namespace
} // namespace marbletray
