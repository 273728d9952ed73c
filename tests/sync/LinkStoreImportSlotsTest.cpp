/*
 * Imports export documents that carry launch entries and checks which of the five slots change. A
 * process-wide environment first gives GLib a single desktop entry to find, so whether an
 * application id is known does not depend on the machine running the test. Each case then fills
 * the slots with old0 to old4, imports its own entries in its own mode, and compares the count,
 * the slot names and the stored setting. The slots belong to a shared manager, so this refill is
 * what keeps one case from affecting the next.
 */
#include "launch/BriskLaunchManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "sync/ExportCoding.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

/// The application folders of the whole process, fixed before GLib first reads them: one
/// launchable entry, "org.example.Editor.desktop".
class ApplicationFolders final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("data/applications"));
        QDir(m_dir.path()).mkpath(QStringLiteral("sysdata"));
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        // Set to an empty folder, because GLib falls back to the system's usual data folders when
        // this variable is unset, and an application installed there could then be found.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("sysdata")).toUtf8());
        QFile entry(m_dir.filePath(QStringLiteral("data/applications/org.example.Editor.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\n");
        entry.close();
        // Fails here, before any test runs, if the folders were already read with the old
        // environment.
        ASSERT_EQ(GioDesktopApps::applicationFolders().value(0),
                  m_dir.filePath(QStringLiteral("data/applications")));
    }

private:
    // GoogleTest owns the environment and deletes it after the last test, so the folder outlasts
    // every lookup.
    QTemporaryDir m_dir;
};

::testing::Environment* const folders = ::testing::AddGlobalTestEnvironment(new ApplicationFolders);

// The id and the path are set independently, so a case can pair an unknown or absent id with a
// path that exists.
BriskLaunchApp application(const QString& name, const std::optional<QString>& id, const QString& path)
{
    BriskLaunchApp app;
    app.name = name;
    app.path = path;
    app.bundleIdentifier = id;
    return app;
}

BriskLaunchApp web(const QString& name)
{
    BriskLaunchApp app;
    app.name = name;
    app.urlString = QStringLiteral("https://") + name + QStringLiteral(".org");
    return app;
}

TEST(LinkStoreImportSlotsTest, SlotsByModeAndByWhatThisMachineHas)
{
    using Mode = LinkStore::ImportMode;
    const QString existingFile = QStringLiteral("/bin/sh");
    struct Case
    {
        const char* what;
        Mode mode;
        // Matched to slots by position. With {w0, null}, a replace fills slot 0 and empties slot
        // 1, while slots 2 to 4, past the end of the list, keep their old entries.
        std::vector<std::optional<BriskLaunchApp>> entries;
        QStringList expected; // names of slots 0 to 4 after the import ("" for empty)
        // Counts entries placed, not slots changed: emptying slot 1 in the first case adds
        // nothing, so it expects 1.
        qint64 counted;
    };
    const std::vector<std::optional<BriskLaunchApp>> seven{web("a"), web("b"), web("c"), web("d"),
                                                           web("e"), web("f"), web("g")};
    const Case cases[] = {
        {"two entries change two slots",
         Mode::Replace,
         {web("w0"), std::nullopt},
         {"w0", "", "old2", "old3", "old4"},
         1},
        {"a null keeps its slot when merging",
         Mode::Merge,
         {std::nullopt, web("w1")},
         {"old0", "w1", "old2", "old3", "old4"},
         1},
        {"seven entries: five read", Mode::Replace, seven, {"a", "b", "c", "d", "e"}, 5},
        {"an application known by its id",
         Mode::Merge,
         {application("Editor", QStringLiteral("org.example.Editor.desktop"), QStringLiteral("/elsewhere"))},
         {"Editor", "old1", "old2", "old3", "old4"},
         1},
        // A path that exists is not an application of this machine.
        {"an unknown id with an existing path",
         Mode::Replace,
         {application("Shell", QStringLiteral("org.example.Missing.desktop"), existingFile)},
         {"old0", "old1", "old2", "old3", "old4"},
         0},
        {"no id at all",
         Mode::Replace,
         {application("Bare", std::nullopt, existingFile)},
         {"old0", "old1", "old2", "old3", "old4"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempEnvironment env;
        DebugModeManager::shared().disableDebugMode();
        LinkStore store(Defaults::instance());
        BriskLaunchManager& brisk = BriskLaunchManager::shared();
        BriskLaunchManager::Slots old;
        for (int i = 0; i < 5; ++i) {
            old.push_back(web(QStringLiteral("old%1").arg(i)));
            old.back()->name = QStringLiteral("old%1").arg(i);
        }
        brisk.setApps(old);
        // Gives the final comparison a stored value to read even when the import places nothing.
        brisk.save();

        ExportData d;
        d.appVersion = d.appBuild = QStringLiteral("1");
        d.exportDate = QDateTime::currentDateTimeUtc();
        d.briskLaunchApps = c.entries;
        // A merge takes only settings changed later than this machine's.
        d.settingsModifiedAt = d.exportDate.addSecs(60);
        const auto result = store.importJSON(ExportCoding::encode(d, LinkCoding::exportEncoder()), c.mode);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->briskLaunchImported, c.counted);
        QStringList slots;
        for (const auto& slot : brisk.apps()) {
            // An empty slot adds a null string, which Qt compares as equal to the "" in the
            // expected list.
            slots << (slot ? slot->name : QString());
        }
        EXPECT_EQ(slots, c.expected);
        // What was imported is stored.
        EXPECT_EQ(BriskLaunchManager::decodeSlots(
                      *Defaults::instance().dataValue(QStringLiteral("BriskLaunchApps"))),
                  brisk.apps());
    }
}

} // namespace
} // namespace marbletray
