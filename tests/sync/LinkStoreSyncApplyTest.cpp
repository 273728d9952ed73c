/*
 * Checks what applying a reviewed analysis does to the store: the resulting tree, the counts it
 * reports, bookmarks, deletion records, storage and the follow-up work. A test stores a local
 * tree, analyses a file against it, may change the selection or the copy to keep, and applies the
 * analysis together with the same file data. The tree is compared as a string of names with group
 * members in brackets. Additions, updates and removals shape the tree before duplicates are
 * judged, so a copy that is already gone isn't counted twice.
 */
#include "platform/AppEvents.h"
#include "platform/Dispatch.h"
#include "platform/Timings.h"
#include "platform/files/Bookmarks.h"
#include "support/LinkTrees.h"
#include "support/TestHttpServer.h"
#include "sync/SyncChangesFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <array>

namespace marbletray {
namespace {

using test::documentOf;
using test::shape;
using test::syncGroup;
using test::syncLink;
using test::syncT0;

using Counts = std::array<qint64, 4>;

// The order is updated, added, removed, duplicates resolved, and the expected counts below are
// written in the same order. Skipped links are not part of it and are checked separately.
Counts countsOf(const SyncResult& result)
{
    return {result.updatedCount, result.addedCount, result.removedCount, result.duplicatesResolved};
}

// A copy of `path` created `day` days from the start: a member of a duplicate group.
LinkItem copyAt(const char* id, int day, const QString& path = QStringLiteral("https://example.org/dup"))
{
    LinkItem link = syncLink(QString::fromLatin1(id), 0, LinkType::Url, path);
    // Only the creation date varies, and it decides which copy of a group is the oldest: a day of
    // -3 comes before -1. The other dates stay equal, so the same copy on both sides is identical.
    link.createdAt = syncT0.addDays(day);
    return link;
}

// Clears the marks of one category and leaves the others as the analysis set them, so a test can
// rule out one kind of change without touching the rest.
void deselect(SyncAnalysis& analysis, SyncCategory category)
{
    for (SyncChange& change : analysis.changes) {
        if (change.category == category) {
            change.isSelected = false;
        }
    }
}

class LinkStoreSyncApplyTest : public test::SyncChangesFixture
{
protected:
    /// Analyses `file` against `local` (stored first), lets `tweak` review it, applies it.
    SyncResult run(const std::vector<LinkItem>& local, const std::vector<LinkItem>& file,
                   const std::function<void(SyncAnalysis&)>& tweak = {})
    {
        store.setLinks(local);
        // Stores the starting tree as well, so that a later look at the stored tree compares
        // against a known state.
        store.saveLinks(false);
        const QByteArray data = documentOf(file);
        std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(data);
        EXPECT_TRUE(analysis);
        // The expectation above doesn't end the function, so this return keeps the missing
        // analysis from being used.
        if (!analysis) {
            return {};
        }
        if (tweak) {
            tweak(*analysis);
        }
        // Applying gets the very bytes that were analysed, along with the reviewed analysis.
        return store.applySyncChanges(*analysis, data);
    }
};

TEST_F(LinkStoreSyncApplyTest, Outcomes)
{
    struct Case
    {
        const char* what;
        std::vector<LinkItem> local;
        std::vector<LinkItem> file;
        std::function<void(SyncAnalysis&)> tweak;
        QString tree;
        Counts counts; ///< updated, added, removed, duplicates resolved
    };
    // Dated five seconds after the local "b", so the rename counts as the file's newer version and
    // is selected by default.
    LinkItem renamedLater = syncLink("b", 5);
    renamedLater.name = QStringLiteral("B");
    // Keeps the date syncT0. Against a local "b" that is five seconds newer, this becomes a
    // local-side update.
    LinkItem renamedEarlier = syncLink("b");
    renamedEarlier.name = QStringLiteral("B");
    // The group keeps the identity of "G" and takes another name, so it pairs with the local group
    // as an update. Of its members, "new" is added and the local "n" is missing from the file.
    LinkItem groupRenamed = syncGroup("G", {syncLink("m"), syncLink("new")}, 5);
    groupRenamed.name = QStringLiteral("H");
    // Marks even the categories that have nothing to apply, which shows that a mark alone doesn't
    // make an identical or older version change the tree.
    const auto selectAll = [](SyncAnalysis& analysis) {
        for (SyncChange& change : analysis.changes) {
            change.isSelected = true;
        }
    };
    // Builds a review step that changes only which copy of the single duplicate group is kept.
    const auto keep = [](qint64 index) {
        return [index](SyncAnalysis& analysis) {
            ASSERT_EQ(analysis.duplicateGroups.size(), 1u);
            analysis.duplicateGroups[0].keepIndex = index;
        };
    };
    // The last case shows the order of work. L1 is older and so the copy to keep, but the file
    // holds only L2, so L1 goes as a removal. L2 is then the only copy left and stays, which gives
    // one removed and no duplicate resolved. Cleaning up L2 as well would have lost the link
    // altogether.
    const Case cases[] = {
        {"the defaults take the file's newer rename, additions and removals",
         {syncLink("a"), syncLink("b"), syncLink("gone")},
         {renamedLater, syncLink("a"), syncLink("c")},
         {},
         QStringLiteral("a B c"),
         {1, 1, 1, 0}},
        {"selected identical and local-side updates do nothing",
         {syncLink("a"), syncLink("b", 5)},
         {syncLink("a"), renamedEarlier},
         selectAll,
         QStringLiteral("a b"),
         {0, 0, 0, 0}},
        {"a link of an added group arrives once, inside it",
         {},
         {syncGroup("G", {syncLink("x"), syncGroup("S", {syncLink("y")})})},
         {},
         QStringLiteral("G[x S[y]]"),
         {0, 4, 0, 0}},
        {"a link added to a matched group lands at the top level",
         {syncGroup("G", {})},
         {syncGroup("G", {syncLink("x")})},
         {},
         QStringLiteral("G[] x"),
         {0, 1, 0, 0}},
        {"a group update copies its own fields and keeps its members",
         {syncGroup("G", {syncLink("m"), syncLink("n")})},
         {groupRenamed},
         [](SyncAnalysis& analysis) { deselect(analysis, SyncCategory::Removed); },
         QStringLiteral("H[m n] new"),
         {1, 1, 0, 0}},
        {"a removal under a removed group still counts",
         {syncGroup("G", {syncLink("m")}), syncLink("a")},
         {syncLink("a")},
         {},
         QStringLiteral("a"),
         {0, 0, 2, 0}},
        {"of three copies, all but the kept one go",
         {copyAt("d1", -3), copyAt("d2", -2), copyAt("d3", -1)},
         {copyAt("d1", -3), copyAt("d2", -2), copyAt("d3", -1)},
         keep(1),
         QStringLiteral("d2"),
         {0, 0, 0, 2}},
        {"a keep index before the group removes nothing",
         {copyAt("d1", -3), copyAt("d2", -2), copyAt("d3", -1)},
         {},
         [&](SyncAnalysis& analysis) {
             // The file is empty, so all three copies would otherwise be removed as missing from
             // it. With those removals deselected, only the keep index could still change the
             // tree.
             deselect(analysis, SyncCategory::Removed);
             keep(-1)(analysis);
         },
         QStringLiteral("d1 d2 d3"),
         {0, 0, 0, 0}},
        {"a keep index past the group removes nothing",
         {copyAt("d1", -3), copyAt("d2", -2), copyAt("d3", -1)},
         {},
         [&](SyncAnalysis& analysis) {
             deselect(analysis, SyncCategory::Removed);
             // The group has three links with the indexes 0 to 2, so 3 is the first one past the
             // end. No copy is named as the one to keep, and therefore none is removed.
             keep(3)(analysis);
         },
         QStringLiteral("d1 d2 d3"),
         {0, 0, 0, 0}},
        {"a copy only in the file, matched and not added, is not counted",
         {copyAt("d1", -3), copyAt("d2", -2)},
         {copyAt("d1", -3), copyAt("d2", -2), copyAt("f", -1)},
         {},
         QStringLiteral("d1"),
         {0, 0, 0, 1}},
        {"an older copy only in the file does not remove the local one",
         {copyAt("d1", -1)},
         {copyAt("d1", -1), copyAt("f", -5)},
         {},
         QStringLiteral("d1"),
         {0, 0, 0, 0}},
        {"the kept copy removed by the file leaves the other copy",
         {copyAt("L1", -2), copyAt("L2", -1)},
         {copyAt("L2", -1)},
         {},
         QStringLiteral("L2"),
         {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncResult result = run(c.local, c.file, c.tweak);
        EXPECT_EQ(shape(store.links()), c.tree);
        EXPECT_EQ(countsOf(result), c.counts);
        // What is in memory is what is stored.
        EXPECT_EQ(shape(test::storedTree(Defaults::instance(), store).value_or(std::vector<LinkItem>{})),
                  c.tree);
    }
}

// The duplicates announced are those applying cleans up: a group of which applying removes
// nothing (a copy only the file holds and that is not added, a copy that goes anyway, a copy to
// keep that is not there) is not one.
TEST_F(LinkStoreSyncApplyTest, TheDuplicatesToCleanUpAreThoseApplyingRemoves)
{
    struct Case
    {
        const char* what;
        std::vector<LinkItem> local;
        std::vector<LinkItem> file;
        std::function<void(SyncAnalysis&)> tweak;
        size_t groups;  ///< in the analysis
        size_t cleaned; ///< to clean up
        QString tree;   ///< after applying
    };
    // Finds the change by the identity in the file. The category is tested first because a removed
    // link has no imported side to read.
    const auto deselectAdded = [](const char* id) {
        return [id](SyncAnalysis& analysis) {
            for (SyncChange& change : analysis.changes) {
                if (change.category == SyncCategory::Added && change.importedLink->stableId == id) {
                    change.isSelected = false;
                }
            }
        };
    };
    // Two cases side by side show the rule. A lone "f" in the file pairs with the local "d1" by
    // path and isn't added, so there is nothing to clean up. Inside the added group G, "f" does
    // arrive; being older than "d1" it is the one kept, and "d1" goes, leaving "G[f]".
    const Case cases[] = {
        {"an older copy only in the file",
         {copyAt("d1", -1)},
         {copyAt("f", -5)},
         {},
         1,
         0,
         QStringLiteral("d1")},
        {"a newer copy only in the file",
         {copyAt("d1", -1)},
         {copyAt("f", 0)},
         {},
         1,
         0,
         QStringLiteral("d1")},
        {"the file's copy beside the local one",
         {copyAt("d1", -1)},
         {copyAt("d1", -1), copyAt("f", -5)},
         {},
         1,
         0,
         QStringLiteral("d1")},
        {"a local copy the file removes",
         {copyAt("d1", -2), copyAt("d2", -1)},
         {copyAt("d1", -2)},
         {},
         1,
         0,
         QStringLiteral("d1")},
        {"two local copies the file keeps",
         {copyAt("d1", -2), copyAt("d2", -1)},
         {copyAt("d1", -2), copyAt("d2", -1)},
         {},
         1,
         1,
         QStringLiteral("d1")},
        {"two copies the file adds",
         {},
         {copyAt("f1", -2), copyAt("f2", -1)},
         {},
         1,
         1,
         QStringLiteral("f1")},
        {"two copies the file adds, one not selected",
         {},
         {copyAt("f1", -2), copyAt("f2", -1)},
         deselectAdded("f2"),
         1,
         0,
         QStringLiteral("f1")},
        {"a copy the file's added group brings",
         {copyAt("d1", -1)},
         {copyAt("d1", -1), syncGroup("G", {copyAt("f", -5)})},
         {},
         1,
         1,
         QStringLiteral("G[f]")},
        {"the local copy kept, the file's not added",
         {copyAt("d1", -1)},
         {copyAt("d1", -1), copyAt("f", -5)},
         [](SyncAnalysis& analysis) { analysis.duplicateGroups[0].keepIndex = 1; },
         1,
         0,
         QStringLiteral("d1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.setLinks(c.local);
        store.saveLinks(false);
        const QByteArray data = documentOf(c.file);
        std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(data);
        ASSERT_TRUE(analysis);
        if (c.tweak) {
            c.tweak(*analysis);
        }
        EXPECT_EQ(analysis->duplicateGroups.size(), c.groups);
        // Asked after the review step, because the answer depends on what is selected and which
        // copy is kept, and before applying, because it is judged against the tree as it still is.
        const std::vector<DuplicateGroup> cleaned = store.duplicatesToCleanUp(*analysis);
        EXPECT_EQ(cleaned.size(), c.cleaned);
        // What is announced is what applying does.
        const SyncResult result = store.applySyncChanges(*analysis, data);
        // Compares only whether anything is cleaned up, not how much: the result counts removed
        // links, while the list holds groups. One group of three copies can resolve two
        // duplicates.
        EXPECT_EQ(result.duplicatesResolved > 0, !cleaned.empty());
        EXPECT_EQ(shape(store.links()), c.tree);
    }
}

TEST_F(LinkStoreSyncApplyTest, LinksAnImportWouldRefuseAreSkippedAndCounted)
{
    struct Case
    {
        const char* what;
        std::vector<LinkItem> file;
        QString tree;
        Counts counts; ///< updated, added, removed, duplicates resolved
        qint64 skipped;
    };
    // Takes the link by value and changes only its name and path. Identity and dates stay, so a
    // blanked version of "b" still pairs with the local one.
    const auto with = [](LinkItem link, const QString& name, const QString& path) {
        link.name = name;
        link.path = path;
        return link;
    };
    // Five seconds newer than the local "b". Its versions would be applied if they were valid, so
    // where "b" stays unchanged, that is due to the blank field and not to the date.
    const LinkItem b = syncLink("b", 5);
    // In the group case, "y" has no name and G isn't taken with it inside. The good member "x" is
    // added by itself at the top level. That gives the tree "a b x", one link added and two
    // skipped, G and "y".
    const Case cases[] = {
        {"an added link without a name",
         {syncLink("a"), syncLink("b"), with(syncLink("c"), "", "https://c")},
         QStringLiteral("a b"),
         {0, 0, 0, 0},
         1},
        {"an added address without a path",
         {syncLink("a"), syncLink("b"), with(syncLink("c"), "c", "")},
         QStringLiteral("a b"),
         {0, 0, 0, 0},
         1},
        {"a newer version that blanks the name",
         {syncLink("a"), with(b, "", b.path)},
         QStringLiteral("a b"),
         {0, 0, 0, 0},
         1},
        {"a newer version that blanks the address",
         {syncLink("a"), with(b, "B", "")},
         QStringLiteral("a b"),
         {0, 0, 0, 0},
         1},
        {"an added group with a refused member comes without it; its good member on its own",
         {syncLink("a"), syncLink("b"),
          syncGroup("G", {syncLink("x"), with(syncLink("y"), "", "https://y")})},
         QStringLiteral("a b x"),
         {0, 1, 0, 0},
         2},
        {"a good newer version still applies",
         {syncLink("a"), with(b, "B", b.path)},
         QStringLiteral("a B"),
         {1, 0, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncResult result = run({syncLink("a"), syncLink("b")}, c.file);
        EXPECT_EQ(shape(store.links()), c.tree);
        EXPECT_EQ(countsOf(result), c.counts);
        EXPECT_EQ(result.skippedCount, c.skipped);
        // Flattened, so that a refused link hidden inside a group would be found too.
        for (const LinkItem& link : LinkStore::flattenLinks(store.links())) {
            EXPECT_FALSE(link.name.isEmpty());
            // Only an address needs a path here; a group, for one, may have none.
            EXPECT_FALSE(link.path.isEmpty() && link.type == LinkType::Url);
        }
    }
}

TEST_F(LinkStoreSyncApplyTest, AnUpdateTakesTheFilesFieldsDateAndANewBookmarkForANewFilePath)
{
    const QString a = env.writeFile(QStringLiteral("a.txt"), "a");
    const QString b = env.writeFile(QStringLiteral("b.txt"), "b");
    const QString missing = env.filesDir() + QStringLiteral("/missing.txt");
    // This bookmark leads to a.txt. The cases look at whether it is replaced, kept or dropped when
    // the path changes.
    const QByteArray oldBookmark = Bookmarks::create(a).data;
    ASSERT_FALSE(oldBookmark.isEmpty());
    struct Case
    {
        const char* what;
        LinkType type;
        QString localPath;
        QString filePath;
        std::optional<QString> bookmarkPath; ///< where the bookmark leads; none: no bookmark
    };
    const Case cases[] = {
        {"file moved", LinkType::File, a, b, b},
        {"file moved where nothing is", LinkType::File, a, missing, std::nullopt},
        {"file renamed only", LinkType::File, a, a, a},
        {"address moved", LinkType::Url, QStringLiteral("https://example.org/a"),
         QStringLiteral("https://example.org/b"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkItem local = syncLink("x", 0, c.type, c.localPath);
        // The text is set on the local side only. It has to survive the update, since these links
        // are no notes and the file's version carries no text.
        local.noteContent = QStringLiteral("kept");
        if (c.type == LinkType::File) {
            local.bookmarkData = oldBookmark;
        }
        // Same identity and 30 seconds newer, so every case is one update from the file.
        LinkItem file = syncLink("x", 30, c.type, c.filePath);
        file.name = QStringLiteral("renamed");
        file.customIconColor = QStringLiteral("red");
        EXPECT_EQ(countsOf(run({local}, {file})), (Counts{1, 0, 0, 0}));
        ASSERT_EQ(store.links().size(), 1u);
        const LinkItem& updated = store.links()[0];
        // The update is written into the existing link, which keeps the store's own id, and
        // doesn't put a new link in its place.
        EXPECT_EQ(updated.id, local.id);
        EXPECT_EQ(updated.name, QStringLiteral("renamed"));
        EXPECT_EQ(updated.path, c.filePath);
        EXPECT_EQ(updated.customIconColor, QStringLiteral("red"));
        EXPECT_EQ(updated.noteContent, QStringLiteral("kept"));
        // The file's date, not the time of applying.
        EXPECT_EQ(updated.modifiedAt, syncT0.addSecs(30));
        if (c.bookmarkPath) {
            ASSERT_TRUE(updated.bookmarkData);
            // For the moved file this must be b.txt. Had the old bookmark stayed, it would still
            // lead to a.txt while the path says otherwise.
            EXPECT_EQ(Bookmarks::resolve(*updated.bookmarkData).path, *c.bookmarkPath);
        } else {
            // Where nothing exists at the new path no bookmark can be made, and the old one must
            // go too, since it leads to the previous file. An address has none in the first place.
            EXPECT_FALSE(updated.bookmarkData);
        }
    }
}

TEST_F(LinkStoreSyncApplyTest, AnAddedFileLinkGetsItsBookmark)
{
    const QString path = env.writeFile(QStringLiteral("doc.txt"), "doc");
    // The link is built without a bookmark, so the one found afterwards was made on this machine
    // while applying.
    run({}, {syncLink("f", 0, LinkType::File, path)});
    ASSERT_EQ(store.links().size(), 1u);
    ASSERT_TRUE(store.links()[0].bookmarkData);
    EXPECT_EQ(Bookmarks::resolve(*store.links()[0].bookmarkData).path, path);
}

TEST_F(LinkStoreSyncApplyTest, LinksInTheTreeAfterwardsAreNoLongerDeleted)
{
    // "back" was deleted here and is taken back from the file; "G" was recreated elsewhere
    // as "G2" around the same members, and the old copy goes.
    LinkItem back = syncLink("back");
    store.setLinks({back});
    store.removeLink(back);
    // Makes sure the deletion was recorded under the link's stable identity; otherwise its absence
    // at the end would prove nothing.
    ASSERT_TRUE(store.deletedTombstones().contains(QStringLiteral("back")));

    const std::vector<LinkItem> members{syncLink("m1"), syncLink("m2")};
    const SyncResult result = run({syncGroup("G", members)}, {syncGroup("G2", members), back});
    // The two added links are G2 and "back", and the one removed is G. The members "m1" and "m2"
    // pair with the local ones and count as neither, although they move into the new group.
    EXPECT_EQ(countsOf(result), (Counts{0, 2, 1, 0}));
    EXPECT_EQ(shape(store.links()), QStringLiteral("G2[m1 m2] back"));
    // "m1" and "m2" were inside the removed G but live on in G2. A deletion record left for them
    // would contradict the tree, and so would the earlier one for "back".
    for (const char* id : {"back", "m1", "m2"}) {
        EXPECT_FALSE(store.deletedTombstones().contains(QString::fromLatin1(id))) << id;
    }
    // G itself is in the tree no longer, so its deletion has to stay on record.
    EXPECT_TRUE(store.deletedTombstones().contains(QStringLiteral("G")));
}

TEST_F(LinkStoreSyncApplyTest, OneBatchIsStoredOnceAndAsksForOneSyncAtTheEnd)
{
    store.setCloudSyncAvailableForTesting(true);
    store.setAutoSyncEnabled(true);
    LinkItem renamed = syncLink("b", 5);
    renamed.name = QStringLiteral("B");
    store.setLinks({syncLink("a"), syncLink("b"), syncLink("gone"), copyAt("d1", -2), copyAt("d2", -1)});
    store.saveLinks(false);
    // Preparing the tree must not have asked for a sync already, or the check at the end would
    // pass without applying having done anything.
    ASSERT_FALSE(store.isAutoSyncPending());
    const QByteArray data =
        documentOf({renamed, syncLink("c"), syncLink("a"), copyAt("d1", -2), copyAt("d2", -1)});
    const std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(data);
    ASSERT_TRUE(analysis);

    // Both spies start after the preparation, so the writes and signals they hold come from
    // applying alone.
    QSignalSpy stored(&Defaults::instance(), &Defaults::valueChanged);
    QSignalSpy notes(&AppEvents::instance(), &AppEvents::noteContentDidChange);
    int editsSeen = 0;
    QObject watcher;
    // Each edit shows at once; none of them stores the tree or arms the sync.
    QObject::connect(&store, &LinkStore::linksChanged, &watcher, [&] {
        ++editsSeen;
        EXPECT_FALSE(store.isAutoSyncPending());
        // Runs inside the signal, so it sees the writes made up to this edit. Other keys may be
        // written meanwhile; only the tree's own key has to wait.
        for (const QList<QVariant>& call : stored) {
            EXPECT_NE(call[0].toString(), store.linksKey());
        }
    });
    const SyncResult result = store.applySyncChanges(*analysis, data);
    // The function connected above uses local variables of this test, and edits after applying
    // shouldn't be counted.
    QObject::disconnect(&store, &LinkStore::linksChanged, &watcher, nullptr);

    EXPECT_EQ(countsOf(result), (Counts{1, 1, 1, 1}));
    // One edit for each of the four counts: the rename of "b", the addition of "c", the removal of
    // "gone" and the clean-up of "d2".
    EXPECT_EQ(editsSeen, 4);
    int treeWrites = 0;
    for (const QList<QVariant>& call : stored) {
        treeWrites += call[0].toString() == store.linksKey() ? 1 : 0;
    }
    EXPECT_EQ(treeWrites, 1);
    EXPECT_TRUE(store.isAutoSyncPending());
    // "d2" goes because "d1" is a day older and is the copy kept. The added "c" lands at the end,
    // although the file lists it second.
    EXPECT_EQ(shape(*test::storedTree(Defaults::instance(), store)), QStringLiteral("a B d1 c"));
    // Open note editors look again, once.
    ASSERT_EQ(notes.count(), 1);
    // The id sent is null and not that of the renamed link, so the one signal isn't tied to a
    // particular note.
    EXPECT_TRUE(notes[0][0].toUuid().isNull());
}

TEST_F(LinkStoreSyncApplyTest, NothingSelectedStillStoresAsksForASyncAndFetchesFavicons)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    // Sends favicon lookups to the local test server, so the test doesn't depend on the network.
    qputenv("MARBLETRAY_FAVICON_SERVICE", server.base().toUtf8());
    // The timings are shared by the whole process, so a copy is kept and put back at the end.
    const Timings saved = Timings::current();
    Timings::current().fetchIdleTimeoutMs = 2000;
    Timings::current().fetchTotalTimeoutMs = 4000;
    server.route(QStringLiteral("/page"), test::HttpRoute::ok("<html></html>", "text/html"));

    store.setCloudSyncAvailableForTesting(true);
    store.setAutoSyncEnabled(true);
    // The address points at the test server, which makes a fetch for this link visible as a
    // counted request.
    const LinkItem web = syncLink("web", 0, LinkType::Url, server.url(QStringLiteral("/page")).toString());
    store.setLinks({web, syncLink("other")});
    // Setting the links doesn't store them. The stored tree found later can therefore only come
    // from applying.
    ASSERT_FALSE(test::storedTree(Defaults::instance(), store));
    const QByteArray data = documentOf({syncLink("new")});
    std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(data);
    ASSERT_TRUE(analysis);
    // The analysis would add "new" and remove both local links. With everything deselected, none
    // of that may happen, but the work that follows a batch still has to.
    for (SyncChange& change : analysis->changes) {
        change.isSelected = false;
    }
    QSignalSpy notes(&AppEvents::instance(), &AppEvents::noteContentDidChange);

    EXPECT_EQ(countsOf(store.applySyncChanges(*analysis, data)), (Counts{0, 0, 0, 0}));
    EXPECT_EQ(shape(store.links()), QStringLiteral("web other"));
    EXPECT_EQ(shape(test::storedTree(Defaults::instance(), store).value_or(std::vector<LinkItem>{})),
              QStringLiteral("web other"));
    EXPECT_TRUE(store.isAutoSyncPending());
    // No link was updated, so open note editors have no reason to look again.
    EXPECT_EQ(notes.count(), 0);
    // The fetch runs in the background after applying returns, so the test waits for the first
    // request to arrive, for up to 15 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.count(QStringLiteral("/page")) > 0; }, 15000));

    // Background work has to finish before the server goes away and the environment and timings
    // are put back, since it may still be using them.
    Dispatch::backgroundPool().waitForDone();
    // Lets the event loop run briefly, so that results handed back to this thread are delivered
    // while the store and the server still exist.
    QTest::qWait(30);
    qunsetenv("MARBLETRAY_FAVICON_SERVICE");
    Timings::current() = saved;
}

} // namespace
} // namespace marbletray
