#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "platform/system/HostName.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "sync/ExportCoding.h"
#include "widgets/CalendarManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace marbletray {
namespace {

using test::FakeClock;

class LinkStoreExportTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override
    {
        DebugModeManager::shared().disableDebugMode();
        HostName::setForTesting(std::nullopt);
    }

    test::TempEnvironment env;
    FakeClock::Guard clock = FakeClock::install();
    Defaults& defaults = Defaults::instance();
};

TEST_F(LinkStoreExportTest, ContentHashFollowsContentNotDescription)
{
    LinkStore store(defaults);
    store.addLink(test::webLink(QStringLiteral("A")));
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool changesHash;
    };
    const Case cases[] = {
        {"a minute later", [this] { clock->advanceMs(60000); }, false},
        {"another host name", [] { HostName::setForTesting(QStringLiteral("Other machine")); }, false},
        {"calendar maxEvents", [] { CalendarManager::shared().setMaxEvents(2); }, true},
        {"a tombstone", [&store] { store.removeLink(store.links().front()); }, true},
        {"a slot",
         [] {
             BriskLaunchManager::shared().setWebLink(1, QStringLiteral("W"), QStringLiteral("https://w.org"),
                                                     QByteArray("png"), std::nullopt, std::nullopt, true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkStore::ExportResult before = store.exportJSON();
        c.change();
        const LinkStore::ExportResult after = store.exportJSON();
        EXPECT_EQ(before.contentHash != after.contentHash, c.changesHash);
        EXPECT_EQ(after.contentHash.size(), 64);
    }
}

TEST_F(LinkStoreExportTest, OurFileDecodedHashesToTheExportsHash)
{
    LinkStore store(defaults);
    LinkItem note = LinkItem::makeNote(QStringLiteral("N/ote"));
    note.noteContent = QStringLiteral("texte «é»");
    store.addLink(test::group(QStringLiteral("G"), {note, test::webLink(QStringLiteral("W"))}));
    clock->advanceMs(1234);
    CalendarManager::shared().setIconColor(QStringLiteral("blue"));
    store.removeLink(store.links().front().children->back());

    const LinkStore::ExportResult result = store.exportJSON();
    QString error;
    const std::optional<ExportData> decoded = ExportCoding::decode(result.data, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(LinkStore::contentHash(*decoded), result.contentHash);
    EXPECT_EQ(decoded->checksum,
              LinkStore::sha256Hex(LinkCoding::encodeLinks(decoded->links, LinkCoding::checksumEncoder())));
    EXPECT_EQ(decoded->version, 6);
    EXPECT_EQ(decoded->lastModifiedByMachineId, store.machineId());
    EXPECT_TRUE(decoded->settingsModifiedAt);
    ASSERT_TRUE(decoded->briskLaunchApps);
    EXPECT_EQ(decoded->briskLaunchApps->size(), 5u);
}

TEST_F(LinkStoreExportTest, OldTombstonesAndAMissingSettingsDate)
{
    LinkStore store(defaults);
    store.addLink(test::webLink(QStringLiteral("old")));
    const LinkItem old = store.links().front();
    store.removeLink(old);
    clock->advanceMs(181LL * 86400 * 1000);
    store.setLocalSettingsModifiedAt(std::nullopt);

    const ExportData d = store.currentExportData();
    EXPECT_TRUE(d.deletedTombstones->empty());
    EXPECT_FALSE(d.settingsModifiedAt);
    EXPECT_FALSE(store.exportJSON().data.contains("settingsModifiedAt"));
    // The hash's settings-date part is "null" and its tombstone part an empty object.
    const QByteArray links = LinkCoding::encodeLinks(d.links, LinkCoding::checksumEncoder());
    EXPECT_EQ(LinkStore::contentHash(d),
              LinkStore::sha256Hex(links + ExportCoding::settingsEncoding(d) + "null{}"));
    EXPECT_EQ(d.checksum, LinkStore::sha256Hex("[]"));
}

TEST_F(LinkStoreExportTest, TheContentHashLeavesOutTheGlobalShortcut)
{
    // Machines keep their own shortcut: were it hashed, two machines with different ones
    // would never find the file equal to their own content and would rewrite it in turn.
    LinkStore store(defaults);
    const ExportData base = store.currentExportData();
    ASSERT_TRUE(base.generalSettings);
    struct Case
    {
        const char* what;
        std::function<void(ExportGeneralSettings&)> change;
        bool sameHash;
    };
    const Case cases[] = {
        {"shortcut switched off", [](ExportGeneralSettings& g) { g.globalShortcutEnabled = false; }, true},
        {"other key", [](ExportGeneralSettings& g) { g.globalShortcutKeyCode = 0x41; }, true},
        {"other modifiers", [](ExportGeneralSettings& g) { g.globalShortcutModifiers = 0x4000000; }, true},
        {"other tray icon", [](ExportGeneralSettings& g) { g.menuletIcon = QStringLiteral("star"); }, false},
        {"quit confirmation",
         [](ExportGeneralSettings& g) { g.confirmBeforeQuit = !g.confirmBeforeQuit.value_or(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportData changed = base;
        c.change(*changed.generalSettings);
        EXPECT_EQ(LinkStore::contentHash(changed) == LinkStore::contentHash(base), c.sameHash);
    }
}

TEST_F(LinkStoreExportTest, DebugModeKeepsGeneralSettingsAndMachineIdPlain)
{
    defaults.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("star"));
    LinkStore store(defaults);
    DebugModeManager::shared().enableDebugMode();
    store.addLink(test::webLink(QStringLiteral("debug only")));
    const ExportData d = store.currentExportData();
    EXPECT_EQ(d.generalSettings->menuletIcon, QStringLiteral("star"));
    EXPECT_EQ(d.lastModifiedByMachineId, store.machineId());
    EXPECT_EQ(test::names(d.links), QStringList{QStringLiteral("debug only")});
}

} // namespace
} // namespace marbletray
