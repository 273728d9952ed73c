/*
 * Checks what constructing a LinkStore does with a sync file that an older setting still points to
 * through a bookmark. Each parameterized case prepares the old file, the chosen folder, the
 * destination and the legacy key in Defaults, then constructs a store and looks at the key, the
 * log and the files. A second store on the same Defaults shows whether the work is repeated. A
 * separate test follows a bookmark whose file was renamed after the bookmark was made. Everything
 * must be in Defaults before the store exists, because the results are checked right after its
 * constructor returns.
 */
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/files/Bookmarks.h"
#include "platform/settings/Defaults.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace marbletray {
namespace {

const QString legacyKey = QStringLiteral("marbleTray_iCloudSyncBookmark");
const QString copiedLine = QStringLiteral("Migration: fichier de synchro copié vers le dossier de synchro");
const QString removedLine = QStringLiteral("Migration: ancien bookmark supprimé");
const QString alreadyLine =
    QStringLiteral("Migration: ancien bookmark supprimé (fichier déjà dans le dossier de synchro)");

// One starting state and the outcome expected from it.
struct MigrationCase
{
    // Becomes the suffix of the test's name, so it may hold only letters and digits and must be
    // unique.
    const char* name;
    bool chooseFolder;
    bool destinationExists;
    /// Makes the legacy key's value from the old file's path.
    std::function<QByteArray(const QString& oldFile)> bookmark;
    // Also false when the key was never set, as in NoKey.
    bool keyKept;
    bool copied;
    // Compared whole and in order with the LinkStore messages containing "Migration"; an empty
    // list means that none may be logged.
    QStringList lines;
};

class LinkStoreMigrationTest : public ::testing::TestWithParam<MigrationCase>
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    test::LogCapture logs;
};

TEST_P(LinkStoreMigrationTest, MovesTheLegacyFileOnce)
{
    const MigrationCase& c = GetParam();
    Defaults& defaults = Defaults::instance();
    // The bytes after the JSON make the comparison prove a byte-for-byte copy, which parsing and
    // writing the document again would not give.
    const QByteArray oldBytes = "{\"links\":[],\"exportDate\":\"2020-01-01T00:00:00Z\"}\n\x01binary";
    const QString oldFile = env.writeFile(QStringLiteral("old/marbletray-sync.mtexport"), oldBytes);
    const QString folder = env.filesDir() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString destination = folder + QStringLiteral("/marbletray-sync.mtexport");
    if (c.destinationExists) {
        env.writeFile(QStringLiteral("share/marbletray-sync.mtexport"), "peer's file");
    }
    if (c.chooseFolder) {
        defaults.setValue(QString::fromLatin1(SyncFolder::pathKey), folder);
    }
    // An empty function, from nullptr in the table, leaves the legacy key unset.
    if (c.bookmark) {
        defaults.setValue(legacyKey, c.bookmark(oldFile));
    }

    {
        // The inner scope destroys this store before the second one is constructed on the same
        // Defaults.
        LinkStore store(defaults);
        EXPECT_EQ(defaults.contains(legacyKey), c.keyKept);
        EXPECT_EQ(logs.messages(QStringLiteral("LinkStore")).filter(QStringLiteral("Migration")), c.lines);
    }
    if (c.copied) {
        QFile copy(destination);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), oldBytes);
    } else if (c.destinationExists) {
        QFile kept(destination);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("peer's file"));
    } else {
        // A failed or skipped migration must not leave a partial file under the destination's
        // name.
        EXPECT_FALSE(QFileInfo::exists(destination));
    }
    // Holds for every case, "Copied" included: the migration copies the user's old file and never
    // moves it.
    EXPECT_TRUE(QFileInfo::exists(oldFile));

    // A second start does nothing more, unless the key was kept to try again.
    logs.clear();
    LinkStore again(defaults);
    if (!c.keyKept) {
        EXPECT_TRUE(logs.messages(QStringLiteral("LinkStore")).filter(QStringLiteral("Migration")).isEmpty());
    }
}

QByteArray bookmarkOf(const QString& path)
{
    return Bookmarks::create(path).data;
}

// With a folder chosen, the key goes even if nothing was copied: "DestinationExists" keeps the
// peer's file and logs one line, "Unresolvable" logs none.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreMigrationTest,
    ::testing::Values(
        MigrationCase{"NoKey", true, false, nullptr, false, false, {}},
        MigrationCase{"NoFolderKeepsTheKey", false, false, bookmarkOf, true, false, {}},
        MigrationCase{"DestinationExists", true, true, bookmarkOf, false, false, {alreadyLine}},
        MigrationCase{"Unresolvable",
                      true,
                      false,
                      [](const QString&) { return QByteArray("not a bookmark"); },
                      false,
                      false,
                      {}},
        MigrationCase{"Copied", true, false, bookmarkOf, false, true, {copiedLine, removedLine}},
        // A folder cannot be read as a file: the copy fails and the key stays for a later try.
        MigrationCase{
            "UnreadableKeepsTheKey",
            true,
            false,
            [](const QString& oldFile) { return bookmarkOf(QFileInfo(oldFile).absolutePath()); },
            true,
            false,
            {QStringLiteral("Migration: lecture de l'ancien fichier de synchro impossible: <private>")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkStoreMigrationStaleTest, StaleButResolvableBookmarkIsFollowed)
{
    DebugModeManager::shared().disableDebugMode();
    test::TempEnvironment env;
    Defaults& defaults = Defaults::instance();
    const QString oldFile = env.writeFile(QStringLiteral("old/sync.mtexport"), "renamed contents");
    // Has to be made before the rename, so that it records the old name.
    const QByteArray bookmark = Bookmarks::create(oldFile).data;
    const QString renamed = env.filesDir() + QStringLiteral("/old/renamed.mtexport");
    ASSERT_TRUE(QFile::rename(oldFile, renamed));
    ASSERT_TRUE(QDir().mkpath(env.filesDir() + QStringLiteral("/share")));
    defaults.setValue(QString::fromLatin1(SyncFolder::pathKey), env.filesDir() + QStringLiteral("/share"));
    defaults.setValue(legacyKey, bookmark);
    LinkStore store(defaults);
    // The copy takes the fixed sync name, not the source's "renamed.mtexport".
    QFile copy(env.filesDir() + QStringLiteral("/share/marbletray-sync.mtexport"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("renamed contents"));
    EXPECT_FALSE(defaults.contains(legacyKey));
}

} // namespace
} // namespace marbletray
