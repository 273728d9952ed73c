#include "platform/AppEvents.h"
#include "platform/files/WriteRecords.h"
#include "support/KilledWrite.h"
#include "sync/SyncStoreFixture.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <functional>

#include <sys/stat.h>

namespace marbletray {
namespace {

using test::byName;
using test::webLink;

class LinkStoreSyncMergeTest : public test::SyncStoreFixture
{
protected:
    /// A peer's file with a note that has a member: what the tree cannot hold.
    static QByteArray fileWithANotesMember()
    {
        LinkItem note = LinkItem::makeNote(QStringLiteral("Peer note"));
        note.children = std::vector<LinkItem>{webLink(QStringLiteral("under note"))};
        return encode(peerDocument({note}));
    }

    /// The copy in the backup folder of what `bytes` leave out, made by a store that merged
    /// them; its path.
    QString keptCopy(const QByteArray& bytes = fileWithANotesMember())
    {
        auto store = makeStore(false);
        store->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));
        EXPECT_EQ(store->keptAsideFiles().size(), 1);
        return store->keptAsideFiles().value(0);
    }

    /// A store started on the backup folder as it is, once it has listed what it found there.
    std::unique_ptr<LinkStore> listedStore()
    {
        auto store = makeStore(false);
        QSignalSpy changed(store.get(), &LinkStore::keptAsideFilesChanged);
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, waitMs));
        return store;
    }
};

/// What a remote file does to a store that holds one link of its own and has written once.
struct MergeCase
{
    const char* name;
    /// The file to merge, made from the peer document the case may change.
    std::function<QByteArray(LinkStore&, ExportData&)> file;
    bool merged;
    bool recordsStamp;   ///< the file was looked at: its stamp is now the one last seen
    const char* logLine; ///< a line that must appear (or none)
};

class LinkStoreSyncMergeRuleTest : public LinkStoreSyncMergeTest,
                                   public ::testing::WithParamInterface<MergeCase>
{};

TEST_P(LinkStoreSyncMergeRuleTest, DecidesWhetherTheFileIsMerged)
{
    auto store = makeStore(false);
    store->addLink(webLink(QStringLiteral("Mine")));
    const auto before = store->links();
    const auto lastKnownBefore = LinkStoreTestAccess::lastKnown(*store);
    ExportData doc = peerDocument({webLink(QStringLiteral("Theirs"))});
    const QByteArray bytes = GetParam().file(*store, doc);
    // A stamp unlike the file's now: the one recorded must be the one given with the bytes.
    FileStamp stamp;
    stamp.exists = true;
    stamp.inode = 4242;
    QSignalSpy notes(&AppEvents::instance(), &AppEvents::noteContentDidChange);

    store->mergeRemoteFileData(bytes, stamp, QStringLiteral("test"));

    EXPECT_EQ(byName(store->links(), QStringLiteral("Theirs")) != nullptr, GetParam().merged);
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Mine")));
    EXPECT_EQ(notes.count(), GetParam().merged ? 1 : 0);
    if (GetParam().merged) {
        EXPECT_EQ(store->lastImportedSyncHash(), LinkStore::sha256Hex(bytes));
        EXPECT_EQ(store->lastSyncedFromDevice(), QStringLiteral("Peer"));
        // With when the peer wrote it, for "Last change:" (whole seconds survive the file).
        ASSERT_TRUE(store->lastSyncedFromDeviceAt());
        EXPECT_EQ(store->lastSyncedFromDeviceAt()->toSecsSinceEpoch(), doc.exportDate.toSecsSinceEpoch());
        EXPECT_EQ(logs.count(QStringLiteral("Merge depuis fichier de synchro réussi")), 1);
    } else {
        EXPECT_EQ(store->links(), before);
    }
    if (GetParam().logLine) {
        EXPECT_EQ(logs.count(QString::fromUtf8(GetParam().logLine)), 1);
    }
    // The stamp of the bytes given, not of whatever lies in the folder; a file ignored
    // whole leaves even that alone.
    EXPECT_EQ(LinkStoreTestAccess::lastKnown(*store),
              GetParam().recordsStamp ? std::optional<FileStamp>(stamp) : lastKnownBefore);
}

/// A case's file: the peer document with a link at the bottom of a chain of groups, at `depth`.
std::function<QByteArray(LinkStore&, ExportData&)> linkAt(qint64 depth)
{
    return [depth](LinkStore&, ExportData& d) {
        d.links.push_back(
            LinkStore::makePortable({test::chainTo(depth, webLink(QStringLiteral("Deepest")))}).front());
        return test::encodeDocument(d);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreSyncMergeRuleTest,
    ::testing::Values(MergeCase{"PeerFile", [](LinkStore&, ExportData& d) { return test::encodeDocument(d); },
                                true, true, nullptr},
                      MergeCase{"NotADocument", [](LinkStore&, ExportData&) { return QByteArray("[]"); },
                                false, false, nullptr},
                      // A copied configuration folder gives two machines one id: only our own last
                      // content is skipped.
                      MergeCase{"SameMachineIdOtherContent",
                                [](LinkStore& s, ExportData& d) {
                                    d.lastModifiedByMachineId = s.machineId();
                                    return test::encodeDocument(d);
                                },
                                true, true, nullptr},
                      MergeCase{"OwnLastWrite",
                                [](LinkStore& s, ExportData& d) {
                                    d.lastModifiedByMachineId = s.machineId();
                                    LinkStoreTestAccess::setLastWrittenChecksum(s, LinkStore::contentHash(d));
                                    return test::encodeDocument(d);
                                },
                                false, true, nullptr},
                      // This machine's id and content, but links its tree cannot hold under
                      // a link that is no group (put there by hand or by another program):
                      // what this machine writes never holds them, so the file is another's.
                      MergeCase{
                          "OwnIdAndContentWithMembersOutsideGroups",
                          [](LinkStore& s, ExportData& d) {
                              d.lastModifiedByMachineId = s.machineId();
                              LinkItem note = LinkItem::makeNote(QStringLiteral("Peer note"));
                              note.children = std::vector<LinkItem>{webLink(QStringLiteral("under note"))};
                              d.links.push_back(LinkStore::makePortable({note}).front());
                              const QByteArray bytes = test::encodeDocument(d);
                              LinkStoreTestAccess::setLastWrittenChecksum(
                                  s, LinkStore::decodeRemoteSyncFile(bytes, {}).contentHash);
                              return bytes;
                          },
                          true, true, "1 membre(s) d'un lien qui n'est pas un groupe écarté(s), gardé(s)"},
                      MergeCase{"SameBytesAgain",
                                [](LinkStore& s, ExportData& d) {
                                    const QByteArray bytes = test::encodeDocument(d);
                                    LinkStoreTestAccess::setLastImportedHash(s, LinkStore::sha256Hex(bytes));
                                    return bytes;
                                },
                                false, true, "Fichier de synchro déjà importé (hash identique) — ignoré"},
                      // Names and paths are not judged: what a peer's store holds is taken.
                      MergeCase{"LinkWithoutName",
                                [](LinkStore&, ExportData& d) {
                                    LinkItem unnamed = webLink(QString());
                                    d.links.push_back(LinkStore::makePortable({unnamed}).front());
                                    return test::encodeDocument(d);
                                },
                                true, true, nullptr},
                      // A peer's store may hold more levels than an import takes.
                      MergeCase{"NestedPastTenLevels", linkAt(10), true, true, nullptr},
                      // A branch deeper than any tree holds costs only itself.
                      MergeCase{"NestedPastTheDepthLimit", linkAt(LinkItem::maxTreeDepth + 1), true, true,
                                "trop profonde(s) écartée(s), gardée(s)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreSyncMergeTest, APeerFileWithOneDeepBranchLosesOnlyThatBranch)
{
    auto store = makeStore(false);
    store->addLink(webLink(QStringLiteral("Mine")));
    LinkItem bottom = test::group(QStringLiteral("bottom"),
                                  {test::group(QStringLiteral("below"), {webLink(QStringLiteral("under"))})});
    const QByteArray bytes = encode(
        peerDocument({webLink(QStringLiteral("Theirs")), test::chainTo(LinkItem::maxTreeDepth, bottom)}));
    store->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));

    // Everything else of the file is merged, the deep branch's group kept empty.
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Theirs")));
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Mine")));
    const LinkItem* kept = byName(store->links(), QStringLiteral("bottom"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(store->getDepth(kept->id), LinkItem::maxTreeDepth);
    EXPECT_TRUE(kept->children && kept->children->empty());
    EXPECT_FALSE(byName(store->links(), QStringLiteral("below")));
    EXPECT_EQ(test::deepestDepth(store->links()), LinkItem::maxTreeDepth);
    EXPECT_EQ(store->lastImportedSyncHash(), LinkStore::sha256Hex(bytes));

    // The branch waits beside the import backups, with its members.
    const QStringList files =
        QDir(LinkStore::backupFolder()).entryList({QStringLiteral("marbletray-too-deep-*.mtexport")});
    ASSERT_EQ(files.size(), 1);
    QFile file(LinkStore::backupFolder() + QLatin1Char('/') + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ExportData> backup = ExportCoding::decode(file.readAll());
    ASSERT_TRUE(backup);
    EXPECT_EQ(test::names(backup->links), QStringList{QStringLiteral("below")});
    EXPECT_TRUE(byName(backup->links, QStringLiteral("under")));
    EXPECT_EQ(logs.count(QStringLiteral("1 branche(s) trop profonde(s) écartée(s), gardée(s)")), 1);

    // What this machine writes back is read whole by every machine.
    LinkCoding::ReadReport report;
    ASSERT_TRUE(
        ExportCoding::decode(store->exportJSON().data, nullptr, LinkCoding::DateSource::Own, &report));
    EXPECT_TRUE(report.tooDeep.empty());
}

TEST_F(LinkStoreSyncMergeTest, TheSameDeepBranchIsKeptOnceHoweverOftenItComes)
{
    auto clock = test::FakeClock::install(QDateTime::currentDateTimeUtc());
    const LinkItem deep = test::chainTo(
        LinkItem::maxTreeDepth,
        test::group(QStringLiteral("bottom"),
                    {test::group(QStringLiteral("below"), {webLink(QStringLiteral("under"))})}));
    const LinkItem theirs = webLink(QStringLiteral("Theirs"));
    const QStringList pattern{QStringLiteral("marbletray-too-deep-*.mtexport")};
    // Three deliveries of the peer's file, each merged afresh by a new start.
    for (int delivery = 0; delivery < 3; ++delivery) {
        auto store = makeStore(false);
        store->mergeRemoteFileData(encode(peerDocument({theirs, deep})), {}, QStringLiteral("test"));
        ASSERT_EQ(store->keptAsideFiles().size(), 1);
        EXPECT_TRUE(QFileInfo(store->keptAsideFiles().front())
                        .fileName()
                        .startsWith(QStringLiteral("marbletray-too-deep-")));
        clock->advanceMs(1500);
    }
    const QStringList files = QDir(LinkStore::backupFolder()).entryList(pattern);
    ASSERT_EQ(files.size(), 1);
    const QFileInfo kept(LinkStore::backupFolder() + QLatin1Char('/') + files.first());
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // Another branch is another file.
    auto store = makeStore(false);
    const LinkItem other =
        test::chainTo(LinkItem::maxTreeDepth,
                      test::group(QStringLiteral("other"),
                                  {test::group(QStringLiteral("x"), {webLink(QStringLiteral("y"))})}));
    store->mergeRemoteFileData(encode(peerDocument({theirs, deep, other})), {}, QStringLiteral("test"));
    EXPECT_EQ(QDir(LinkStore::backupFolder()).entryList(pattern).size(), 2);
}

/// What a link at the name of the copy of a deep branch leads to.
struct PlantedLinkCase
{
    const char* name;
    bool toAFile; ///< else to nothing, in a folder outside the backup folder
};

class LinkStoreKeptCopyTest : public LinkStoreSyncMergeTest,
                              public ::testing::WithParamInterface<PlantedLinkCase>
{};

// The copy is made in the backup folder, whatever someone put at its name: never through the
// link, so nothing outside the folder is made or written over.
TEST_P(LinkStoreKeptCopyTest, ALinkAtTheNameOfTheCopyIsReplacedNeverFollowed)
{
    const QByteArray bytes =
        encode(peerDocument({webLink(QStringLiteral("Theirs")),
                             test::chainTo(LinkItem::maxTreeDepth,
                                           test::group(QStringLiteral("bottom"),
                                                       {test::group(QStringLiteral("below"),
                                                                    {webLink(QStringLiteral("under"))})}))}));
    // The name the copy takes, from a first start; then a link takes that name.
    QString kept;
    {
        auto first = makeStore(false);
        first->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));
        ASSERT_EQ(first->keptAsideFiles().size(), 1);
        kept = first->keptAsideFiles().front();
    }
    ASSERT_TRUE(QFile::remove(kept));
    const QString outside = env.filesDir() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString target =
        outside + (GetParam().toAFile ? QStringLiteral("/precious") : QStringLiteral("/made"));
    if (GetParam().toAFile) {
        env.writeFile(QStringLiteral("outside/precious"), "mine");
    }
    ASSERT_TRUE(QFile::link(target, kept));

    auto store = makeStore(false);
    store->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));

    EXPECT_EQ(store->keptAsideFiles(), QStringList{kept});
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ExportData> copy = ExportCoding::decode(file.readAll());
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::names(copy->links), QStringList{QStringLiteral("below")});
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              GetParam().toAFile ? QStringList{QStringLiteral("precious")} : QStringList{});
    if (GetParam().toAFile) {
        QFile precious(target);
        ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
        EXPECT_EQ(precious.readAll(), QByteArray("mine"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreKeptCopyTest,
                         ::testing::Values(PlantedLinkCase{"LinkToNothing", false},
                                           PlantedLinkCase{"LinkToAFile", true}),
                         [](const auto& info) { return std::string(info.param.name); });

/// Links a file brings that the tree cannot hold, stored without `id` or `stableId`.
struct NoIdentityCase
{
    const char* name;
    LinkItem (*leftOutHolder)(); ///< the record whose members are left out
    const char* prefix;          ///< of the copy's name
    bool byImport;               ///< brought by an import of the file, else by its merge
};

class LinkStoreKeptOnceTest : public LinkStoreSyncMergeTest,
                              public ::testing::WithParamInterface<NoIdentityCase>
{};

/// `bytes` with the identities of the records named `names` (at any depth) taken out.
QByteArray withoutIdentities(const QByteArray& bytes, const QStringList& names)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(bytes.toStdString());
    std::function<void(nlohmann::ordered_json&)> strip = [&](nlohmann::ordered_json& links) {
        for (nlohmann::ordered_json& record : links) {
            if (names.contains(QString::fromStdString(record.value("name", std::string())))) {
                record.erase("id");
                record.erase("stableId");
            }
            if (record.contains("children") && record["children"].is_array()) {
                strip(record["children"]);
            }
        }
    };
    strip(document["links"]);
    const std::string text = document.dump(2);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Records without an identity get a new one at every read; the copy is named by what the file
// holds, so the same file brought three times is kept once.
TEST_P(LinkStoreKeptOnceTest, TheSameLeftOutLinksWithoutIdentitiesAreKeptOnce)
{
    auto clock = test::FakeClock::install(QDateTime::currentDateTimeUtc());
    const QByteArray bytes = withoutIdentities(
        encode(peerDocument({webLink(QStringLiteral("Theirs")), GetParam().leftOutHolder()})),
        {QStringLiteral("below"), QStringLiteral("under")});
    const QStringList pattern{QString::fromLatin1(GetParam().prefix) + QStringLiteral("*.mtexport")};
    for (int delivery = 0; delivery < 3; ++delivery) {
        auto store = makeStore(false);
        if (GetParam().byImport) {
            LinkStore::ImportError error;
            ASSERT_TRUE(store->importJSON(bytes, LinkStore::ImportMode::Merge, &error))
                << error.message.toStdString();
        } else {
            store->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));
        }
        ASSERT_EQ(store->keptAsideFiles().size(), 1);
        clock->advanceMs(1500);
    }
    const QStringList files = QDir(LinkStore::backupFolder()).entryList(pattern);
    ASSERT_EQ(files.size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    QFile file(LinkStore::backupFolder() + QLatin1Char('/') + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ExportData> copy = ExportCoding::decode(file.readAll());
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::names(copy->links), QStringList{QStringLiteral("below")});
}

LinkItem deepBottom()
{
    return test::chainTo(
        LinkItem::maxTreeDepth,
        test::group(QStringLiteral("bottom"),
                    {test::group(QStringLiteral("below"), {webLink(QStringLiteral("under"))})}));
}

LinkItem noteWithMembers()
{
    LinkItem note = LinkItem::makeNote(QStringLiteral("Peer note"));
    note.children =
        std::vector<LinkItem>{test::group(QStringLiteral("below"), {webLink(QStringLiteral("under"))})};
    return note;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreKeptOnceTest,
    ::testing::Values(
        NoIdentityCase{"TooDeepMerged", deepBottom, "marbletray-too-deep-", false},
        NoIdentityCase{"OutsideGroupsMerged", noteWithMembers, "marbletray-outside-groups-", false},
        NoIdentityCase{"TooDeepImported", deepBottom, "marbletray-too-deep-", true},
        NoIdentityCase{"OutsideGroupsImported", noteWithMembers, "marbletray-outside-groups-", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreSyncMergeTest, MembersOfAPeersLinkThatIsNotAGroupAreKeptAside)
{
    auto store = makeStore(false);
    LinkItem note = LinkItem::makeNote(QStringLiteral("Peer note"));
    note.children = std::vector<LinkItem>{webLink(QStringLiteral("under note"))};
    QSignalSpy keptAside(store.get(), &LinkStore::keptAsideFilesChanged);
    store->mergeRemoteFileData(encode(peerDocument({note})), {}, QStringLiteral("test"));

    const LinkItem* merged = byName(store->links(), QStringLiteral("Peer note"));
    ASSERT_TRUE(merged);
    EXPECT_FALSE(merged->children);
    const QStringList files =
        QDir(LinkStore::backupFolder()).entryList({QStringLiteral("marbletray-outside-groups-*.mtexport")});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(keptAside.count(), 1);
    EXPECT_EQ(store->keptAsideFiles(),
              QStringList{LinkStore::backupFolder() + QLatin1Char('/') + files.first()});
    QFile file(store->keptAsideFiles().front());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ExportData> backup = ExportCoding::decode(file.readAll());
    ASSERT_TRUE(backup);
    EXPECT_EQ(test::names(backup->links), QStringList{QStringLiteral("under note")});
    EXPECT_EQ(logs.count(QStringLiteral("1 membre(s) d'un lien qui n'est pas un groupe écarté(s), gardé(s)")),
              1);
}

TEST_F(LinkStoreSyncMergeTest, SettingsOnlyChangeIsMerged)
{
    auto store = makeStore(false);
    ExportData doc = peerDocument({webLink(QStringLiteral("Theirs"))});
    ExportGeneralSettings general;
    general.menuletIcon = QStringLiteral("star.fill");
    doc.generalSettings = general;
    doc.settingsModifiedAt = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    store->mergeRemoteFileData(encode(doc), {}, QStringLiteral("test"));
    ASSERT_EQ(Defaults::instance().stringValue(QStringLiteral("MenuletIcon")), QStringLiteral("star.fill"));

    // Same links (same checksum), newer settings.
    general.menuletIcon = QStringLiteral("bolt.fill");
    doc.generalSettings = general;
    doc.settingsModifiedAt = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
    store->mergeRemoteFileData(encode(doc), {}, QStringLiteral("test"));
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("MenuletIcon")), QStringLiteral("bolt.fill"));
    EXPECT_EQ(logs.count(QStringLiteral("déjà importé")), 0);
}

TEST_F(LinkStoreSyncMergeTest, FutureDatesAreTakenAsTheFileHoldsThem)
{
    auto store = makeStore(false);
    LinkItem ahead = webLink(QStringLiteral("Ahead"));
    const QDateTime future =
        QDateTime::fromSecsSinceEpoch(now().toSecsSinceEpoch() + 5LL * 365 * 86400, Qt::UTC);
    ahead.modifiedAt = future;
    ahead.createdAt = future;
    store->mergeRemoteFileData(encode(peerDocument({ahead})), {}, QStringLiteral("test"));
    const LinkItem* merged = byName(store->links(), QStringLiteral("Ahead"));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->modifiedAt, future);
}

TEST_F(LinkStoreSyncMergeTest, MergeThatLeavesLocalContentEqualArmsNoWrite)
{
    auto store = readyStore();
    // The file holds exactly this machine's content, written by a machine with another id:
    // nothing local is missing from it, so nothing is written back.
    store->addLink(webLink(QStringLiteral("Shared")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto doc = fileDocument();
            return doc && byName(doc->links, QStringLiteral("Shared")) && !store->isSavingToCloudSilently();
        },
        waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    ExportData doc = *fileDocument();
    doc.lastModifiedByMachineId = QString::fromLatin1(peerId);
    const QByteArray bytes = encode(doc);
    replace(bytes);
    logs.clear();
    store->mergeRemoteFileData(bytes, FileStamp::ofPath(m_file), QStringLiteral("test"));
    EXPECT_FALSE(store->isAutoSyncPending());

    // A local edit after it is armed.
    store->addLink(webLink(QStringLiteral("Later")));
    EXPECT_TRUE(store->isAutoSyncPending());
}

// Only a file that holds the copy's very bytes counts as the copy: whatever else lies at its
// name is left as it is, and the copy is made beside it.
TEST_F(LinkStoreSyncMergeTest, AnotherFileAtTheNameOfTheCopyIsNoCopy)
{
    LinkItem note = LinkItem::makeNote(QStringLiteral("Peer note"));
    note.children = std::vector<LinkItem>{webLink(QStringLiteral("under note"))};
    const QByteArray bytes = encode(peerDocument({note}));
    QString first;
    {
        auto store = makeStore(false);
        store->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));
        ASSERT_EQ(store->keptAsideFiles().size(), 1);
        first = store->keptAsideFiles().front();
    }
    const QStringList pattern{QStringLiteral("marbletray-outside-groups-*.mtexport")};
    for (const QByteArray& other :
         {QByteArray("x"), encode(peerDocument({webLink(QStringLiteral("Other"))}))}) {
        SCOPED_TRACE(other.left(20).toStdString());
        for (const QString& name : QDir(LinkStore::backupFolder()).entryList(pattern)) {
            QFile::remove(LinkStore::backupFolder() + QLatin1Char('/') + name);
        }
        QFile planted(first);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(other);
        planted.close();

        auto store = makeStore(false);
        store->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));
        ASSERT_EQ(store->keptAsideFiles().size(), 1);
        const QString kept = store->keptAsideFiles().front();
        EXPECT_NE(kept, first);
        EXPECT_TRUE(kept.endsWith(QStringLiteral("-2.mtexport"))) << kept.toStdString();
        QFile copy(kept);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        const std::optional<ExportData> document = ExportCoding::decode(copy.readAll());
        ASSERT_TRUE(document);
        EXPECT_EQ(test::names(document->links), QStringList{QStringLiteral("under note")});
        EXPECT_EQ(FileCoordinator::read(first).bytes, other) << "the other file is left as it is";
        // Brought again, the copy beside it is found by its bytes.
        auto again = makeStore(false);
        again->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));
        EXPECT_EQ(again->keptAsideFiles().back(), kept);
        EXPECT_EQ(QDir(LinkStore::backupFolder()).entryList(pattern).size(), 2);
    }
}

// The copies are listed from the backup folder at start, so a restart keeps them on the Sync
// tab; what a write of a copy killed midway left there goes.
TEST_F(LinkStoreSyncMergeTest, TheCopiesAreFoundInTheFolderAtStartAndLeftoversGo)
{
    LinkItem note = LinkItem::makeNote(QStringLiteral("Peer note"));
    note.children = std::vector<LinkItem>{webLink(QStringLiteral("under note"))};
    QString kept;
    {
        auto store = makeStore(false);
        store->mergeRemoteFileData(encode(peerDocument({note})), {}, QStringLiteral("test"));
        ASSERT_EQ(store->keptAsideFiles().size(), 1);
        kept = store->keptAsideFiles().front();
    }
    const QString folder = LinkStore::backupFolder();
    const QString keptName = QFileInfo(kept).fileName();
    const QString leftover =
        folder + QStringLiteral("/.") + keptName + QStringLiteral(".marbletray-temp-0123456789ab");
    const QString otherLeftover =
        folder + QStringLiteral("/.marbletray-backup.mtexport.marbletray-temp-0123456789ab");
    for (const QString& path : {leftover, otherLeftover, folder + QStringLiteral("/notes.txt")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    // Any age is a killed write's here: none is under way.
    Timings::current().syncTemporaryMaxAgeMs = 0;

    auto restarted = makeStore(false);
    QSignalSpy changed(restarted.get(), &LinkStore::keptAsideFilesChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, waitMs));
    EXPECT_EQ(restarted->keptAsideFiles(), QStringList{kept});
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(otherLeftover)) << "the backup written ahead is ours too";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What lies at a copy's name is listed only when it holds a copy by the rule the merge finds
// copies by: a document of exactly a copy's keys, in the very bytes this program writes.
TEST_F(LinkStoreSyncMergeTest, OnlyFilesThatHoldACopyAreListedAtStart)
{
    const QString kept = keptCopy();
    const QByteArray copy = FileCoordinator::read(kept).bytes;
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(copy.toStdString());
    auto dumped = [](const nlohmann::ordered_json& changed, int indent) {
        const std::string text = changed.dump(indent);
        return QByteArray(text.data(), qsizetype(text.size()));
    };
    nlohmann::ordered_json extraKey = document;
    extraKey["lastModifiedBy"] = "Peer";
    nlohmann::ordered_json versionText = document;
    versionText["version"] = "3";
    nlohmann::ordered_json linksObject = document;
    linksObject["links"] = nlohmann::ordered_json::object();
    const QByteArray others[] = {
        QByteArray(),
        QByteArray("x"),
        encode(peerDocument({webLink(QStringLiteral("Other"))})),
        dumped(extraKey, 2),
        dumped(versionText, 2),
        dumped(linksObject, 2),
        dumped(document, -1),    // the same document, not in this program's bytes
        copy + QByteArray("\n"), // the copy with more after it
    };
    const QString stem = kept.chopped(QStringLiteral(".mtexport").size());
    int variant = 2;
    for (const QByteArray& other : others) {
        writeBytes(stem + QLatin1Char('-') + QString::number(variant++) + QStringLiteral(".mtexport"), other);
    }

    auto restarted = listedStore();
    EXPECT_EQ(restarted->keptAsideFiles(), QStringList{kept});
}

// However many files lie at copies' names, a start reads only the newest of them.
TEST_F(LinkStoreSyncMergeTest, TheNewestCopiesAreListedUpToTheBound)
{
    const QString kept = keptCopy();
    const QByteArray copy = FileCoordinator::read(kept).bytes;
    ASSERT_TRUE(QFile::remove(kept));
    const int bound = LinkStoreTestAccess::maxListedKeptAside;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    QStringList planted;
    for (int i = 0; i < bound + 5; ++i) {
        const QString path = LinkStore::backupFolder() + QStringLiteral("/marbletray-too-deep-") +
                             QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')) +
                             QStringLiteral(".mtexport");
        writeBytes(path, copy);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime));
        planted << path;
    }

    auto restarted = listedStore();
    EXPECT_EQ(restarted->keptAsideFiles(), planted.mid(5));
}

/// A form of the data folder's path that names the same folder.
struct DataFolderFormCase
{
    const char* name;
    QString (*form)(const QString& dataHome);
};

class LinkStoreKeptListTest : public LinkStoreSyncMergeTest,
                              public ::testing::WithParamInterface<DataFolderFormCase>
{};

// A copy found at start and kept again since is one copy, listed once, by one path.
TEST_P(LinkStoreKeptListTest, EachCopyIsListedOnceWhateverFormTheDataFolderHas)
{
    env.setVar("XDG_DATA_HOME", GetParam().form(env.dataHome()));
    const QByteArray bytes = fileWithANotesMember();
    const QString kept = keptCopy(bytes);

    auto restarted = listedStore();
    restarted->mergeRemoteFileData(bytes, {}, QStringLiteral("test"));

    const QString clean =
        QDir::cleanPath(env.dataHome()) + QStringLiteral("/marbleTray/Backups/") + QFileInfo(kept).fileName();
    EXPECT_EQ(restarted->keptAsideFiles(), QStringList{clean});
    EXPECT_EQ(kept, clean);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreKeptListTest,
    ::testing::Values(DataFolderFormCase{"TrailingSlash",
                                         [](const QString& home) { return home + QLatin1Char('/'); }},
                      DataFolderFormCase{"DoubleSlash",
                                         [](const QString& home) {
                                             const qsizetype slash = home.lastIndexOf(QLatin1Char('/'));
                                             return home.left(slash) + QLatin1Char('/') + home.mid(slash);
                                         }},
                      DataFolderFormCase{"DotDot",
                                         [](const QString& home) {
                                             return home + QStringLiteral("/../") +
                                                    QFileInfo(home).fileName();
                                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// What writes into the backup folder left when they were killed goes while the program runs:
// of a copy, of a Replace's dated backup, of the copy of a replaced sync file, of the backup
// written ahead. Nobody else's file is taken, whatever its name looks like.
TEST_F(LinkStoreSyncMergeTest, LeftoversInTheBackupFolderGoWhileTheProgramRuns)
{
    const QString folder = LinkStore::backupFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString temporary = QStringLiteral(".marbletray-temp-0123456789ab");
    const QStringList ours{
        QStringLiteral(".marbletray-too-deep-0123456789abcdef-2.mtexport") + temporary,
        QStringLiteral(".marbletray-outside-groups-0123456789abcdef.mtexport") + temporary,
        QStringLiteral(".marbletray-backup-20260102-030405-678.mtexport") + temporary,
        QStringLiteral(".marbletray-sync-replaced-20260102-030405-678.mtexport") + temporary,
        QStringLiteral(".marbletray-backup.mtexport") + temporary,
        QStringLiteral(".marbletray-sync-kept-20260102-030405.mtexport") + temporary,
    };
    const QStringList others{
        QStringLiteral(".notes.txt") + temporary,
        QStringLiteral(".marbletray-backup-2026.mtexport") + temporary,
        QStringLiteral(".marbletray-backup-20260102-030405-678.json") + temporary,
        QStringLiteral(".marbletray-sync-replaced-2026010x-030405-678.mtexport") + temporary,
        QStringLiteral(".marbletray-too-deep-0123456789ABCDEF.mtexport") + temporary,
        QStringLiteral("marbletray-backup-20260102-030405-678.mtexport"),
    };
    for (const QString& name : ours + others) {
        writeBytes(folder + QLatin1Char('/') + name, "half");
    }
    // Young at start, as after a write killed just before it: they go once they are old.
    Timings::current().syncTemporaryMaxAgeMs = 500;

    auto store = makeStore(false);
    for (const QString& name : ours) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !QFileInfo::exists(folder + QLatin1Char('/') + name); }, waitMs))
            << name.toStdString();
    }
    for (const QString& name : others) {
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
    }
}

// A version of the sync file this machine kept aside (it arrived while a write took the file's
// name, and a newer version had the name by then) is read by the sync merge as any arriving
// version is: what is newer there comes in (a link added, a note's later text), its deletions
// hold, and nothing older comes back (a link renamed here since keeps its name, one deleted
// here stays deleted). It then goes whole to the backup folder, beside the copies a Replace
// keeps, and is named nowhere.
TEST_F(LinkStoreSyncMergeTest, AVersionKeptAsideIsMergedAsTheSyncMergeDoesThenMovedToTheBackups)
{
    const QDateTime earlier = now().addSecs(-3600);
    const QDateTime later = now().addSecs(-60);
    LinkItem renamed = webLink(QStringLiteral("Renamed here"), QStringLiteral("https://renamed.example/"));
    LinkItem deletedThere =
        webLink(QStringLiteral("Deleted there"), QStringLiteral("https://there.example/"));
    deletedThere.modifiedAt = earlier;
    LinkItem note = LinkItem::makeNote(QStringLiteral("Note"));
    note.noteContent = QStringLiteral("old text");
    note.modifiedAt = earlier;
    note.contentModifiedAt = earlier;
    LinkItem deletedHere = webLink(QStringLiteral("Deleted here"), QStringLiteral("https://here.example/"));
    {
        auto first = makeStore(false);
        first->setLinks({renamed, deletedThere, note, deletedHere});
        first->saveLinks(false);
        first->removeLink(*test::byName(first->links(), QStringLiteral("Deleted here")));
        ASSERT_EQ(first->links().size(), 3u);
    }
    LinkItem oldName = renamed;
    oldName.name = QStringLiteral("Old name");
    oldName.modifiedAt = earlier;
    LinkItem newText = note;
    newText.noteContent = QStringLiteral("new text");
    newText.contentModifiedAt = later;
    LinkItem cameBack = deletedHere;
    cameBack.modifiedAt = earlier;
    ExportData kept =
        peerDocument({oldName, newText, cameBack,
                      webLink(QStringLiteral("Added there"), QStringLiteral("https://added.example/"))});
    kept.deletedTombstones = LinkStore::Tombstones{{deletedThere.stableId, later}};
    const QByteArray keptBytes = encode(kept);

    // A write of this machine killed right after its exchange displaced that version, and a
    // newer one took the name before the next start.
    const QByteArray newest = encode(peerDocument({}));
    replace(newest);
    const QString staged = m_folder + QStringLiteral("/incoming.part");
    writeBytes(staged, keptBytes);
    ASSERT_TRUE(test::killedWrite("exchanged", m_file, staged));
    replace(newest);
    ASSERT_TRUE(LinkStore::backupFolder().isEmpty() || QDir(LinkStore::backupFolder()).isEmpty());

    auto store = makeStore();
    QStringList moved;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            moved = QDir(LinkStore::backupFolder())
                        .entryList({QStringLiteral("marbletray-sync-kept-*")}, QDir::Files);
            return !moved.isEmpty();
        },
        waitMs));
    ASSERT_TRUE(test::drainSyncWorker());

    const std::vector<LinkItem>& links = store->links();
    EXPECT_TRUE(test::byName(links, QStringLiteral("Renamed here")));
    EXPECT_FALSE(test::byName(links, QStringLiteral("Old name")));
    EXPECT_FALSE(test::byName(links, QStringLiteral("Deleted there")));
    EXPECT_FALSE(test::byName(links, QStringLiteral("Deleted here")));
    EXPECT_TRUE(test::byName(links, QStringLiteral("Added there")));
    ASSERT_TRUE(test::byName(links, QStringLiteral("Note")));
    EXPECT_EQ(test::byName(links, QStringLiteral("Note"))->noteContent, QStringLiteral("new text"));
    // The sync file's own bookkeeping is not the kept version's.
    EXPECT_NE(store->lastImportedSyncHash(), LinkStore::sha256Hex(keptBytes));

    ASSERT_EQ(moved.size(), 1);
    EXPECT_TRUE(WriteRecords::isKeptAsideOf(moved.first(), QStringLiteral("marbletray-sync.mtexport")));
    EXPECT_EQ(FileCoordinator::read(LinkStore::backupFolder() + QLatin1Char('/') + moved.first()).bytes,
              keptBytes);
    const QStringList left = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("marbletray-sync.mtexport")});
    EXPECT_TRUE(store->syncVersionsKeptAside().isEmpty());
    // What it brought goes on to every machine with the next write.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<ExportData> written = fileDocument();
            return written && test::byName(written->links, QStringLiteral("Added there"));
        },
        waitMs));
    EXPECT_EQ(test::byName(fileDocument()->links, QStringLiteral("Note"))->noteContent,
              QStringLiteral("new text"));
    EXPECT_FALSE(test::byName(fileDocument()->links, QStringLiteral("Deleted there")));
    EXPECT_EQ(logs.count(QStringLiteral("fusionnée, puis rangée dans ") + LinkStore::backupFolder()), 1);
}

} // namespace
} // namespace marbletray
