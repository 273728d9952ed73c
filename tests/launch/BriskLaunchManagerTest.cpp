#include "launch/BriskLaunchManager.h"

#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/settings/Defaults.h"
#include "support/ApplicationFolders.h"
#include "support/FakeWorkspace.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/RecordedArgs.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace marbletray;

namespace {

using marbletray::test::waitMs;
const QString category = QStringLiteral("BriskLaunch");

/// The program's application folders and entries.
class ApplicationFolders final : public test::ApplicationFolders
{
public:
    ApplicationFolders()
        : test::ApplicationFolders(Qt::blue)
    {}

    QUrl entry(const char* relative) const { return QUrl::fromLocalFile(path(relative)); }

protected:
    void writeEntries(const QByteArray& recorder) override
    {
        write("data/applications/marbletray-editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Marble Editor\nIcon=" + iconPath().toUtf8() +
                  "\nExec=\"" + recorder + "\" --new-window \"a b\" %U\n");
        write("data/applications/vendor/org.example.Tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Vendor Tool\nExec=\"" + recorder + "\"\n");
        write("data/applications/marbletray-hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\nExec=\"" + recorder + "\"\n");
        write("data/applications/Capital.DESKTOP",
              "[Desktop Entry]\nType=Application\nName=Capital\nExec=\"" + recorder + "\"\n");
        write("files/outside.desktop",
              "[Desktop Entry]\nType=Application\nName=Outside\nExec=\"" + recorder + "\"\n");
        ASSERT_EQ(GioDesktopApps::applicationFolders().value(0), path("data/applications"));
    }
};

ApplicationFolders* const folders =
    static_cast<ApplicationFolders*>(::testing::AddGlobalTestEnvironment(new ApplicationFolders));

/// The real desktop applications, with launches recorded instead of started.
class RecordingDesktopApps final : public DesktopApps
{
public:
    std::optional<DesktopAppEntry> find(const QString& id) const override { return m_real.find(id); }
    std::optional<QString> idForFile(const QString& path) const override { return m_real.idForFile(path); }
    std::vector<DesktopAppEntry> applications() const override { return m_real.applications(); }
    void launch(const QString& id, Launched completion) override
    {
        launched << id;
        if (completion)
            completion(std::nullopt);
    }

    void launchDefaultFor(const QString& mimeType, Launched completion) override
    {
        launched << mimeType;
        if (completion)
            completion(std::nullopt);
    }

    QStringList launched;

private:
    GioDesktopApps m_real;
};

/// A favicon search that the test answers by hand.
struct FakeSearch
{
    struct Call
    {
        QUrl url;
        QString host;
        BriskLaunchManager::FaviconCompletion done;
    };
    std::vector<Call> calls;

    BriskLaunchManager::FaviconSearch function()
    {
        return [this](const QUrl& url, const QString& host, BriskLaunchManager::FaviconCompletion done) {
            calls.push_back(Call{url, host, std::move(done)});
        };
    }
};

/// Records the application's notifications in the order they come.
class EventLog final : public QObject
{
public:
    EventLog()
    {
        connect(&AppEvents::instance(), &AppEvents::briskLaunchChanged, this,
                [this] { events << QStringLiteral("briskLaunchChanged"); });
        connect(&AppEvents::instance(), &AppEvents::syncableSettingsChanged, this,
                [this] { events << QStringLiteral("syncableSettingsChanged"); });
    }
    QStringList events;
};

const QStringList saved = {QStringLiteral("briskLaunchChanged"), QStringLiteral("syncableSettingsChanged")};

BriskLaunchApp webApp(const QString& name, const QString& url)
{
    BriskLaunchApp app;
    app.name = name;
    app.urlString = url;
    return app;
}

using test::pngBytes;

class BriskLaunchManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        m_env = std::make_unique<test::TempEnvironment>();
    }

    void TearDown() override
    {
        m_manager.reset();
        DebugModeManager::shared().disableDebugMode();
        m_env.reset();
    }

    Defaults& defaults() { return Defaults::instance(); }

    /// A manager started on the current settings, with test services.
    BriskLaunchManager& start()
    {
        m_manager = std::make_unique<BriskLaunchManager>(defaults());
        m_manager->setWorkspace(&m_workspace);
        m_manager->setDesktopApps(&m_desktopApps);
        m_manager->setFaviconSearch(m_search.function());
        return *m_manager;
    }

    void storeSlots(const QByteArray& bytes, const QString& key = QStringLiteral("BriskLaunchApps"))
    {
        defaults().setValue(key, bytes);
    }

    std::optional<nlohmann::ordered_json> storedSlots(const QString& key = QStringLiteral("BriskLaunchApps"))
    {
        const std::optional<QByteArray> bytes = defaults().dataValue(key);
        if (!bytes)
            return std::nullopt;
        return LinkCoding::parseJson(*bytes);
    }

    /// Runs the results that were handed back to the main thread.
    static void deliverPosted() { QCoreApplication::sendPostedEvents(); }

    QStringList slotNames() const
    {
        QStringList names;
        for (const auto& app : m_manager->apps())
            names << (app ? app->name : QStringLiteral("-"));
        return names;
    }

    std::unique_ptr<test::TempEnvironment> m_env;
    test::FakeWorkspace m_workspace;
    RecordingDesktopApps m_desktopApps;
    FakeSearch m_search;
    std::unique_ptr<BriskLaunchManager> m_manager;
};

// ---- Start-up and persistence ------------------------------------------------------------

TEST_F(BriskLaunchManagerTest, startsWithFiveEmptySlotsAndDefaultSwitchesWritingNothing)
{
    EventLog log;
    BriskLaunchManager& manager = start();
    EXPECT_EQ(manager.apps().size(), 5u);
    for (const auto& app : manager.apps())
        EXPECT_FALSE(app);
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_FALSE(manager.menuBarOnly());
    EXPECT_TRUE(manager.configuredApps().empty());
    EXPECT_TRUE(defaults().keys().isEmpty());
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(BriskLaunchManagerTest, readsTheSwitchesUnderThePlainKeysAndIgnoresOtherTypes)
{
    struct Case
    {
        QVariant enabled;
        QVariant menuBarOnly;
        bool expectEnabled;
        bool expectMenuBarOnly;
    };
    const std::vector<Case> cases = {
        {false, true, false, true},
        {QStringLiteral("false"), 1, true, false},
        {QVariant(), QVariant(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled.toString().toStdString());
        defaults().setValue(QStringLiteral("BriskLaunchEnabled"), c.enabled);
        defaults().setValue(QStringLiteral("BriskLaunchMenuBarOnly"), c.menuBarOnly);
        BriskLaunchManager& manager = start();
        EXPECT_EQ(manager.isEnabled(), c.expectEnabled);
        EXPECT_EQ(manager.menuBarOnly(), c.expectMenuBarOnly);
    }
}

TEST_F(BriskLaunchManagerTest, loadReadsStoredSlotsOneByOne)
{
    const QString a = QStringLiteral(R"({"id":"11111111-1111-1111-1111-111111111111","name":"A","path":""})");
    const QString b = QStringLiteral(R"({"id":"22222222-2222-2222-2222-222222222222","name":"B","path":""})");
    const QString noName = QStringLiteral(R"({"id":"33333333-3333-3333-3333-333333333333","path":""})");
    const QString badFavicon = QStringLiteral(
        R"({"id":"44444444-4444-4444-4444-444444444444","name":"D","path":"","faviconData":"%%%"})");
    struct Case
    {
        const char* what;
        std::optional<QByteArray> stored; ///< none: a value that is not bytes
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"three", QStringLiteral("[%1,null,%2]").arg(a, b).toUtf8(), {"A", "-", "B", "-", "-"}},
        {"seven", QStringLiteral("[%1,%2,null,null,%1,%2,%1]").arg(a, b).toUtf8(), {"A", "B", "-", "-", "A"}},
        // One unreadable slot empties that slot only.
        {"one without a name",
         QStringLiteral("[%1,%2,%3]").arg(a, noName, b).toUtf8(),
         {"A", "-", "B", "-", "-"}},
        {"one with a bad favicon",
         QStringLiteral("[%1,%2,%2,%2,%2]").arg(badFavicon, a).toUtf8(),
         {"-", "A", "A", "A", "A"}},
        {"elements of other types",
         QStringLiteral("[1,%1,\"x\",[],%2]").arg(a, b).toUtf8(),
         {"-", "A", "-", "-", "B"}},
        {"empty array", QByteArray("[]"), {"-", "-", "-", "-", "-"}},
        {"not JSON", QByteArray("garbage{"), {"-", "-", "-", "-", "-"}},
        {"not an array", QStringLiteral("{\"0\":%1}").arg(a).toUtf8(), {"-", "-", "-", "-", "-"}},
        {"not bytes", std::nullopt, {"-", "-", "-", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored)
            storeSlots(*c.stored);
        else
            defaults().setValue(QStringLiteral("BriskLaunchApps"), QString::fromUtf8(R"([{"name":"x"}])"));
        start();
        EXPECT_EQ(slotNames(), c.names);
    }
}

TEST_F(BriskLaunchManagerTest, unreadableSlotsAreCountedInTheLog)
{
    storeSlots(R"([{"name":"no id","path":""},null,7])");
    test::LogCapture capture;
    start();
    EXPECT_EQ(capture.messages(category),
              QStringList{QStringLiteral("BriskLaunch: 2 unreadable slot(s) read as empty")});
    int unreadable = -1;
    EXPECT_TRUE(BriskLaunchManager::decodeSlots("[null,null]", &unreadable));
    EXPECT_EQ(unreadable, 0);
}

TEST_F(BriskLaunchManagerTest, unreadableBytesStayStoredUntilTheNextSave)
{
    storeSlots("garbage{");
    BriskLaunchManager& manager = start();
    EXPECT_EQ(defaults().dataValue(QStringLiteral("BriskLaunchApps")), QByteArray("garbage{"));
    manager.save();
    const auto stored = storedSlots();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, nlohmann::ordered_json::parse("[null,null,null,null,null]"));
}

TEST_F(BriskLaunchManagerTest, saveWritesTheFiveSlotsThenPostsBothNotifications)
{
    BriskLaunchManager& manager = start();
    BriskLaunchApp app = webApp(QStringLiteral("Site"), QStringLiteral("https://example.org/"));
    app.id = QUuid::fromString(QLatin1String("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    BriskLaunchManager::Slots slots(5);
    slots[1] = app;
    manager.setApps(slots);

    EventLog log;
    manager.save();
    EXPECT_EQ(log.events, saved);
    EXPECT_EQ(defaults().dataValue(QStringLiteral("BriskLaunchApps")),
              QByteArray(R"([null,{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Site","path":"",)"
                         R"("urlString":"https:\/\/example.org\/"},null,null,null])"));

    // A second manager reads the same slots.
    m_manager.reset();
    BriskLaunchManager& again = start();
    ASSERT_TRUE(again.apps()[1]);
    EXPECT_EQ(again.apps()[1]->id, app.id);
    EXPECT_EQ(again.apps()[1]->urlString, app.urlString);
}

TEST_F(BriskLaunchManagerTest, setAppsKeepsFiveSlots)
{
    BriskLaunchManager& manager = start();
    QSignalSpy changed(&manager, &BriskLaunchManager::appsChanged);
    manager.setApps(
        BriskLaunchManager::Slots(2, webApp(QStringLiteral("w"), QStringLiteral("https://w.example"))));
    EXPECT_EQ(slotNames(), (QStringList{"w", "w", "-", "-", "-"}));
    manager.setApps(
        BriskLaunchManager::Slots(9, webApp(QStringLiteral("x"), QStringLiteral("https://x.example"))));
    EXPECT_EQ(slotNames(), (QStringList{"x", "x", "x", "x", "x"}));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(BriskLaunchManagerTest, switchesAreStoredOnEveryAssignmentAndSyncedOnAChange)
{
    BriskLaunchManager& manager = start();
    QSignalSpy enabledSpy(&manager, &BriskLaunchManager::isEnabledChanged);
    QSignalSpy menuBarOnlySpy(&manager, &BriskLaunchManager::menuBarOnlyChanged);
    EventLog log;

    // Unchanged: still written and shown, but nothing for the other machines.
    manager.setIsEnabled(true);
    EXPECT_EQ(defaults().boolValue(QStringLiteral("BriskLaunchEnabled")), true);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("briskLaunchChanged")});
    log.events.clear();
    manager.setIsEnabled(false);
    EXPECT_EQ(defaults().boolValue(QStringLiteral("BriskLaunchEnabled")), false);
    manager.setMenuBarOnly(false);
    EXPECT_EQ(defaults().boolValue(QStringLiteral("BriskLaunchMenuBarOnly")), false);
    manager.setMenuBarOnly(true);
    EXPECT_EQ(defaults().boolValue(QStringLiteral("BriskLaunchMenuBarOnly")), true);

    // Off, menu-bar only unchanged, then on.
    EXPECT_EQ(log.events, saved + QStringList{QStringLiteral("briskLaunchChanged")} + saved);
    EXPECT_EQ(enabledSpy.count(), 2);
    EXPECT_EQ(menuBarOnlySpy.count(), 2);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_TRUE(manager.menuBarOnly());
}

TEST_F(BriskLaunchManagerTest, debugModeReloadsSlotsAndSwitchesFromTheOtherDataSet)
{
    BriskLaunchManager& manager = start();
    manager.setIsEnabled(false);
    manager.setMenuBarOnly(true);
    manager.setWebLink(0, QStringLiteral("Normal"), QStringLiteral("https://normal.example"),
                       QByteArray("x"));

    EventLog log;
    DebugModeManager::shared().enableDebugMode();
    EXPECT_EQ(slotNames(), (QStringList{"-", "-", "-", "-", "-"}));
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_FALSE(manager.menuBarOnly());
    // The debug data set now exists with its defaults; the normal one is untouched.
    EXPECT_EQ(defaults().boolValue(QStringLiteral("debug_BriskLaunchEnabled")), true);
    EXPECT_EQ(defaults().boolValue(QStringLiteral("debug_BriskLaunchMenuBarOnly")), false);
    EXPECT_EQ(defaults().boolValue(QStringLiteral("BriskLaunchEnabled")), false);
    EXPECT_EQ(log.events, saved + saved + QStringList{QStringLiteral("briskLaunchChanged")});

    manager.setWebLink(3, QStringLiteral("Debug"), QStringLiteral("https://debug.example"), QByteArray("y"));
    ASSERT_TRUE(storedSlots(QStringLiteral("debug_BriskLaunchApps")));
    EXPECT_EQ((*storedSlots(QStringLiteral("debug_BriskLaunchApps")))[3]["name"], "Debug");

    DebugModeManager::shared().disableDebugMode();
    EXPECT_EQ(slotNames(), (QStringList{"Normal", "-", "-", "-", "-"}));
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_TRUE(manager.menuBarOnly());

    DebugModeManager::shared().enableDebugMode();
    EXPECT_EQ(slotNames(), (QStringList{"-", "-", "-", "Debug", "-"}));
}

TEST_F(BriskLaunchManagerTest, sharedInstanceStartsFreshForTests)
{
    BriskLaunchManager::resetForTesting();
    BriskLaunchManager& first = BriskLaunchManager::shared();
    EXPECT_EQ(&first, &BriskLaunchManager::shared());
    first.setIsEnabled(false);
    BriskLaunchManager::resetForTesting();
    // A new instance, started from what the first one stored.
    EXPECT_FALSE(BriskLaunchManager::shared().isEnabled());
    BriskLaunchManager::resetForTesting();
}

// ---- Applications ------------------------------------------------------------------------

TEST_F(BriskLaunchManagerTest, setAppTakesADesktopEntryOfTheApplicationFolders)
{
    BriskLaunchManager& manager = start();
    manager.setWebLink(2, QStringLiteral("Old"), QStringLiteral("https://old.example"), QByteArray("icon"),
                       QStringLiteral("O"), QStringLiteral("red"));
    EventLog log;
    test::LogCapture capture;
    manager.setApp(2, folders->entry("data/applications/marbletray-editor.desktop"));

    ASSERT_TRUE(manager.apps()[2]);
    const BriskLaunchApp& app = *manager.apps()[2];
    EXPECT_EQ(app.name, QStringLiteral("Marble Editor"));
    EXPECT_EQ(app.path, folders->path("data/applications/marbletray-editor.desktop"));
    EXPECT_EQ(app.bundleIdentifier, QStringLiteral("marbletray-editor.desktop"));
    // Whatever the slot held before is gone.
    EXPECT_FALSE(app.isWeb());
    EXPECT_FALSE(app.faviconData);
    EXPECT_FALSE(app.glyph);
    EXPECT_FALSE(app.bgColorKey);
    EXPECT_EQ(log.events, saved);
    EXPECT_EQ(capture.messages(category), QStringList{QStringLiteral("BriskLaunch slot 2 set to <private>")});
    const auto stored = storedSlots();
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[2]["bundleIdentifier"], "marbletray-editor.desktop");

    manager.setApp(4, folders->entry("data/applications/vendor/org.example.Tool.desktop"));
    ASSERT_TRUE(manager.apps()[4]);
    EXPECT_EQ(manager.apps()[4]->bundleIdentifier, QStringLiteral("vendor-org.example.Tool.desktop"));
    EXPECT_EQ(manager.apps()[4]->name, QStringLiteral("Vendor Tool"));
}

TEST_F(BriskLaunchManagerTest, setAppRefusesAnythingButAKnownEntry)
{
    BriskLaunchManager& manager = start();
    struct Case
    {
        const char* what;
        int index;
        QUrl url;
    };
    const std::vector<Case> cases = {
        {"index 5", 5, folders->entry("data/applications/marbletray-editor.desktop")},
        {"index -1", -1, folders->entry("data/applications/marbletray-editor.desktop")},
        {"capital extension", 0, folders->entry("data/applications/Capital.DESKTOP")},
        {"other extension", 0, folders->entry("files/icon.png")},
        {"outside the application folders", 0, folders->entry("files/outside.desktop")},
        {"no such entry", 0, folders->entry("data/applications/marbletray-nothing.desktop")},
        {"hidden entry", 0, folders->entry("data/applications/marbletray-hidden.desktop")},
        {"not a file address", 0, QUrl(QStringLiteral("https://example.org/marbletray-editor.desktop"))},
        {"empty", 0, QUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        manager.setApp(c.index, c.url);
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_TRUE(manager.configuredApps().empty());
    }
    EXPECT_FALSE(defaults().contains(QStringLiteral("BriskLaunchApps")));
}

TEST_F(BriskLaunchManagerTest, launchStartsAnApplicationByItsIdNeverItsFile)
{
    BriskLaunchManager& manager = start();
    manager.setApp(1, folders->entry("data/applications/marbletray-editor.desktop"));
    manager.launchApp(1);
    EXPECT_EQ(m_desktopApps.launched, QStringList{QStringLiteral("marbletray-editor.desktop")});
    EXPECT_TRUE(m_workspace.opened.empty());

    // A record from elsewhere without an id is not launched at all.
    BriskLaunchApp noId;
    noId.name = QStringLiteral("No id");
    noId.path = folders->path("files/outside.desktop");
    BriskLaunchManager::Slots slots = manager.apps();
    slots[0] = noId;
    manager.setApps(slots);
    test::LogCapture capture;
    manager.launchApp(0);
    EXPECT_EQ(m_desktopApps.launched.size(), 1);
    EXPECT_TRUE(m_workspace.opened.empty());
    EXPECT_EQ(capture.messages(category).size(), 1);

    // Empty slots and indices out of range do nothing.
    for (int index : {-1, 2, 5})
        manager.launchApp(index);
    EXPECT_EQ(m_desktopApps.launched.size(), 1);
    EXPECT_TRUE(m_workspace.opened.empty());
}

TEST_F(BriskLaunchManagerTest, launchRunsTheEntryThroughTheDesktop)
{
    const test::ArgsRecorder recorder;
    ASSERT_TRUE(recorder.isValid());

    BriskLaunchManager& manager = start();
    manager.setDesktopApps(nullptr); // the desktop's own
    manager.setApp(0, folders->entry("data/applications/marbletray-editor.desktop"));
    manager.launchApp(0);

    const bool started = QTest::qWaitFor([&] { return !recorder.invocations().isEmpty(); }, waitMs);
    ASSERT_TRUE(started);
    EXPECT_EQ(recorder.invocations(),
              QList<QStringList>{(QStringList{QStringLiteral("--new-window"), QStringLiteral("a b")})});
}

TEST_F(BriskLaunchManagerTest, appIconComesFromTheEntry)
{
    BriskLaunchManager& manager = start();
    manager.setApp(0, folders->entry("data/applications/marbletray-editor.desktop"));
    ASSERT_TRUE(manager.apps()[0]);
    const QIcon icon = manager.appIcon(*manager.apps()[0]);
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(16).toImage();
    EXPECT_EQ(QColor(image.pixel(8, 8)), QColor(Qt::blue));
}

// ---- Web links ---------------------------------------------------------------------------

TEST_F(BriskLaunchManagerTest, setWebLinkNormalisesTheAddressAndNamesTheSlot)
{
    struct Case
    {
        QString name;
        QString address;
        QString storedAddress;
        QString storedName;
        bool searches;
    };
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("example.org"), QStringLiteral("https://example.org"),
         QStringLiteral("example.org"), true},
        {QString(), QStringLiteral("  \n www.example.org/path?q=1 \t"),
         QStringLiteral("https://www.example.org/path?q=1"), QStringLiteral("www.example.org"), true},
        {QStringLiteral("  My Site  "), QStringLiteral("http://Example.ORG/A"),
         QStringLiteral("http://Example.ORG/A"), QStringLiteral("My Site"), true},
        // "://" after the start is not a scheme: the address gains the prefix and opens.
        {QString(), QStringLiteral("example.com/?u=https://x"),
         QStringLiteral("https://example.com/?u=https://x"), QStringLiteral("example.com"), true},
        {QString(), QStringLiteral("example.org/go://x"), QStringLiteral("https://example.org/go://x"),
         QStringLiteral("example.org"), true},
        // A scheme starts with a letter.
        {QString(), QStringLiteral("1abc://x.example"), QStringLiteral("https://1abc://x.example"),
         QStringLiteral("1abc"), true},
        {QString(), QStringLiteral("svn+ssh.v-2://host.example/repo"),
         QStringLiteral("svn+ssh.v-2://host.example/repo"), QStringLiteral("host.example"), false},
        {QStringLiteral(" "), QStringLiteral("ftp://files.example.org"),
         QStringLiteral("ftp://files.example.org"), QStringLiteral("files.example.org"), false},
        {QString(), QStringLiteral("file:///etc/passwd"), QStringLiteral("file:///etc/passwd"),
         QStringLiteral("file:///etc/passwd"), false},
        // Only "://" counts: a scheme without it gains the prefix and reads as user and password.
        {QString(), QStringLiteral("mailto:someone@example.org"),
         QStringLiteral("https://mailto:someone@example.org"), QStringLiteral("example.org"), true},
        {QString(), QStringLiteral("localhost:8080"), QStringLiteral("https://localhost:8080"),
         QStringLiteral("localhost"), true},
    };
    BriskLaunchManager& manager = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const size_t searchesBefore = m_search.calls.size();
        EventLog log;
        manager.setWebLink(1, c.name, c.address);
        ASSERT_TRUE(manager.apps()[1]);
        const BriskLaunchApp& app = *manager.apps()[1];
        EXPECT_EQ(app.urlString, c.storedAddress);
        EXPECT_EQ(app.name, c.storedName);
        EXPECT_EQ(app.path, QString());
        EXPECT_FALSE(app.bundleIdentifier);
        EXPECT_EQ(m_search.calls.size() - searchesBefore, c.searches ? 1u : 0u);
        EXPECT_EQ(log.events, saved);
        // Finish the search so the next case finds a free place.
        if (c.searches)
            m_search.calls.back().done(std::nullopt);
        deliverPosted();
    }
}

TEST_F(BriskLaunchManagerTest, setWebLinkIgnoresEmptyAddressesAndIndicesOutOfRange)
{
    BriskLaunchManager& manager = start();
    test::LogCapture capture;
    EventLog log;
    manager.setWebLink(0, QStringLiteral("Blank"), QStringLiteral(" \n\t "));
    manager.setWebLink(0, QStringLiteral("Empty"), QString());
    manager.setWebLink(5, QStringLiteral("Five"), QStringLiteral("https://five.example"));
    manager.setWebLink(-1, QStringLiteral("Minus"), QStringLiteral("https://minus.example"));
    EXPECT_TRUE(manager.configuredApps().empty());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(capture.messages(category).isEmpty());
    EXPECT_TRUE(m_search.calls.empty());
    EXPECT_FALSE(defaults().contains(QStringLiteral("BriskLaunchApps")));
}

TEST_F(BriskLaunchManagerTest, setWebLinkFieldsAndFaviconSearch)
{
    BriskLaunchManager& manager = start();
    test::LogCapture capture;

    manager.setWebLink(0, QStringLiteral("Bypass"), QStringLiteral("https://a.example"), QByteArray("bytes"),
                       QStringLiteral("   "), QStringLiteral("green"), true);
    ASSERT_TRUE(manager.apps()[0]);
    EXPECT_FALSE(manager.apps()[0]->faviconData);
    EXPECT_EQ(manager.apps()[0]->bypassFavicon, true);
    EXPECT_FALSE(manager.apps()[0]->glyph);
    EXPECT_EQ(manager.apps()[0]->bgColorKey, QStringLiteral("green"));
    EXPECT_TRUE(m_search.calls.empty());

    manager.setWebLink(1, QStringLiteral("Given"), QStringLiteral("https://b.example"), QByteArray("bytes"),
                       QStringLiteral(" abc "), QStringLiteral("not-a-colour"));
    ASSERT_TRUE(manager.apps()[1]);
    EXPECT_EQ(manager.apps()[1]->faviconData, QByteArray("bytes"));
    EXPECT_FALSE(manager.apps()[1]->bypassFavicon);
    EXPECT_EQ(manager.apps()[1]->glyph, QStringLiteral("abc"));
    EXPECT_EQ(manager.apps()[1]->bgColorKey, QStringLiteral("not-a-colour"));
    EXPECT_TRUE(m_search.calls.empty());

    manager.setWebLink(2, QStringLiteral("Search"), QStringLiteral("https://c.example/page"));
    ASSERT_EQ(m_search.calls.size(), 1u);
    EXPECT_EQ(m_search.calls[0].url, QUrl(QStringLiteral("https://c.example/page")));
    EXPECT_EQ(m_search.calls[0].host, QStringLiteral("c.example"));

    // Editing a web link makes a new record.
    const QUuid before = manager.apps()[2]->id;
    manager.setWebLink(2, QStringLiteral("Search"), QStringLiteral("https://c.example/page"),
                       QByteArray("i"));
    EXPECT_NE(manager.apps()[2]->id, before);

    EXPECT_EQ(capture.messages(category),
              (QStringList{QStringLiteral("BriskLaunch slot 0 set to web link <private>"),
                           QStringLiteral("BriskLaunch slot 1 set to web link <private>"),
                           QStringLiteral("BriskLaunch slot 2 set to web link <private>"),
                           QStringLiteral("BriskLaunch slot 2 set to web link <private>")}));
}

TEST_F(BriskLaunchManagerTest, webSlotsOpenHttpAndHttpsOnly)
{
    struct Case
    {
        QString address;
        bool opened;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("https://example.org/a?b=c"), true},
        {QStringLiteral("http://example.org"), true},
        {QStringLiteral("HTTPS://EXAMPLE.ORG"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("ftp://files.example.org/x"), false},
        {QStringLiteral("smb://server/share"), false},
        {QStringLiteral("data:text/html,<b>x</b>"), false},
        {QStringLiteral("x-marbletray-test://host"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QString(), false},
    };
    BriskLaunchManager& manager = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // As an import could bring it: the record as stored, not through setWebLink.
        BriskLaunchApp app = webApp(QStringLiteral("w"), c.address);
        app.path = folders->path("data/applications/marbletray-editor.desktop");
        app.bundleIdentifier = QStringLiteral("marbletray-editor.desktop");
        manager.setApps({app});
        m_workspace.opened.clear();
        manager.launchApp(0);
        ASSERT_EQ(m_workspace.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(m_workspace.opened[0], QUrl(c.address));
        }
        // A web slot never starts an application, whatever else it holds.
        EXPECT_TRUE(m_desktopApps.launched.isEmpty());
    }
}

// ---- Emptying and moving -------------------------------------------------------------------

TEST_F(BriskLaunchManagerTest, removeAppEmptiesTheSlotAndAlwaysSaves)
{
    BriskLaunchManager& manager = start();
    manager.setWebLink(1, QStringLiteral("One"), QStringLiteral("https://one.example"), QByteArray("i"));
    EventLog log;
    manager.removeApp(1);
    EXPECT_FALSE(manager.apps()[1]);
    EXPECT_EQ(log.events, saved);
    manager.removeApp(1); // already empty: saved, but no change to sync
    const QStringList unchanged = saved + QStringList{QStringLiteral("briskLaunchChanged")};
    EXPECT_EQ(log.events, unchanged);
    manager.removeApp(5);
    manager.removeApp(-1);
    EXPECT_EQ(log.events, unchanged);
    EXPECT_EQ(*storedSlots(), nlohmann::ordered_json::parse("[null,null,null,null,null]"));
}

TEST_F(BriskLaunchManagerTest, moveAppSwapsTwoSlots)
{
    BriskLaunchManager& manager = start();
    manager.setWebLink(1, QStringLiteral("One"), QStringLiteral("https://one.example"), QByteArray("i"));
    manager.setWebLink(4, QStringLiteral("Four"), QStringLiteral("https://four.example"), QByteArray("i"));

    EventLog log;
    manager.moveApp(1, 3);
    EXPECT_EQ(slotNames(), (QStringList{"-", "-", "-", "One", "Four"}));
    EXPECT_EQ(log.events, saved);
    manager.moveApp(4, 3);
    EXPECT_EQ(slotNames(), (QStringList{"-", "-", "-", "Four", "One"}));
    EXPECT_EQ(log.events, saved + saved);
    EXPECT_EQ((*storedSlots())[3]["name"], "Four");

    for (auto [from, to] : {std::pair{2, 2}, std::pair{-1, 3}, std::pair{3, 5}, std::pair{5, 5}})
        manager.moveApp(from, to);
    EXPECT_EQ(slotNames(), (QStringList{"-", "-", "-", "Four", "One"}));
    EXPECT_EQ(log.events, saved + saved);

    const std::vector<BriskLaunchApp> configured = manager.configuredApps();
    ASSERT_EQ(configured.size(), 2u);
    EXPECT_EQ(configured[0].name, QStringLiteral("Four"));
    EXPECT_EQ(configured[1].name, QStringLiteral("One"));
}

// ---- Favicons ------------------------------------------------------------------------------

TEST_F(BriskLaunchManagerTest, faviconGoesToTheRecordThatAskedWhereverItIs)
{
    BriskLaunchManager& manager = start();
    manager.setWebLink(0, QStringLiteral("Zero"), QStringLiteral("https://zero.example"));
    ASSERT_EQ(m_search.calls.size(), 1u);
    manager.moveApp(0, 2);

    EventLog log;
    m_search.calls[0].done(QByteArray("icon"));
    deliverPosted();
    ASSERT_TRUE(manager.apps()[2]);
    EXPECT_EQ(manager.apps()[2]->faviconData, QByteArray("icon"));
    EXPECT_EQ(log.events, saved);
    EXPECT_EQ((*storedSlots())[2]["faviconData"], "aWNvbg==");
}

TEST_F(BriskLaunchManagerTest, lateFaviconOfAReplacedRecordIsDropped)
{
    BriskLaunchManager& manager = start();
    manager.setWebLink(0, QStringLiteral("Old"), QStringLiteral("https://old.example"));
    manager.setWebLink(1, QStringLiteral("Gone"), QStringLiteral("https://gone.example"));
    ASSERT_EQ(m_search.calls.size(), 2u);
    // The first is edited, the second removed, before their results come.
    manager.setWebLink(0, QStringLiteral("New"), QStringLiteral("https://new.example"));
    manager.removeApp(1);

    EventLog log;
    m_search.calls[0].done(QByteArray("old icon"));
    m_search.calls[1].done(QByteArray("gone icon"));
    deliverPosted();
    EXPECT_FALSE(manager.apps()[0]->faviconData);
    EXPECT_FALSE(manager.apps()[1]);
    EXPECT_TRUE(log.events.isEmpty());

    // The new record's own search was waiting for a free place and applies its own result.
    ASSERT_EQ(m_search.calls.size(), 3u);
    EXPECT_EQ(m_search.calls[2].host, QStringLiteral("new.example"));
    m_search.calls[2].done(QByteArray("new icon"));
    deliverPosted();
    EXPECT_EQ(manager.apps()[0]->faviconData, QByteArray("new icon"));
    EXPECT_EQ(log.events, saved);
}

TEST_F(BriskLaunchManagerTest, atMostTwoSlotSearchesRunAtOnce)
{
    BriskLaunchManager& manager = start();
    manager.setWebLink(0, QString(), QStringLiteral("a.example"));
    manager.setWebLink(1, QString(), QStringLiteral("b.example"));
    manager.setWebLink(2, QString(), QStringLiteral("c.example"));
    manager.setWebLink(3, QString(), QStringLiteral("d.example"));
    ASSERT_EQ(m_search.calls.size(), 2u);

    // A search that finds nothing frees its place too, and changes nothing.
    EventLog log;
    m_search.calls[1].done(std::nullopt);
    deliverPosted();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(manager.apps()[1]->faviconData);
    ASSERT_EQ(m_search.calls.size(), 3u);
    EXPECT_EQ(m_search.calls[2].host, QStringLiteral("c.example"));

    m_search.calls[0].done(QByteArray("a"));
    deliverPosted();
    ASSERT_EQ(m_search.calls.size(), 4u);
    EXPECT_EQ(m_search.calls[3].host, QStringLiteral("d.example"));
    EXPECT_EQ(manager.apps()[0]->faviconData, QByteArray("a"));
}

TEST_F(BriskLaunchManagerTest, fetchFaviconChecksTheSlotFirst)
{
    BriskLaunchManager& manager = start();
    manager.setApp(0, folders->entry("data/applications/marbletray-editor.desktop"));
    BriskLaunchManager::Slots slots = manager.apps();
    slots[1] = webApp(QStringLiteral("no host"), QStringLiteral("example.org/?u=http://x"));
    slots[2] = webApp(QStringLiteral("share"), QStringLiteral("smb://server/share"));
    slots[3] = webApp(QStringLiteral("empty"), QString());
    slots[4] = webApp(QStringLiteral("ok"), QStringLiteral("https://ok.example/x"));
    manager.setApps(slots);
    for (int index : {-1, 0, 1, 2, 3, 5})
        manager.fetchFavicon(index);
    EXPECT_TRUE(m_search.calls.empty());
    // A bypassed favicon is still fetched when asked for explicitly: the address decides.
    manager.fetchFavicon(4);
    ASSERT_EQ(m_search.calls.size(), 1u);
    EXPECT_EQ(m_search.calls[0].url, QUrl(QStringLiteral("https://ok.example/x")));
}

TEST_F(BriskLaunchManagerTest, aResultAfterTheManagerIsGoneIsDropped)
{
    start().setWebLink(0, QString(), QStringLiteral("a.example"));
    ASSERT_EQ(m_search.calls.size(), 1u);
    m_manager.reset();
    m_search.calls[0].done(QByteArray("late"));
    deliverPosted();
    // Nothing was applied or stored on its behalf.
    EXPECT_FALSE((*storedSlots())[0].contains("faviconData"));
    start();
    ASSERT_TRUE(m_manager->apps()[0]);
    EXPECT_FALSE(m_manager->apps()[0]->faviconData);
}

TEST_F(BriskLaunchManagerTest, faviconFromALocalSiteLandsInTheSlot)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray icon = pngBytes(Qt::green);
    server.route(QStringLiteral("/site/page.html"),
                 test::HttpRoute::ok("<html><head><link rel=\"icon\" href=\"/img/site.png\"></head></html>",
                                     "text/html"));
    server.route(QStringLiteral("/img/site.png"), test::HttpRoute::ok(icon, "image/png"));

    BriskLaunchManager& manager = start();
    manager.setFaviconSearch(&LinkStore::fetchBestIcon);
    manager.setWebLink(0, QString(), server.url(QStringLiteral("/site/page.html")).toString());
    ASSERT_TRUE(manager.apps()[0]);
    EXPECT_EQ(manager.apps()[0]->name, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.apps()[0] && manager.apps()[0]->faviconData; }, waitMs));
    EXPECT_EQ(*manager.apps()[0]->faviconData, icon);
    EXPECT_EQ((*storedSlots())[0]["faviconData"], icon.toBase64().toStdString());
}

} // namespace
