/*
 * Checks how LinkStore keeps file bookmarks usable: the background refresh, the repair that asks
 * the user for a root folder, and the list of root bookmarks restored when a store opens. Each
 * test puts links to real temporary files into the store, disturbs the files or the bookmarks,
 * runs one of these paths and then reads the result from the store's tree or from Defaults. The
 * refresh answers through a completion, so tests must run the event loop until it arrives. The
 * stored upgraded flag decides which refresh runs: without it reachable bookmarks are all
 * re-created, with it just the stale ones.
 */
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/desktop/FileChooser.h"
#include "platform/files/Bookmarks.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using test::byName;
using test::group;
using test::webLink;

const QString upgradedKey = QString::fromLatin1(LinkStore::bookmarksUpgradedKey);
const QString rootsKey = QString::fromLatin1(LinkStore::baseRootBookmarksKey);

// Takes the place of the folder dialog: it returns a prepared answer at once and records the
// folder the dialog would have opened in.
class RootChooser final : public FileChooser
{
public:
    // No value means the user cancelled.
    std::optional<QString> answer;
    QString startFolder;
    int asked = 0;

    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseRootFolder(const QString& start, const QString&, const QString&) override
    {
        ++asked;
        startFolder = start;
        return answer;
    }
};

class LinkStoreBookmarksTest : public ::testing::Test
{
protected:
    // The debug manager is shared by the whole process and the store chooses its data set by it,
    // so it is reset before the store is built. The store gets a plain pointer to the chooser,
    // which is declared before it and so outlives it.
    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        store = std::make_unique<LinkStore>(Defaults::instance());
        store->setFileChooser(&chooser);
    }

    // Runs a refresh to its end; the completion's answer.
    bool refresh()
    {
        std::optional<bool> answer;
        store->refreshStaleBookmarks([&](bool unreachable) { answer = unreachable; });
        // Waiting runs the event loop, which lets the completion be delivered. On a timeout the
        // expectation fails, but the helper still returns, with false.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        return answer.value_or(false);
    }

    // The file is written before make runs, so the link starts with a valid bookmark. Its name is
    // the last path part: "one/report.txt" gives "report.txt".
    LinkItem fileLink(const QString& relativePath) const
    {
        return LinkItem::make(QFileInfo(relativePath).fileName(), env.writeFile(relativePath, "data"),
                              LinkType::File);
    }

    test::TempEnvironment env;
    RootChooser chooser;
    std::unique_ptr<LinkStore> store;
};

TEST_F(LinkStoreBookmarksTest, FirstRefreshRecreatesReachableBookmarksAndSetsTheFlag)
{
    LinkItem reachable = fileLink(QStringLiteral("a.txt"));
    LinkItem missing =
        LinkItem::make(QStringLiteral("gone"), env.filesDir() + QStringLiteral("/gone"), LinkType::File);
    store->setLinks({reachable, missing, webLink(QStringLiteral("w"))});
    // With sync available and enabled, an ordinary edit would arm a sync; only then does the check
    // for no pending sync further down mean anything.
    store->setCloudSyncAvailableForTesting(true);
    store->setAutoSyncEnabled(true);

    // Attached after the setup, so it counts just the signal from the refresh: one for the whole
    // tree, not one per link.
    QSignalSpy changed(store.get(), &LinkStore::linksChanged);
    EXPECT_FALSE(refresh()); // a missing file is no matter of access
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Defaults::instance().boolValue(upgradedKey), true);
    EXPECT_TRUE(test::storedTree(Defaults::instance(), *store));
    EXPECT_FALSE(store->isAutoSyncPending()); // saved without a sync

    // Later refreshes only touch stale bookmarks.
    store->setLinks({reachable, webLink(QStringLiteral("w"))});
    // Drops what setLinks signalled, so that the zero below is about the second refresh alone.
    changed.clear();
    EXPECT_FALSE(refresh());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(LinkStoreBookmarksTest, OnlyItemsThatAreThereButUnreadableAnswerTrue)
{
    // Marks the first-time pass as done, so the cases go through the ordinary refresh.
    Defaults::instance().setValue(upgradedKey, true);
    // A symbolic link to itself is there, and nobody (root included) can read through it.
    const auto makeLoop = [&](const QString& name) {
        // The link's target is its own path, so following it fails with a loop error while the
        // directory entry itself exists. That gives an unreadable item without relying on
        // permissions.
        const QString path = env.filesDir() + u'/' + name;
        EXPECT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    };
    struct Case
    {
        const char* what;
        // A function rather than a ready link, so that each case creates, deletes or replaces its
        // files just before its own refresh.
        std::function<LinkItem()> link;
        bool unreachable;
    };
    std::vector<Case> cases = {
        {"readable file without a bookmark",
         [&] {
             LinkItem link = fileLink(QStringLiteral("b.txt"));
             link.bookmarkData.reset();
             return link;
         },
         false},
        {"missing file without a bookmark",
         [&] {
             return LinkItem::make(QStringLiteral("gone"), env.filesDir() + QStringLiteral("/gone"),
                                   LinkType::File);
         },
         false},
        {"deleted file with a bookmark",
         [&] {
             LinkItem link = fileLink(QStringLiteral("deleted.txt"));
             // Deleted after the bookmark was made; since nothing is left at the path, this counts
             // as missing and not as a matter of access.
             EXPECT_TRUE(QFile::remove(link.path));
             return link;
         },
         false},
        {"readable file with a bookmark that is no bookmark",
         [&] {
             LinkItem link = fileLink(QStringLiteral("c.txt"));
             link.bookmarkData = QByteArray("not a bookmark");
             return link;
         },
         false},
        {"unreadable item without a bookmark, deep in groups",
         [&] {
             LinkItem link =
                 LinkItem::make(QStringLiteral("loop"), makeLoop(QStringLiteral("loop")), LinkType::File);
             link.bookmarkData.reset();
             // Two groups deep, so a check of the top level alone would miss it.
             return group(QStringLiteral("G"), {group(QStringLiteral("H"), {link})});
         },
         true},
        {"bookmarked file replaced by an unreadable item",
         [&] {
             LinkItem link = fileLink(QStringLiteral("replaced.txt"));
             EXPECT_TRUE(QFile::remove(link.path));
             // Puts something unreadable where the bookmarked file was, unlike the deleted case
             // above, where the place stays empty.
             makeLoop(QStringLiteral("replaced.txt"));
             return link;
         },
         true},
    };
    // Root reads a file of mode 000.
    if (::geteuid() != 0) {
        cases.push_back({"file of mode 000",
                         [&] {
                             LinkItem link = fileLink(QStringLiteral("locked.txt"));
                             EXPECT_EQ(::chmod(QFile::encodeName(link.path).constData(), 0), 0);
                             return link;
                         },
                         true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole tree, so an unreachable link of an earlier case can't affect this
        // answer.
        store->setLinks({c.link(), webLink(QStringLiteral("w"))});
        EXPECT_EQ(refresh(), c.unreachable);
    }

    LinkItem note = LinkItem::makeNote(QStringLiteral("n"));
    // Nothing here refers to a file, so there is nothing to be unreachable, and the completion
    // must still be called.
    store->setLinks({note, webLink(QStringLiteral("w")), group(QStringLiteral("empty"))});
    EXPECT_FALSE(refresh());
}

TEST_F(LinkStoreBookmarksTest, AStaleBookmarkIsRefreshedAndEditsMadeMeanwhileSurvive)
{
    Defaults::instance().setValue(upgradedKey, true);
    LinkItem doc = fileLink(QStringLiteral("old name.txt"));
    const QString renamed = env.filesDir() + QStringLiteral("/new name.txt");
    // Renamed after its bookmark was made, which is what makes the bookmark stale.
    ASSERT_TRUE(QFile::rename(doc.path, renamed));
    store->setLinks({doc});

    std::optional<bool> answer;
    // Started without waiting, so that the edit below falls between the start of the refresh and
    // its completion.
    store->refreshStaleBookmarks([&](bool unreachable) { answer = unreachable; });
    // A copy that still carries the old path and bookmark, as an editor opened before the refresh
    // ended would save it.
    LinkItem edited = store->links()[0];
    edited.name = QStringLiteral("Edited");
    store->updateLink(edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));

    EXPECT_FALSE(*answer);
    const LinkItem& stored = store->links()[0];
    EXPECT_EQ(stored.name, QStringLiteral("Edited"));
    // Both changes have to survive: the new name from the edit and a bookmark that now leads to
    // the renamed file. Writing back the link as it was when the refresh began would lose the
    // name.
    const Bookmarks::Resolved resolved = Bookmarks::resolve(*stored.bookmarkData);
    EXPECT_EQ(resolved.path, renamed);
    EXPECT_FALSE(resolved.stale);
}

TEST_F(LinkStoreBookmarksTest, LinksSharingAStableIdKeepTheirOwnBookmarks)
{
    // A copied file or an imported duplicate: one stableId, two links, two files.
    LinkItem original = fileLink(QStringLiteral("one/report.txt"));
    LinkItem copy = fileLink(QStringLiteral("two/report copy.txt"));
    // Results matched by stableId alone would give both links the same bookmark, and one would
    // then open the other's file.
    copy.stableId = original.stableId;
    store->setLinks({original, group(QStringLiteral("G"), {copy})});

    refresh(); // the first refresh re-creates every reachable bookmark
    const LinkItem& first = *byName(store->links(), original.name);
    const LinkItem& second = *byName(store->links(), copy.name);
    EXPECT_EQ(Bookmarks::resolve(*first.bookmarkData).path, original.path);
    EXPECT_EQ(Bookmarks::resolve(*second.bookmarkData).path, copy.path);
    // The tree written to Defaults is checked too, since a mix-up there would only show after the
    // next start.
    const std::vector<LinkItem> saved = *test::storedTree(Defaults::instance(), *store);
    EXPECT_EQ(Bookmarks::resolve(*byName(saved, copy.name)->bookmarkData).path, copy.path);
}

TEST_F(LinkStoreBookmarksTest, RepairStartsAtTheCommonFolderAndRegeneratesEveryBookmark)
{
    chooser.answer.reset();
    store->repairBookmarks();
    EXPECT_EQ(chooser.startFolder, QDir::homePath()); // empty tree

    LinkItem x = fileLink(QStringLiteral("A/x"));
    LinkItem y = fileLink(QStringLiteral("B/y"));
    // Cleared so that a bookmark found after the repair must have been made by it.
    x.bookmarkData.reset();
    y.bookmarkData.reset();
    store->setLinks({x, group(QStringLiteral("G"), {y})});
    // A copy of the tree, to show that cancelling leaves every link as it was.
    const std::vector<LinkItem> before = store->links();
    store->repairBookmarks(); // cancelled
    // The links lie in A and B below the files folder, so the nearest folder common to both is
    // that one.
    EXPECT_EQ(chooser.startFolder, env.filesDir());
    EXPECT_EQ(store->links(), before);
    EXPECT_FALSE(Defaults::instance().contains(rootsKey));

    // Unlike the refresh, a repair counts as a change to be synced, which the pending check below
    // confirms.
    store->setCloudSyncAvailableForTesting(true);
    store->setAutoSyncEnabled(true);
    chooser.answer = env.filesDir();
    store->repairBookmarks();
    EXPECT_EQ(Defaults::instance().arrayValue(rootsKey)->size(), 1);
    EXPECT_TRUE(byName(store->links(), QStringLiteral("x"))->bookmarkData);
    EXPECT_TRUE(byName(store->links(), QStringLiteral("y"))->bookmarkData);
    EXPECT_TRUE(store->isAutoSyncPending());

    // A folder inside a stored root is already covered.
    chooser.answer = env.filesDir() + QStringLiteral("/A");
    store->repairBookmarks();
    EXPECT_EQ(Defaults::instance().arrayValue(rootsKey)->size(), 1);
}

TEST_F(LinkStoreBookmarksTest, RestoringRootAccessTidiesTheList)
{
    const QString folder = env.filesDir();
    const QByteArray good = Bookmarks::create(folder).data;
    const QByteArray other = Bookmarks::create(env.configHome()).data;
    // Four entries, of which one can't be resolved and one is a repeat; opening a store reduces
    // them to two and keeps their order.
    Defaults::instance().setValue(rootsKey, QVariantList{good, QByteArray("dead"), good, other});

    LinkStore reopened(Defaults::instance());
    EXPECT_EQ(*Defaults::instance().arrayValue(rootsKey), (QVariantList{good, other}));

    // A clean list is not rewritten.
    QSignalSpy written(&Defaults::instance(), &Defaults::valueChanged);
    LinkStore again(Defaults::instance());
    // Opening a store may write other keys, so the signals are searched for this one key instead
    // of being counted.
    for (const QList<QVariant>& args : written) {
        EXPECT_NE(args.at(0).toString(), rootsKey);
    }
}

TEST_F(LinkStoreBookmarksTest, CommonAncestorIsATextPrefix)
{
    EXPECT_EQ(LinkStore::findCommonAncestor({"/u/A", "/u/B"}), QStringLiteral("/u"));
    // Compared character by character and not by path part: "/a/Doc" is the start of
    // "/a/Documents/x", so it is the answer, though the second path doesn't lie in it. The other
    // rows show that a trailing slash is dropped, except for the root itself, and that a single
    // path is its own ancestor.
    EXPECT_EQ(LinkStore::findCommonAncestor({"/a/Doc", "/a/Documents/x"}), QStringLiteral("/a/Doc"));
    EXPECT_EQ(LinkStore::findCommonAncestor({"/one", "/two"}), QStringLiteral("/"));
    EXPECT_EQ(LinkStore::findCommonAncestor({"/only/here"}), QStringLiteral("/only/here"));
}

} // namespace
} // namespace marbletray
