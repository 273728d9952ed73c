/*
 * Checks how a LinkStore reads its tree from the settings and writes it back: what it leaves out,
 * what it sets aside under a backup key, which fields it fills in and when it saves. Most tests
 * put raw JSON under the links key, open a store on the shared Defaults, then compare the tree,
 * the stored bytes and the log lines. Seeding comes before open(), since the store is expected to
 * have its tree as soon as it exists. Work left to the event loop, such as writing filled-in
 * fields back, shows only after turn(). Opening another store on the same Defaults plays the part
 * of a new start.
 */
#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace marbletray {
namespace {

using test::byName;
using test::webLink;

const QString linksKey = QString::fromLatin1(LinkStore::baseLinksKey);
// The first copy set aside goes under this key. A second one waiting at the same time gets the
// same name with "2" appended, and debug mode puts "debug_" in front.
const QString backupKey = linksKey + QStringLiteral("_corruptedBackup");
// Logged during the load itself, before the write-back has run, so a test can count it to tell
// whether a load found something it will save.
const QString migrationLine = QStringLiteral("Migration effectuée (bookmarks + stableId/timestamps)");

class LinkStorePersistenceTest : public ::testing::Test
{
protected:
    // The manager is shared by all tests in the process and decides which keys a store uses. It is
    // reset on both sides so that a test which turns debug mode on cannot redirect the next one.
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override { DebugModeManager::shared().disableDebugMode(); }

    Defaults& defaults() { return Defaults::instance(); }
    // In "store = open()" the new store is built, and has loaded, before the old one is destroyed.
    // Where a test wants the old one gone first it calls reset() or closes a scope.
    std::unique_ptr<LinkStore> open() { return std::make_unique<LinkStore>(defaults()); }
    // Writes the bytes past the store's own encoder, so records the store would not produce itself
    // can be loaded.
    void seedRaw(const QByteArray& json, const QString& key = linksKey) { defaults().setValue(key, json); }
    static void turn() { QCoreApplication::processEvents(); }

    // Declared before the log capture, so the environment is set up first and torn down last.
    test::TempEnvironment env;
    test::LogCapture logs;
};

TEST_F(LinkStorePersistenceTest, NothingStoredGivesAnEmptyTreeSilently)
{
    auto store = open();
    // Without this turn a write left to the event loop would not have happened yet, and the checks
    // on both keys would prove nothing.
    turn();
    EXPECT_TRUE(store->links().empty());
    EXPECT_FALSE(defaults().contains(backupKey));
    EXPECT_FALSE(defaults().contains(linksKey));
    EXPECT_TRUE(logs.messages(QStringLiteral("LinkStore")).isEmpty());
}

TEST_F(LinkStorePersistenceTest, AnUndecodableTreeIsBackedUpByteForByte)
{
    // The length 6 is given because the tail holds a NUL byte: 0xff, 0x00 and the four letters.
    // Measured as a C string it would end after one byte, and the test could not tell whether a
    // backup stops at a NUL.
    const QByteArray bad =
        QByteArray(R"([{"name":"x","path":"","type":"bogus"}])") + QByteArray("\xff\x00tail", 6);
    seedRaw(bad);
    auto store = open();
    EXPECT_TRUE(store->links().empty());
    EXPECT_TRUE(store->lastLoadFailed());
    EXPECT_EQ(defaults().dataValue(backupKey), bad);
    EXPECT_EQ(defaults().dataValue(linksKey), bad); // until the next save
    EXPECT_EQ(logs.count(QStringLiteral("Décodage des liens impossible")), 1);

    // The first save replaces the bad bytes under the links key, so from here on the backup is the
    // one place that still has them.
    store->addLink(webLink(QStringLiteral("fresh")));
    EXPECT_NE(defaults().dataValue(linksKey), bad);
    EXPECT_EQ(defaults().dataValue(backupKey), bad);
}

TEST_F(LinkStorePersistenceTest, ATreeWithOneDeepBranchLoadsAllButThatBranch)
{
    // The group "bottom" sits on the last level allowed, which puts its member one level too deep.
    // Only that member is lost; the chain above it and its sibling "kept" load.
    const LinkItem deep = test::chainTo(
        LinkItem::maxTreeDepth, test::group(QStringLiteral("bottom"), {webLink(QStringLiteral("too deep"))}));
    const QByteArray stored =
        LinkCoding::encodeLinks({webLink(QStringLiteral("kept")), deep}, LinkCoding::userDefaultsEncoder());
    seedRaw(stored);
    auto store = open();
    EXPECT_TRUE(byName(store->links(), QStringLiteral("kept")));
    EXPECT_TRUE(byName(store->links(), QStringLiteral("bottom")));
    EXPECT_FALSE(byName(store->links(), QStringLiteral("too deep")));
    // The stored bytes stay aside whole, and the icon clean-up waits.
    EXPECT_TRUE(store->lastLoadFailed());
    EXPECT_EQ(defaults().dataValue(backupKey), stored);
    EXPECT_EQ(logs.count(QStringLiteral("Liens trop profonds écartés (1 branche(s))")), 1);
}

TEST_F(LinkStorePersistenceTest, OneUnreadableRecordCostsOnlyItselfAndTheCopyWaitsForTheUser)
{
    // A top-level record of an unknown kind, and a group whose second member has a date in a
    // form this version does not read, with a member of its own.
    const QByteArray stored =
        R"([{"name":"kept","path":"https:\/\/k.example\/","type":"url","stableId":"K","createdAt":1,"modifiedAt":1},)"
        R"({"name":"newer","path":"","type":"board","stableId":"B"},)"
        R"({"name":"G","path":"","type":"group","stableId":"G","createdAt":1,"modifiedAt":1,"children":[)"
        R"({"name":"inside","path":"https:\/\/i.example\/","type":"url","stableId":"I","createdAt":1,"modifiedAt":1},)"
        R"({"name":"odd","path":"","type":"group","stableId":"O","createdAt":"2024-01-01","children":[)"
        R"({"name":"below odd","path":"https:\/\/b.example\/","type":"url","stableId":"U"}]}]}])";
    seedRaw(stored);
    auto store = open();
    EXPECT_EQ(test::names(store->links()), (QStringList{QStringLiteral("kept"), QStringLiteral("G")}));
    const LinkItem* group = byName(store->links(), QStringLiteral("G"));
    ASSERT_TRUE(group && group->children);
    EXPECT_EQ(test::names(*group->children), QStringList{QStringLiteral("inside")});
    EXPECT_TRUE(store->lastLoadFailed()) << "the icons of the links left out stay";
    EXPECT_EQ(defaults().dataValue(backupKey), stored);
    // Three records are lost: "newer" for its unknown type, "odd" for its date, and "below odd",
    // which goes with its parent although its own type is known.
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, 3}));
    EXPECT_EQ(logs.count(QStringLiteral("Liens illisibles écartés (3 lien(s)")), 1);

    // Until the user deals with it, the copy waits, across starts too.
    store->addLink(webLink(QStringLiteral("new")));
    // The save above stored a tree that reads without trouble, so the next load has nothing to
    // report by itself. The key and the count of 3 must therefore come from the settings.
    store.reset();
    store = open();
    EXPECT_TRUE(byName(store->links(), QStringLiteral("new")));
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, 3}));
    // Settling only ends the waiting. It does not delete the copy, but it does free the key for
    // reuse.
    store->settleUnreadableCopy(backupKey);
    EXPECT_FALSE(store->pendingUnreadableCopy());
    EXPECT_EQ(defaults().dataValue(backupKey), stored) << "the bytes stay until a later copy needs the key";
}

TEST_F(LinkStorePersistenceTest, AWaitingCopyIsNeverWrittenOverByALaterOne)
{
    const QByteArray first = R"([{"name":"a","path":"","type":"board"}])";
    const QByteArray second = R"([{"name":"b","path":"","type":"board"},{"name":"c","path":"","type":"board"}])";
    const QString secondKey = backupKey + QStringLiteral("2");
    seedRaw(first);
    auto store = open();
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, 1}));

    // The same bytes failing again (no save in between) are kept once.
    store = open();
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, 1}));
    EXPECT_FALSE(defaults().contains(secondKey));

    // Other bytes fail before the user dealt with the first copy: both are kept.
    seedRaw(second);
    store = open();
    EXPECT_EQ(defaults().dataValue(backupKey), first);
    EXPECT_EQ(defaults().dataValue(secondKey), second);
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, 1}));
    // Attached after the load, so the count covers the settling alone. Settling one copy while
    // another waits moves the pending answer on to the next one.
    QSignalSpy changed(store.get(), &LinkStore::unreadableCopyChanged);
    store->settleUnreadableCopy(backupKey);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{secondKey, 2}));

    // A copy dealt with frees its key for the next one; the one still waiting keeps its own.
    const QByteArray third = "not json";
    seedRaw(third);
    // The third copy takes the freed first key, yet the second one is still reported first. Copies
    // are offered in the order they were made, not in the order of their keys.
    store = open();
    EXPECT_EQ(defaults().dataValue(backupKey), third);
    EXPECT_EQ(defaults().dataValue(secondKey), second);
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{secondKey, 2}));
    store->settleUnreadableCopy(secondKey);
    // Bytes that are not JSON hold no records to count, so the number of lost links is left open
    // instead of being given as 0.
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, std::nullopt}));
}

TEST_F(LinkStorePersistenceTest, MembersOfALinkThatIsNotAGroupAreKeptAsideWithTheStoredBytes)
{
    LinkItem web = webLink(QStringLiteral("web"));
    // A web link is given members, which only a group may have.
    web.children = std::vector<LinkItem>{test::group(QStringLiteral("inner"), {webLink(QStringLiteral("leaf"))})};
    const QByteArray stored = LinkCoding::encodeLinks({web}, LinkCoding::userDefaultsEncoder());
    seedRaw(stored);
    auto store = open();
    ASSERT_EQ(test::names(store->links()), QStringList{QStringLiteral("web")});
    // The members are removed as a whole: the field is unset, not an empty list.
    EXPECT_FALSE(store->links().front().children);
    EXPECT_EQ(defaults().dataValue(backupKey), stored);
    // The copy counts every record lost, "inner" and the "leaf" below it, hence 2. The log line
    // counts differently and gives 1 for the same loss.
    EXPECT_EQ(store->pendingUnreadableCopy(), (LinkStore::UnreadableCopy{backupKey, 2}));
    EXPECT_EQ(logs.count(QStringLiteral("Membres de liens qui ne sont pas des groupes écartés (1)")), 1);
}

TEST_F(LinkStorePersistenceTest, DebugModeUsesItsOwnKeys)
{
    test::seedTree(defaults(), {webLink(QStringLiteral("plain"))});
    const QByteArray plain = *defaults().dataValue(linksKey);
    // Switched on after the plain tree is stored and before the store is opened, so both keys hold
    // something and the store has to pick one. The failed load and its prefixed backup show that
    // it read the debug key.
    DebugModeManager::shared().enableDebugMode();
    seedRaw("not json", QStringLiteral("debug_") + linksKey);

    auto store = open();
    EXPECT_TRUE(store->links().empty());
    EXPECT_TRUE(defaults().contains(QStringLiteral("debug_") + backupKey));
    EXPECT_FALSE(defaults().contains(backupKey));
    store->addLink(webLink(QStringLiteral("debug link")));
    EXPECT_EQ(*defaults().dataValue(linksKey), plain);
}

TEST_F(LinkStorePersistenceTest, SaveFlagsDecideWhatIsWrittenAndWhetherASyncIsArmed)
{
    auto store = open();
    // Sync is available and enabled from the start, so each "not pending" below comes from the
    // flag being tried and not from sync being off.
    store->setCloudSyncAvailableForTesting(true);
    store->setAutoSyncEnabled(true);
    store->setLinks({webLink(QStringLiteral("a"))});

    store->setApplyingBatchChanges(true);
    // While a batch is applied, neither the write nor the sync happens. The missing key also shows
    // that setLinks() above does not save by itself.
    store->saveLinks(true);
    EXPECT_FALSE(defaults().contains(linksKey));
    EXPECT_FALSE(store->isAutoSyncPending());
    store->setApplyingBatchChanges(false);

    store->setAutoSyncingFromFile(true);
    // During a sync from the file the tree is written, but no sync is armed even though the
    // argument asks for one.
    store->saveLinks(true);
    EXPECT_TRUE(defaults().contains(linksKey));
    EXPECT_FALSE(store->isAutoSyncPending());
    store->setAutoSyncingFromFile(false);

    // Tried before the call with true: once a sync is pending, this check could no longer show
    // that saveLinks(false) arms nothing.
    store->saveLinks(false);
    EXPECT_FALSE(store->isAutoSyncPending());
    store->saveLinks(true);
    EXPECT_TRUE(store->isAutoSyncPending());
}

TEST_F(LinkStorePersistenceTest, MissingModificationDateIsFilledAndWrittenBackOnceWithoutSync)
{
    seedRaw(R"([{"id":"2F1C7C1E-4D7B-4B44-9C1A-0B8F1D2E3A4B","name":"Web","path":"https:\/\/a.example\/",)"
            R"("type":"url","stableId":"S-1","createdAt":700000000}])");
    auto store = open();
    store->setCloudSyncAvailableForTesting(true);
    store->setAutoSyncEnabled(true);
    // Read after open() but before turn(). The later comparison relies on the write-back being
    // left to the event loop, so these are still the seeded bytes.
    const QByteArray seeded = *defaults().dataValue(linksKey);
    ASSERT_EQ(store->links().size(), 1u);
    EXPECT_EQ(store->links()[0].modifiedAt, LinkCoding::distantPast());
    // Stored dates count seconds from a reference date other than the Unix epoch, so the offset is
    // added to 700000000 before Qt gets the number.
    EXPECT_EQ(store->links()[0].createdAt,
              QDateTime::fromSecsSinceEpoch(700000000 + LinkCoding::referenceDateOffsetSeconds, Qt::UTC));
    EXPECT_EQ(logs.count(migrationLine), 1);

    turn();
    EXPECT_NE(*defaults().dataValue(linksKey), seeded);
    // Sync was switched on before the turn, so the write-back ran with it enabled and still armed
    // nothing.
    EXPECT_FALSE(store->isAutoSyncPending());
    const auto stored = test::storedTree(defaults(), *store);
    EXPECT_EQ(stored->at(0).modifiedAt, LinkCoding::distantPast());

    logs.clear();
    // The date is now in the settings, so a second load finds nothing to complete.
    auto again = open();
    turn();
    EXPECT_EQ(logs.count(migrationLine), 0);
}

TEST_F(LinkStorePersistenceTest, IdentitiesMadeAtAnyDepthAreWrittenBackAndStayTheSame)
{
    // A group holding a group holding a link without "id" and with an empty "stableId".
    seedRaw(
        R"([{"id":"11111111-1111-1111-1111-111111111111","name":"G","path":"","type":"group",)"
        R"("stableId":"G","createdAt":1,"modifiedAt":1,"children":[)"
        R"({"id":"22222222-2222-2222-2222-222222222222","name":"H","path":"","type":"group",)"
        R"("stableId":"H","createdAt":1,"modifiedAt":1,"children":[)"
        R"({"name":"deep","path":"https:\/\/d.example\/","type":"url","stableId":"","createdAt":1,"modifiedAt":1})"
        R"(]}]}])");
    QUuid firstId;
    QString firstStableId;
    {
        auto store = open();
        const LinkItem* deep = byName(store->links(), QStringLiteral("deep"));
        ASSERT_TRUE(deep);
        firstId = deep->id;
        firstStableId = deep->stableId;
        // An empty "stableId" counts as a missing one and is replaced.
        EXPECT_FALSE(firstStableId.isEmpty());
        EXPECT_EQ(logs.count(migrationLine), 1);
        // Runs while the store still exists, so the new identities reach the settings before it
        // goes. Otherwise the second store would have to make different ones.
        turn();
    }
    logs.clear();
    auto store = open();
    turn();
    const LinkItem* deep = byName(store->links(), QStringLiteral("deep"));
    EXPECT_EQ(deep->id, firstId);
    EXPECT_EQ(deep->stableId, firstStableId);
    EXPECT_EQ(logs.count(migrationLine), 0);
}

TEST_F(LinkStorePersistenceTest, AnUnbookmarkableFileIsRetriedAtEveryLoadWithoutWriteBack)
{
    const QString missing = env.filesDir() + QStringLiteral("/missing.txt");
    seedRaw(QByteArray(R"([{"id":"33333333-3333-3333-3333-333333333333","name":"Gone","path":")") +
            missing.toUtf8() + R"(","type":"file","stableId":"F","createdAt":1,"modifiedAt":2}])");
    const QByteArray seeded = *defaults().dataValue(linksKey);
    // The second pass shows that a failed bookmark leaves no mark behind: the load tries again,
    // logs the error again and leaves the stored bytes alone.
    for (int load = 0; load < 2; ++load) {
        logs.clear();
        auto store = open();
        turn();
        EXPECT_FALSE(store->links().at(0).bookmarkData);
        EXPECT_EQ(logs.count(QStringLiteral("Erreur migration bookmark pour")), 1);
        EXPECT_EQ(logs.count(migrationLine), 0);
        EXPECT_EQ(*defaults().dataValue(linksKey), seeded);
    }
}

// A missing modification date on a top-level record is logged and written back. The same gap
// inside a group is filled for this run only, whereas missing identities are saved at any depth.
TEST_F(LinkStorePersistenceTest, NestedRecordsAreCompletedInMemoryOnly)
{
    seedRaw(
        R"([{"id":"44444444-4444-4444-4444-444444444444","name":"G","path":"","type":"group",)"
        R"("stableId":"G","createdAt":1,"modifiedAt":1,"children":[)"
        R"({"id":"55555555-5555-5555-5555-555555555555","name":"note","path":"brisknote:\/\/X","type":"note",)"
        R"("stableId":"N"}]}])");
    const QByteArray seeded = *defaults().dataValue(linksKey);
    auto store = open();
    turn();
    const LinkItem* note = byName(store->links(), QStringLiteral("note"));
    EXPECT_TRUE(note->createdAt);
    EXPECT_EQ(note->modifiedAt, LinkCoding::distantPast());
    EXPECT_FALSE(note->bookmarkData);
    EXPECT_EQ(logs.count(migrationLine), 0);
    EXPECT_EQ(*defaults().dataValue(linksKey), seeded);
}

TEST_F(LinkStorePersistenceTest, TheTreeSurvivesARestart)
{
    // The file has to exist, or no bookmark could be made for it.
    const QString file = env.writeFile(QStringLiteral("doc.txt"), "hello");
    {
        auto store = open();
        store->addLink(LinkItem::make(QStringLiteral("Doc"), file, LinkType::File));
        store->addLink(test::group(QStringLiteral("G"), {webLink(QStringLiteral("w"))}));
        LinkItem note = LinkItem::makeNote(QStringLiteral("N"));
        note.noteRTFData = QByteArray("{\\rtf1 hi}");
        store->addLink(note);
        ASSERT_TRUE(defaults().flush());
    }
    // The first store is gone and its changes are flushed, so the next one has to start from what
    // was put away. defaults() asks for the instance at each call and so picks up the new one.
    Defaults::resetForTesting();
    auto store = open();
    turn();
    ASSERT_EQ(store->links().size(), 3u);
    EXPECT_EQ(store->links()[0].path, file);
    EXPECT_TRUE(store->links()[0].bookmarkData);
    EXPECT_EQ(store->links()[1].children->at(0).name, QStringLiteral("w"));
    EXPECT_EQ(store->links()[2].noteRTFData, QByteArray("{\\rtf1 hi}"));
    // A tree the store saved itself has all its fields, so loading it must not start another
    // write-back.
    EXPECT_EQ(logs.count(migrationLine), 0);
}

TEST_F(LinkStorePersistenceTest, TheSavedTreeIsTheTreeAsItWasAtTheSave)
{
    auto store = open();
    store->setLinks({webLink(QStringLiteral("saved")), test::group(QStringLiteral("G"))});
    store->saveLinks(false);
    // Changed in memory, not saved: the save still holds its own copy, whenever and on
    // whichever thread it is encoded.
    store->setLinks({webLink(QStringLiteral("not saved"))});
    const std::optional<std::vector<LinkItem>> stored = test::storedTree(defaults(), *store);
    ASSERT_TRUE(stored);
    EXPECT_EQ(test::names(*stored), QStringList({QStringLiteral("saved"), QStringLiteral("G")}));
    // The check above could be met by a tree still held in memory. Flushing and dropping the
    // instance makes the next one depend on the encoded form.
    ASSERT_TRUE(defaults().flush());
    Defaults::resetForTesting();
    const std::optional<std::vector<LinkItem>> reread = test::storedTree(defaults(), *store);
    ASSERT_TRUE(reread);
    EXPECT_EQ(test::names(*reread), QStringList({QStringLiteral("saved"), QStringLiteral("G")}));
}

} // namespace
} // namespace marbletray
