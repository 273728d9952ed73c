#include "platform/Strings.h"
#include "platform/files/FileLock.h"
#include "platform/look/PlainText.h"
#include "support/AnotherUsersLink.h"
#include "support/InstalledStrings.h"
#include "support/LargeExports.h"
#include "support/TemporaryNameHook.h"
#include "sync/ExportLimit.h"
#include "sync/SyncStoreFixture.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbletray {
namespace {

using Access = LinkStoreTestAccess;
using test::byName;
using test::names;
using test::webLink;

using test::cancelLine;
const QString conflictLine =
    QStringLiteral("Fichier de synchro modifié pendant l'autosync — re-planification");

class LinkStoreSyncWriteTest : public test::SyncStoreFixture
{
protected:
    bool fileHolds(const QString& name) const
    {
        const auto doc = fileDocument();
        return doc && byName(doc->links, name);
    }

    /// A peer's file with a link and a branch deeper than a tree holds.
    static QByteArray peerFileWithADeepBranch()
    {
        return encode(peerDocument(
            {webLink(QStringLiteral("Theirs")),
             test::chainTo(
                 LinkItem::maxTreeDepth,
                 test::group(QStringLiteral("bottom"),
                             {test::group(QStringLiteral("below"), {webLink(QStringLiteral("under"))})}))}));
    }

    /// Queues a gate behind what the worker holds now; opened by `openGate`.
    void queueGate()
    {
        m_gate = std::make_shared<QSemaphore>(0);
        FileCoordinator::worker().start([gate = m_gate] { gate->acquire(); });
    }
    void openGate()
    {
        if (m_gate) {
            m_gate->release();
            m_gate.reset();
        }
    }
    void TearDown() override
    {
        openGate();
        SyncStoreFixture::TearDown();
    }

    std::shared_ptr<QSemaphore> m_gate;
};

TEST_F(LinkStoreSyncWriteTest, EditReachesTheFileAndIsNotEchoed)
{
    auto store = settledStore();
    Timings::current().autoSyncDelayMs = 10;
    store->addLink(webLink(QStringLiteral("Edited")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Edited")) && !store->isSavingToCloudSilently(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    const FileStamp written = FileStamp::ofPath(m_file);
    EXPECT_EQ(store->lastWrittenSyncChecksum(), LinkStore::contentHash(*fileDocument()));
    EXPECT_EQ(Access::lastKnown(*store), written);
    EXPECT_FALSE(store->lastSyncError());
    EXPECT_TRUE(store->cloudSyncLastSyncDate());
    // Our own file coming back through the watcher and the checks is not merged nor rewritten.
    for (int round = 0; round < 5; ++round) {
        Access::check(*store, true);
        ASSERT_TRUE(test::drainSyncWorker());
        QTest::qWait(20);
    }
    EXPECT_EQ(FileStamp::ofPath(m_file), written);
    EXPECT_EQ(logs.count(QStringLiteral("Merge fichier distant")), 0);
}

// A large tree whose first group holds nearly all of it, as one big folder first does: the
// hash this machine records of its file is the file's own as any machine reads it, so the
// file is not written again, and its checksum is that of its links.
TEST_F(LinkStoreSyncWriteTest, AFileWithABigFirstGroupIsRecordedAsItReadsAndNotRewritten)
{
    auto store = settledStore();
    Timings::current().autoSyncDelayMs = 10;
    std::vector<LinkItem> members;
    for (int n = 0; n < 6000; ++n) {
        members.push_back(webLink(QStringLiteral("member %1").arg(n)));
    }
    store->addLink(test::group(QStringLiteral("Big folder"), std::move(members)));
    store->moveLinks({qint64(store->links().size()) - 1}, 0);
    store->addLink(webLink(QStringLiteral("Kept")));
    store->addLink(webLink(QStringLiteral("Edited")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Edited")) && !store->isSavingToCloudSilently(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    ASSERT_EQ(store->links().front().name, QStringLiteral("Big folder"));
    const FileStamp written = FileStamp::ofPath(m_file);
    const std::optional<ExportData> document = fileDocument();
    ASSERT_TRUE(document) << "the file reads";
    EXPECT_EQ(store->lastWrittenSyncChecksum(), LinkStore::contentHash(*document));
    EXPECT_EQ(LinkStore::decodeRemoteSyncFile(fileBytes(), written).contentHash,
              store->lastWrittenSyncChecksum());
    EXPECT_EQ(document->checksum,
              LinkStore::sha256Hex(LinkCoding::encodeLinks(document->links, LinkCoding::checksumEncoder())));
    for (int round = 0; round < 3; ++round) {
        Access::check(*store, true);
        ASSERT_TRUE(test::drainSyncWorker());
        QTest::qWait(20);
    }
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_EQ(FileStamp::ofPath(m_file), written);
}

TEST_F(LinkStoreSyncWriteTest, AnotherFolderGetsTheFileAtOnce)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Kept")));
    store->saveToCloud(0, [](std::optional<CloudSyncError>) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileHolds(QStringLiteral("Kept")); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    Timings::current().autoSyncDelayMs = 10;

    // An empty folder: the file appears there without any further edit.
    const QString other = env.filesDir() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    store->setSyncFolderPath(other);
    m_file = other + QStringLiteral("/marbletray-sync.mtexport");
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileHolds(QStringLiteral("Kept")); }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSyncBusy(); }, waitMs));
    EXPECT_FALSE(store->lastSyncError());
}

/// Arming refused by each guard, and let through when they all pass.
struct ArmCase
{
    const char* name;
    std::function<void(LinkStore&)> before;
    bool armed;
};

class LinkStoreArmGuardTest : public LinkStoreSyncWriteTest, public ::testing::WithParamInterface<ArmCase>
{};

TEST_P(LinkStoreArmGuardTest, ArmsOnlyWhenSyncCanWrite)
{
    auto store = settledStore();
    ASSERT_FALSE(store->isAutoSyncPending());
    GetParam().before(*store);
    store->scheduleAutoSync();
    EXPECT_EQ(store->isAutoSyncPending(), GetParam().armed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreArmGuardTest,
    ::testing::Values(ArmCase{"AllGuardsPass", [](LinkStore&) {}, true},
                      ArmCase{"SyncOff", [](LinkStore& s) { s.setAutoSyncEnabled(false); }, false},
                      ArmCase{"FolderUnavailable",
                              [](LinkStore& s) { s.setCloudSyncAvailableForTesting(false); }, false},
                      ArmCase{"MergeUnderWay", [](LinkStore& s) { s.setAutoSyncingFromFile(true); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreSyncWriteTest, WriteFiredBeforeTheInitialCheckIsDroppedThenArmedAgain)
{
    Timings::current().syncInitialWaitMissingMs = 600000;
    auto store = makeStore();
    store->addLink(webLink(QStringLiteral("Early")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logs.count(QStringLiteral("AutoSync reporté — check initial pas encore terminé")) > 0; },
        waitMs));
    EXPECT_FALSE(QFileInfo::exists(m_file));
    // The peer's file ends the initial phase; the edit is not stranded.
    replace(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileHolds(QStringLiteral("Early")); }, waitMs));
    EXPECT_TRUE(fileHolds(QStringLiteral("Theirs")));
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Theirs")));
}

/// How a sync folder missing when the program starts comes into being.
struct LateFolderCase
{
    const char* name;
    /// Makes `late` lead to `ready`, a folder holding a peer's sync file.
    std::function<bool(const QString& late, const QString& ready)> appear;
    /// Done before the start: a link to a folder that does not exist yet.
    std::function<bool(const QString& late, const QString& ready)> prepare;
};

class LinkStoreLateFolderTest : public LinkStoreSyncWriteTest,
                                public ::testing::WithParamInterface<LateFolderCase>
{};

TEST_P(LinkStoreLateFolderTest, IsWaitedForThenSyncsBothWays)
{
    // Only the folder watcher and the periodic check can find it: no other wake-up.
    Timings::current().syncPollIntervalMs = 50;
    const QString late = env.filesDir() + QStringLiteral("/mnt/share");
    const QString ready = env.root() + QStringLiteral("/elsewhere/share");
    ASSERT_TRUE(QDir().mkpath(ready));
    if (GetParam().prepare) {
        ASSERT_TRUE(GetParam().prepare(late, ready));
    }
    m_folder = late;
    m_file = late + QStringLiteral("/marbletray-sync.mtexport");
    Defaults::instance().setValue(QString::fromLatin1(SyncFolder::pathKey), late);
    auto store = makeStore(true, false);
    EXPECT_TRUE(store->isMonitoringSyncFile());
    EXPECT_TRUE(store->isWaitingForSyncFolder());
    store->addLink(webLink(QStringLiteral("Local")));
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo(late).isDir()) << "no stand-in is made for the folder";
    EXPECT_FALSE(store->lastSyncError());

    {
        QSaveFile peer(ready + QStringLiteral("/marbletray-sync.mtexport"));
        ASSERT_TRUE(peer.open(QIODevice::WriteOnly));
        peer.write(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
        ASSERT_TRUE(peer.commit());
    }
    ASSERT_TRUE(GetParam().appear(late, ready));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Local")) && fileHolds(QStringLiteral("Theirs")); }, waitMs));
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Theirs")));
    EXPECT_FALSE(store->isWaitingForSyncFolder());
    EXPECT_FALSE(store->lastSyncError());
}

bool renameInto(const QString& from, const QString& to)
{
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QDir().rename(from, to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreLateFolderTest,
    ::testing::Values(
        // A share mounted (moved into place whole) where nothing was, its parent missing too.
        LateFolderCase{"FolderAndParentAppear",
                       [](const QString& late, const QString& ready) { return renameInto(ready, late); },
                       {}},
        LateFolderCase{"LinkToTheFolderAppears",
                       [](const QString& late, const QString& ready) {
                           return QDir().mkpath(QFileInfo(late).absolutePath()) && QFile::link(ready, late);
                       },
                       {}},
        // The link is there from the start; its target comes later, out of sight of any
        // folder watched.
        LateFolderCase{"TargetOfTheLinkAppears",
                       [](const QString&, const QString& ready) {
                           return QDir().rename(ready, ready + QStringLiteral("-mounted"));
                       },
                       [](const QString& late, const QString& ready) {
                           return QDir().mkpath(QFileInfo(late).absolutePath()) &&
                                  QFile::link(ready + QStringLiteral("-mounted"), late);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

/// How a sync folder that was there stops taking writes.
struct GoneFolderCase
{
    const char* name;
    std::function<bool(const QString& folder)> takeAway;
    std::function<bool(const QString& folder)> giveBack;
};

class LinkStoreGoneFolderTest : public LinkStoreSyncWriteTest,
                                public ::testing::WithParamInterface<GoneFolderCase>
{};

TEST_P(LinkStoreGoneFolderTest, WriteWaitsQuietlyForItsReturn)
{
    if (std::string(GetParam().name) == "ReadOnly" && ::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    Timings::current().syncPollIntervalMs = 50;
    auto store = readyStore();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(m_file) && !store->isSavingToCloudSilently() &&
                   !store->isAutoSyncPending();
        },
        waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    ASSERT_TRUE(GetParam().takeAway(m_folder));

    store->addLink(webLink(QStringLiteral("WhileAway")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isWaitingForSyncFolder(); }, waitMs));
    QTest::qWait(200);
    EXPECT_FALSE(store->lastSyncError());
    EXPECT_EQ(logs.count(QStringLiteral("Autosync write failed")), 0);

    ASSERT_TRUE(GetParam().giveBack(m_folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileHolds(QStringLiteral("WhileAway")); }, waitMs));
    EXPECT_FALSE(store->isWaitingForSyncFolder());
    EXPECT_FALSE(store->lastSyncError());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreGoneFolderTest,
    ::testing::Values(
        GoneFolderCase{"Unmounted",
                       [](const QString& f) { return QDir().rename(f, f + QStringLiteral("-away")); },
                       [](const QString& f) { return QDir().rename(f + QStringLiteral("-away"), f); }},
        GoneFolderCase{
            "ReadOnly", [](const QString& f) { return ::chmod(QFile::encodeName(f).constData(), 0555) == 0; },
            [](const QString& f) { return ::chmod(QFile::encodeName(f).constData(), 0755) == 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer's file brings a branch deeper than a tree holds, and the backup folder cannot take
// its copy: merging it would lose the branch here, and writing over it would lose it for every
// machine. Nothing is merged or written until the copy can be made; the check after that
// merges, and the write follows.
TEST_F(LinkStoreSyncWriteTest, AFileWhoseLeftOutLinksCannotBeKeptIsNeitherMergedNorWrittenOver)
{
    auto store = settledStore();
    const QString backups = LinkStore::backupFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backups).absolutePath()));
    {
        QFile blocker(backups);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray peer = peerFileWithADeepBranch();
    replace(peer);
    store->addLink(webLink(QStringLiteral("Local")));

    // The automatic write waits, and says why.
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(fileBytes(), peer);
    EXPECT_TRUE(store->isSyncMergeHeld());
    EXPECT_FALSE(byName(store->links(), QStringLiteral("Theirs")));
    EXPECT_TRUE(store->syncFileProblem());
    EXPECT_FALSE(store->lastSyncError());

    // "Sync now" writes nothing either, and says what failed: keeping the links aside.
    std::optional<std::optional<CloudSyncError>> outcome;
    store->saveToCloud([&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->kind, CloudSyncError::Kind::LinksNotKeptAside);
    EXPECT_TRUE((*outcome)->errorDescription().contains(backups))
        << (*outcome)->errorDescription().toStdString();
    EXPECT_EQ(fileBytes(), peer);

    // The watcher has seen this version: the next check still tries the held merge again, and
    // now the copy can be made; the end of the hold says where.
    ASSERT_TRUE(QFile::remove(backups));
    QSignalSpy holdEnded(store.get(), &LinkStore::syncMergeHoldEnded);
    Access::setLastKnown(*store, FileStamp::ofPath(m_file));
    Access::check(*store, false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return byName(store->links(), QStringLiteral("Theirs")) != nullptr; }, waitMs));
    EXPECT_FALSE(store->isSyncMergeHeld());
    EXPECT_FALSE(store->syncFileProblem());
    const QStringList copies = QDir(backups).entryList({QStringLiteral("marbletray-too-deep-*.mtexport")});
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(holdEnded.size(), 1);
    EXPECT_EQ(holdEnded.first().first().toStringList(),
              QStringList{backups + QLatin1Char('/') + copies.first()});
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileHolds(QStringLiteral("Local")); }, waitMs));
    EXPECT_TRUE(fileHolds(QStringLiteral("Theirs")));
}

/// What this thread has read so far, in bytes (`rchar` of /proc/thread-self/io); none where
/// the system does not count it.
std::optional<qint64> bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            bool ok = false;
            const qint64 bytes = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(bytes) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Every name of a copy is taken by a large file of someone else's: the merge is held, and
// each check tries again. Looking through those files is the IO worker's work; the main
// thread, which draws the menu meanwhile, reads none of them.
TEST_F(LinkStoreSyncWriteTest, AHeldMergeLooksForItsCopyOffTheMainThread)
{
    if (!bytesReadByThisThread()) {
        GTEST_SKIP() << "/proc/thread-self/io does not count this thread's reads here";
    }
    const QByteArray peer = peerFileWithADeepBranch();
    // The names the copy would take, from a store that made it.
    QString first;
    {
        auto probe = makeStore(false);
        probe->mergeRemoteFileData(peer, {}, QStringLiteral("test"));
        ASSERT_EQ(probe->keptAsideFiles().size(), 1);
        first = probe->keptAsideFiles().front();
        probe->setLinks({});
        probe->saveLinks(false);
    }
    const QString stem = first.chopped(QStringLiteral(".mtexport").size());
    constexpr qint64 plantedSize = 1024 * 1024;
    QStringList planted{first};
    for (int variant = 2; variant <= 20; ++variant) {
        planted << stem + QLatin1Char('-') + QString::number(variant) + QStringLiteral(".mtexport");
    }
    for (const QString& path : std::as_const(planted)) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(QByteArray(plantedSize, 'x')), plantedSize);
    }
    auto store = settledStore();
    replace(peer);
    const qint64 before = *bytesReadByThisThread();

    Access::check(*store, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isSyncMergeHeld(); }, waitMs));
    // The watcher has seen this version: the next check tries again all the same.
    Access::check(*store, false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logs.count(QStringLiteral("Merge du fichier de synchro toujours en attente")) == 1; },
        waitMs));
    ASSERT_TRUE(test::drainSyncWorker());

    EXPECT_LT(*bytesReadByThisThread() - before, plantedSize);
    EXPECT_FALSE(byName(store->links(), QStringLiteral("Theirs")));
    EXPECT_EQ(fileBytes(), peer);

    // A name comes free: the next check keeps the copy there and merges.
    ASSERT_TRUE(QFile::remove(planted.back()));
    Access::check(*store, false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return byName(store->links(), QStringLiteral("Theirs")) != nullptr; }, waitMs));
    EXPECT_EQ(store->keptAsideFiles(), QStringList{planted.back()});
    EXPECT_FALSE(store->isSyncMergeHeld());
}

/// A sync file that is there but cannot be used.
struct UnusableFileCase
{
    const char* name;
    std::function<QByteArray(const QByteArray& valid)> bytes;
    bool newer;
    /// Larger than any machine reads: not read whole until the user agreed to replace it.
    bool tooLarge = false;
};

void PrintTo(const UnusableFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkStoreUnusableFileTest : public LinkStoreSyncWriteTest,
                                  public ::testing::WithParamInterface<UnusableFileCase>
{};

TEST_P(LinkStoreUnusableFileTest, IsWrittenOverOnlyAfterTheUserAgreedAndABackup)
{
    auto store = settledStore();
    const QByteArray hostile = GetParam().bytes(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    replace(hostile);
    store->addLink(webLink(QStringLiteral("Local")));
    const QString why =
        GetParam().tooLarge
            ? ExportLimit::fileTooLargeText(hostile.size())
            : Strings::text(GetParam().newer ? QStringLiteral("cloudSync.problem.newerFormat")
                                             : QStringLiteral("cloudSync.problem.unreadable"));

    // The automatic write waits and says why.
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(fileBytes(), hostile);
    EXPECT_EQ(store->syncFileProblem(), why);
    EXPECT_FALSE(store->lastSyncError());
    EXPECT_FALSE(byName(store->links(), QStringLiteral("Theirs")));

    // "Sync now" does not write over it unasked.
    std::optional<std::optional<CloudSyncError>> outcome;
    store->saveToCloud([&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->kind,
              GetParam().newer ? CloudSyncError::Kind::FileNewer : CloudSyncError::Kind::FileUnusable);
    EXPECT_EQ((*outcome)->errorDescription(), why);
    EXPECT_EQ(fileBytes(), hostile);

    // Agreed: a copy first, then this machine's document.
    const FileStamp asked = (*outcome)->stamp;
    EXPECT_EQ(asked, FileStamp::ofPath(m_file));
    outcome.reset();
    store->replaceUnusableSyncFile(asked, [&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    EXPECT_FALSE(*outcome) << (*outcome)->errorDescription().toStdString();
    EXPECT_TRUE(fileHolds(QStringLiteral("Local")));
    EXPECT_FALSE(store->syncFileProblem());
    const QDir backups(LinkStore::backupFolder());
    const QStringList copies = backups.entryList({QStringLiteral("marbletray-sync-replaced-*")}, QDir::Files);
    if (hostile.isEmpty()) {
        EXPECT_TRUE(copies.isEmpty());
    } else {
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(
            FileCoordinator::read(backups.filePath(copies.first()), ExportLimit::maxKeptCopyBytes).bytes,
            hostile);
        EXPECT_EQ(QFileInfo(backups.filePath(copies.first())).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
    }
}

// A file that changes after the user was asked about replacing it (one arriving in place,
// written on as it comes) may still be arriving: the replace agreed to writes nothing and keeps
// no copy of part of it, and says why; the file is as it was left.
TEST_P(LinkStoreUnusableFileTest, AFileThatChangedSinceTheQuestionIsNotReplaced)
{
    const test::InstalledStrings strings;
    auto store = settledStore();
    const QByteArray hostile = GetParam().bytes(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    replace(hostile);
    store->addLink(webLink(QStringLiteral("Local")));

    std::optional<std::optional<CloudSyncError>> outcome;
    store->saveToCloud([&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    ASSERT_TRUE(*outcome);
    const FileStamp asked = (*outcome)->stamp;
    ASSERT_TRUE(asked.exists);

    // More of it arrives, in place, while the question is up.
    {
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(QByteArray(4096, '\0')), 4096);
    }
    const QByteArray grown = hostile + QByteArray(4096, '\0');
    const FileStamp now = FileStamp::ofPath(m_file);
    ASSERT_EQ(now.inode, asked.inode);
    ASSERT_NE(now, asked);

    outcome.reset();
    store->replaceUnusableSyncFile(asked, [&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    ASSERT_TRUE(*outcome) << "replaced";
    EXPECT_EQ((*outcome)->kind, CloudSyncError::Kind::FileChanging);
    EXPECT_TRUE((*outcome)->errorDescription().contains(QStringLiteral("may still be arriving")))
        << (*outcome)->errorDescription().toStdString();
    EXPECT_EQ(FileStamp::ofPath(m_file), now);
    EXPECT_EQ(fileBytes(), grown);
    EXPECT_TRUE(QDir(LinkStore::backupFolder())
                    .entryList({QStringLiteral("marbletray-sync-replaced-*")}, QDir::Files)
                    .isEmpty());
}

// The same for a file that changes once the replace has looked at it, before its copy is made:
// nothing is copied or replaced.
TEST_P(LinkStoreUnusableFileTest, AFileThatChangesAsItIsCopiedIsNotReplaced)
{
    const test::InstalledStrings strings;
    auto store = settledStore();
    const QByteArray hostile = GetParam().bytes(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    replace(hostile);
    store->addLink(webLink(QStringLiteral("Local")));

    std::optional<std::optional<CloudSyncError>> outcome;
    bool looked = false;
    QObject context;
    holdWorker();
    store->replaceUnusableSyncFile(FileStamp::ofPath(m_file),
                                   [&](std::optional<CloudSyncError> error) { outcome = error; });
    // Its answer comes back after the replace's look, which has then queued the copy.
    FileCoordinator::run(
        &context, [] { return true; }, [&looked](bool) { looked = true; });
    queueGate();
    releaseWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, waitMs));
    {
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(QByteArray(4096, '\0')), 4096);
    }
    const FileStamp now = FileStamp::ofPath(m_file);
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));

    ASSERT_TRUE(*outcome) << "replaced";
    EXPECT_EQ((*outcome)->kind, CloudSyncError::Kind::FileChanging);
    EXPECT_EQ(FileStamp::ofPath(m_file), now);
    EXPECT_EQ(fileBytes(), hostile + QByteArray(4096, '\0'));
    EXPECT_TRUE(QDir(LinkStore::backupFolder())
                    .entryList({QStringLiteral("marbletray-sync-replaced-*")}, QDir::Files)
                    .isEmpty());
}

QByteArray newerVersionOf(const QByteArray& valid)
{
    const QRegularExpression current(
        QStringLiteral("\"version\"\\s*:\\s*%1\\b").arg(ExportData::currentVersion));
    QString text = QString::fromUtf8(valid);
    EXPECT_TRUE(text.contains(current));
    text.replace(current, QStringLiteral("\"version\": %1").arg(ExportData::currentVersion + 1));
    return text.toUtf8();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreUnusableFileTest,
    ::testing::Values(
        UnusableFileCase{"Garbage",
                         [](const QByteArray&) {
                             return QByteArray("\x00\xff not a document",
                                               sizeof("\x00\xff not a document") - 1);
                         },
                         false},
        UnusableFileCase{"Empty", [](const QByteArray&) { return QByteArray(); }, false},
        UnusableFileCase{"HalfAFile", [](const QByteArray& valid) { return valid.left(valid.size() / 2); },
                         false},
        UnusableFileCase{"NotASyncDocument", [](const QByteArray&) { return QByteArray("{\"links\": 3}"); },
                         false},
        UnusableFileCase{"NestingBomb",
                         [](const QByteArray&) { return QByteArray(5000, '[') + QByteArray(5000, ']'); },
                         false},
        // A newer program's file is left alone even where it would decode.
        UnusableFileCase{"NewerFormat", newerVersionOf, true},
        // A peer's document that only its size keeps from being read.
        UnusableFileCase{"LargerThanAnyMachineReads", test::largerThanAnyMachineReads, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A sync file larger than any machine reads, put in the folder from outside, is said by a
// machine that only reads, as that and not as a failed read; it is not looked at again until it
// changes, and a file that reads in its place is merged.
TEST_F(LinkStoreSyncWriteTest, ASyncFileLargerThanAnyMachineReadsIsSaidByAMachineThatOnlyReads)
{
    const test::InstalledStrings strings;
    auto store = settledStore();
    const QByteArray peer = encode(peerDocument({webLink(QStringLiteral("Theirs"))}));
    const QByteArray large = test::largerThanAnyMachineReads(peer);
    replace(large);
    Access::check(*store, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isSyncFileTooLarge(); }, waitMs));
    const std::optional<QString> why = store->syncFileProblem();
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(QStringLiteral("The sync file takes 65 MiB, more than the 64 MiB")))
        << why->toStdString();
    EXPECT_FALSE(store->lastSyncError());
    EXPECT_EQ(logs.count(QStringLiteral("Check sync échoué")), 0);
    EXPECT_FALSE(byName(store->links(), QStringLiteral("Theirs")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isCheckingSyncFile(); }, waitMs));
    Access::check(*store, false);
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_EQ(logs.count(QStringLiteral("Fichier de synchro trop grand")), 1);

    replace(peer);
    Access::check(*store, false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return byName(store->links(), QStringLiteral("Theirs")) != nullptr; }, waitMs));
    EXPECT_FALSE(store->syncFileProblem());
}

// Links and notes past what any machine reads: nothing is written (such a file would stop sync
// on every machine) and nothing is lost; the store says so in words, naming the note to
// shorten. The tree is not encoded again however often a write is asked for, until it
// changes; once the note is shortened, the write that waited is made.
TEST_F(LinkStoreSyncWriteTest, LinksAndNotesPastTheLimitAreSaidAndEncodedAgainOnlyOnceTheTreeChanges)
{
    const test::InstalledStrings strings;
    const QString foundTooLarge = QStringLiteral("Liens et notes trop volumineux pour le fichier de synchro");
    auto store = settledStore();
    const QByteArray before = fileBytes();
    store->addLink(webLink(QStringLiteral("Local")));
    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(fileBytes(), before);
    const std::optional<QString> told = store->syncTooLarge();
    ASSERT_TRUE(told);
    for (const QString& words :
         {QStringLiteral("This computer’s links and notes take 65 MiB, more than the 64 MiB that marbleTray "
                         "reads"),
          QStringLiteral("is too large for the note editor"),
          PlainText::name(QStringLiteral("Pasted log"))}) {
        EXPECT_TRUE(told->contains(words)) << told->toStdString();
    }
    EXPECT_FALSE(store->lastSyncError());
    EXPECT_EQ(logs.count(foundTooLarge), 1);

    // Writes asked for again, and checks of the file as it is: the same tree, not encoded.
    for (int round = 0; round < 3; ++round) {
        store->saveToCloudSilently();
        Access::check(*store, true);
        ASSERT_TRUE(test::drainSyncWorker());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isCheckingSyncFile(); }, waitMs));
    }
    EXPECT_FALSE(store->isSavingToCloudSilently());
    EXPECT_EQ(logs.count(foundTooLarge), 1);

    // Another change: encoded again, and still too large.
    store->addLink(webLink(QStringLiteral("Another")));
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.count(foundTooLarge) == 2; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(fileBytes(), before);

    // The note shortened: the write that waited is made, and there is nothing more to say.
    Timings::current().autoSyncDelayMs = 10;
    LinkItem shortened = *byName(store->links(), QStringLiteral("Pasted log"));
    shortened.noteRTFData = QByteArray("{\\rtf1 shortened}");
    store->updateLink(shortened);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Another")) && !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_TRUE(fileHolds(QStringLiteral("Local")));
    EXPECT_TRUE(fileHolds(QStringLiteral("Pasted log")));
    EXPECT_FALSE(store->syncTooLarge());
    EXPECT_FALSE(store->lastSyncError());
}

/// A write of the sync file, automatic or asked for: started on `store`, it gives what says
/// that it has ended.
struct WriteCase
{
    const char* name;
    std::function<std::function<bool()>(LinkStore& store)> start;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

const WriteCase writeCases[] = {
    {"Automatic",
     [](LinkStore& store) -> std::function<bool()> {
         store.saveToCloudSilently();
         return [&store] { return !store.isSavingToCloudSilently(); };
     }},
    {"SyncNow",
     [](LinkStore& store) -> std::function<bool()> {
         auto ended = std::make_shared<bool>(false);
         store.saveToCloud([ended](const std::optional<CloudSyncError>&) { *ended = true; });
         return [ended] { return *ended; };
     }},
};

class LinkStoreTooLargeTreeTest : public LinkStoreSyncWriteTest,
                                  public ::testing::WithParamInterface<WriteCase>
{};

// The tree remembered as too large is the one that was encoded, not the one there when the
// answer comes: a note shortened while a write encodes the tree is a new tree, which the next
// automatic write encodes and writes. Remembered as the tree of the answer, the shortened note
// would never reach the other machines.
TEST_P(LinkStoreTooLargeTreeTest, ANoteShortenedWhileTheTreeIsEncodedIsWrittenNext)
{
    const test::InstalledStrings strings;
    auto store = settledStore();
    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    // A peer's version: merged when the write has read the file, right before it takes the
    // tree to encode.
    replace(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));

    holdWorker();
    const std::function<bool()> ended = GetParam().start(*store);
    queueGate(); // after the read, before the encode
    releaseWorker();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return byName(store->links(), QStringLiteral("Theirs")) != nullptr; }, waitMs));
    LinkItem shortened = *byName(store->links(), QStringLiteral("Pasted log"));
    shortened.noteRTFData = QByteArray("{\\rtf1 shortened}");
    store->updateLink(shortened);
    openGate();
    ASSERT_TRUE(QTest::qWaitFor(ended, waitMs));
    // What was encoded was too large, and said so.
    ASSERT_TRUE(store->syncTooLarge());
    EXPECT_FALSE(fileHolds(QStringLiteral("Pasted log")));

    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    const std::optional<ExportData> written = fileDocument();
    ASSERT_TRUE(written);
    const LinkItem* note = byName(written->links, QStringLiteral("Pasted log"));
    ASSERT_TRUE(note) << "the shortened note was not written";
    EXPECT_EQ(note->noteRTFData, shortened.noteRTFData);
    EXPECT_TRUE(byName(written->links, QStringLiteral("Theirs")));
    EXPECT_FALSE(store->syncTooLarge());
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreTooLargeTreeTest, ::testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

/// A sync file too large to keep a copy of: how large, and whether it grew so only after the
/// write had read it (and the user had been asked).
struct UncopiedFileCase
{
    const char* name;
    qint64 bytes;
    bool grownAfterTheRead;
};

void PrintTo(const UncopiedFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkStoreUncopiedFileTest : public LinkStoreSyncWriteTest,
                                  public ::testing::WithParamInterface<UncopiedFileCase>
{};

// A sync file past the bound of a copy is never replaced, even once the user agreed to replace
// it: no copy of it could be kept. The replace is refused, saying to move it out, and the file
// stays as it is, with no copy made; automatic sync leaves it too.
TEST_P(LinkStoreUncopiedFileTest, IsNeverReplacedEvenWhenTheUserAgreed)
{
    const test::InstalledStrings strings;
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Local")));
    if (GetParam().grownAfterTheRead) {
        // Of a size a copy is kept of when the write reads it.
        replace(test::largerThanAnyMachineReads(encode(peerDocument({webLink(QStringLiteral("Theirs"))}))));
    } else {
        ASSERT_TRUE(test::makeSparseFile(m_file, GetParam().bytes));
    }

    std::optional<std::optional<CloudSyncError>> outcome;
    holdWorker();
    // Agreed to as it is now, as after a "Sync now" that asked about it.
    store->replaceUnusableSyncFile(FileStamp::ofPath(m_file),
                                   [&](std::optional<CloudSyncError> error) { outcome = error; });
    queueGate(); // after the read, before the copy and the write
    releaseWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isSyncFileTooLarge(); }, waitMs));
    if (GetParam().grownAfterTheRead) {
        ASSERT_TRUE(test::makeSparseFile(m_file, GetParam().bytes));
    }
    const FileStamp before = FileStamp::ofPath(m_file);
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));

    ASSERT_TRUE(*outcome) << "replaced";
    EXPECT_EQ((*outcome)->kind, CloudSyncError::Kind::FileTooLargeToKeep);
    EXPECT_EQ((*outcome)->errorDescription(), ExportLimit::fileTooLargeText(GetParam().bytes));
    EXPECT_TRUE(
        (*outcome)->errorDescription().contains(QStringLiteral("Move it out of the sync folder yourself")));
    EXPECT_EQ(FileStamp::ofPath(m_file), before);
    EXPECT_EQ(QFileInfo(m_file).size(), GetParam().bytes);
    EXPECT_TRUE(QDir(LinkStore::backupFolder())
                    .entryList({QStringLiteral("marbletray-sync-replaced-*")}, QDir::Files)
                    .isEmpty());
    EXPECT_TRUE(store->isSyncFileTooLargeToKeep());
    EXPECT_EQ(store->syncFileProblem(), ExportLimit::fileTooLargeText(GetParam().bytes));

    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(FileStamp::ofPath(m_file), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreUncopiedFileTest,
    ::testing::Values(UncopiedFileCase{"OneBytePastTheBound", ExportLimit::maxKeptCopyBytes + 1, false},
                      UncopiedFileCase{"OneTebibyte", test::oneTebibyte, false},
                      UncopiedFileCase{"GrownPastTheBoundAfterTheRead", test::oneTebibyte, true}),
    [](const auto& info) { return std::string(info.param.name); });

/// A file-sync tool that brings a version of the sync file in while this machine writes it:
/// after the write looked at the file, right before the new version takes the name. It takes
/// no lock, and renames what it brings into place.
class SyncToolArrival final
{
    Q_DISABLE_COPY_MOVE(SyncToolArrival)

public:
    /// At the first write of `path`, `make` makes the version beside it and it is renamed in.
    SyncToolArrival(const QString& path, std::function<void(const QString& staged)> make)
        : m_path(path)
        , m_make(std::move(make))
        , m_hook(OwnTemporaryFile::Moment::Checked,
                 [this](const QByteArray& temporary) { bringIn(temporary); })
    {}

    /// The version brought in, as it was at its arrival; none until then.
    FileStamp stamp() const { return m_stamp; }
    bool arrived() const { return m_arrived; }

private:
    void bringIn(const QByteArray& temporary)
    {
        // Only the sync file's writes: the settings are written meanwhile too.
        const QString name = QFile::decodeName(temporary.mid(temporary.lastIndexOf('/') + 1));
        if (!OwnTemporaryFile::isOurs(name, QFileInfo(m_path).fileName()) || m_arrived.exchange(true)) {
            return;
        }
        const QString staged = QFileInfo(m_path).absolutePath() + QStringLiteral("/.incoming.part");
        m_make(staged);
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(m_path).constData()) != 0) {
            ADD_FAILURE() << "cannot bring the version in: " << std::strerror(errno);
            return;
        }
        m_stamp = FileStamp::ofPath(m_path);
    }

    const QString m_path;
    const std::function<void(const QString& staged)> m_make;
    std::atomic<bool> m_arrived{false};
    FileStamp m_stamp;
    test::TemporaryNameHook m_hook;
};

class LinkStoreArrivalTest : public LinkStoreSyncWriteTest, public ::testing::WithParamInterface<bool>
{};

// A sync file too large to keep a copy of that a sync tool brings in while "Sync now" writes,
// over the file the write read or where there was none, is never replaced: the write finds it
// in its place, reads the file again and says it is too large to keep, to be moved out by
// hand. It stays the same file, as large, and automatic sync leaves it too.
TEST_P(LinkStoreArrivalTest, AFileTooLargeToKeepACopyOfIsNeverReplaced)
{
    const test::InstalledStrings strings;
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Local")));
    const bool noFileBefore = GetParam();
    if (noFileBefore) {
        ASSERT_TRUE(QFile::remove(m_file));
    }
    const qint64 bytes = ExportLimit::maxKeptCopyBytes + 1;
    SyncToolArrival arrival(
        m_file, [bytes](const QString& staged) { ASSERT_TRUE(test::makeSparseFile(staged, bytes)); });

    std::optional<std::optional<CloudSyncError>> outcome;
    store->saveToCloud(2, [&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));

    ASSERT_TRUE(arrival.arrived());
    ASSERT_TRUE(*outcome) << "replaced";
    EXPECT_EQ((*outcome)->kind, CloudSyncError::Kind::FileTooLargeToKeep);
    EXPECT_EQ((*outcome)->errorDescription(), ExportLimit::fileTooLargeText(bytes));
    EXPECT_EQ(FileStamp::ofPath(m_file), arrival.stamp());
    EXPECT_EQ(QFileInfo(m_file).size(), bytes);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(m_file).fileName()})
        << "nothing of the write is left beside it";
    EXPECT_TRUE(store->isSyncFileTooLargeToKeep());

    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(FileStamp::ofPath(m_file), arrival.stamp());
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreArrivalTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WhereThereWasNone" : "OverTheFileRead";
});

// A peer's version that a sync tool brings in while "Sync now" writes is not written over:
// the write reads it, merges it and writes again, so both machines' links are in the file.
TEST_F(LinkStoreSyncWriteTest, APeersVersionThatArrivesWhileSyncNowWritesIsMergedNotLost)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Local")));
    const QByteArray peers = encode(peerDocument({webLink(QStringLiteral("Theirs"))}));
    SyncToolArrival arrival(m_file, [&peers](const QString& staged) {
        QFile file(staged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(peers), peers.size());
    });

    std::optional<std::optional<CloudSyncError>> outcome;
    store->saveToCloud(2, [&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));

    ASSERT_TRUE(arrival.arrived());
    EXPECT_FALSE(*outcome) << (*outcome)->errorDescription().toStdString();
    EXPECT_EQ(logs.count(QStringLiteral("Conflit pendant saveToCloud — nouveau cycle (")), 1);
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Theirs")));
    EXPECT_TRUE(fileHolds(QStringLiteral("Theirs")));
    EXPECT_TRUE(fileHolds(QStringLiteral("Local")));
    EXPECT_NE(FileStamp::ofPath(m_file), arrival.stamp());
}

TEST_F(LinkStoreSyncWriteTest, AFileThatReadsAgainEndsTheWait)
{
    auto store = settledStore();
    replace("half a docu");
    store->addLink(webLink(QStringLiteral("Local")));
    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->syncFileProblem().has_value(); }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));

    // The copy finished arriving: merged, and the write that waited is made.
    Timings::current().autoSyncDelayMs = 10;
    replace(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    Access::check(*store, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Local")) && fileHolds(QStringLiteral("Theirs")); }, waitMs));
    EXPECT_FALSE(store->syncFileProblem());
    EXPECT_FALSE(store->lastSyncError());
}

/// Who put the file at the sync file's name.
enum class PutBy
{
    Another,      ///< another user's own file, readable by all, moved there by them
    AnotherMoved, ///< another user moved a file of the user's there (an older export)
    TheUser,      ///< the user moved a file of theirs there
    Written,      ///< the file this machine wrote last, which the user then gave `fileMode`
    /// the same, and read again by the next start of the program
    WrittenBeforeAStart,
};

/// A file at the sync file's name in the sync folder, merged and written over by automatic sync.
struct SyncFileOwnerCase
{
    const char* name;
    mode_t folderMode; ///< of the sync folder
    PutBy putBy;
    mode_t fileMode; ///< of the file at the name
    mode_t after;    ///< of the file automatic sync writes in its place
};

void PrintTo(const SyncFileOwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Renames `from` to `to` in `folder` as `test::anotherUser` would, in a child process of that
/// uid and of the folder's group (as a member of a group share); as the test itself where it
/// cannot take another uid. 0 or the errno.
int renameAsAnotherUser(const QString& folder, const char* from, const char* to)
{
    if (test::whyNoOtherUsersLinks(folder)) {
        const QByteArray path = QFile::encodeName(folder) + '/';
        return ::rename((path + from).constData(), (path + to).constData()) == 0 ? 0 : errno;
    }
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        return errno;
    }
    // Opened before the uid is given up: the folders above it may be the test's alone.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return errno;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t group = st.st_gid;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(test::anotherUser) != 0) {
            ::_exit(125);
        }
        ::_exit(::renameat(dir, from, dir, to) == 0 ? 0 : errno);
    }
    ::close(dir);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return EIO;
    }
    return WEXITSTATUS(status);
}

class LinkStoreSyncFileOwnerTest : public LinkStoreSyncWriteTest,
                                   public ::testing::WithParamInterface<SyncFileOwnerCase>
{};

// In a folder others may write (a group share, or one everyone may write without the sticky
// bit), anyone may put a file at the sync file's name: their own, readable by all, or any file
// of the user's, such as an older export. Once merged, the file written with the user's links and
// notes is for the user alone, as a new one is: only the very file this machine last wrote (or
// read again as what it wrote last) passes on what the user gave it. In the user's own folder, no
// one else may put anything there, and the user's own file keeps what the user gave it.
TEST_P(LinkStoreSyncFileOwnerTest, TheMergedFileKeepsOnlyThePermissionsOfTheFileThisMachineWrote)
{
    const SyncFileOwnerCase& c = GetParam();
    auto store = settledStore();
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), c.folderMode), 0);
    const bool written = c.putBy == PutBy::Written || c.putBy == PutBy::WrittenBeforeAStart;
    if (written) {
        ASSERT_EQ(::chmod(QFile::encodeName(m_file).constData(), c.fileMode), 0);
        if (c.putBy == PutBy::WrittenBeforeAStart) {
            store.reset();
            store = settledStore();
        }
    } else {
        // Put in place whole, as anyone who may write the folder can.
        const QString staged = m_folder + QStringLiteral("/staged");
        {
            QFile file(staged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray peers = encode(peerDocument({webLink(QStringLiteral("Theirs"))}));
            ASSERT_EQ(file.write(peers), peers.size());
        }
        ASSERT_EQ(::chmod(QFile::encodeName(staged).constData(), c.fileMode), 0);
        std::optional<test::AnotherUsersLinks> anothers;
        if (c.putBy == PutBy::Another) {
            anothers.emplace(m_folder);
            ASSERT_TRUE(anothers->giveAway(staged)) << std::strerror(errno);
        }
        if (c.putBy == PutBy::AnotherMoved) {
            ASSERT_EQ(renameAsAnotherUser(m_folder, "staged", "marbletray-sync.mtexport"), 0);
        } else {
            ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(m_file).constData()),
                      0);
        }
    }
    store->addLink(webLink(QStringLiteral("Mine")));

    Timings::current().autoSyncDelayMs = 10;
    Access::check(*store, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return fileHolds(QStringLiteral("Mine")) && (written || fileHolds(QStringLiteral("Theirs"))) &&
                   !store->isSavingToCloudSilently() && !store->isAutoSyncPending();
        },
        waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(store->lastSyncError());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(m_file).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreSyncFileOwnerTest,
    ::testing::Values(
        SyncFileOwnerCase{"AnothersFileInAFolderEveryoneMayWrite", 0777, PutBy::Another, 0666, 0600},
        SyncFileOwnerCase{"AnothersFileInAGroupShare", 02770, PutBy::Another, 0666, 0600},
        SyncFileOwnerCase{"TheUsersOwnOtherFileMovedOntoTheNameInAFolderEveryoneMayWrite", 0777,
                          PutBy::AnotherMoved, 0644, 0600},
        SyncFileOwnerCase{"TheUsersOwnOtherFileMovedOntoTheNameInAGroupShare", 02770, PutBy::AnotherMoved,
                          0644, 0600},
        SyncFileOwnerCase{"TheFileLastWrittenInAFolderEveryoneMayWrite", 0777, PutBy::Written, 0640, 0640},
        SyncFileOwnerCase{"TheFileLastWrittenInAGroupShare", 02770, PutBy::Written, 0640, 0640},
        SyncFileOwnerCase{"TheFileLastWrittenReadAgainByTheNextStartInAGroupShare", 02770,
                          PutBy::WrittenBeforeAStart, 0640, 0640},
        SyncFileOwnerCase{"TheUsersOwnOtherFileInTheirOwnFolder", 0700, PutBy::TheUser, 0640, 0640}),
    [](const auto& info) { return std::string(info.param.name); });

/// A check that cancels an armed write arms it again when there is something to write.
struct CancelCase
{
    const char* name;
    bool edit;
    bool armedAfter;
};

class LinkStoreCancelledWriteTest : public LinkStoreSyncWriteTest,
                                    public ::testing::WithParamInterface<CancelCase>
{};

TEST_P(LinkStoreCancelledWriteTest, IsArmedAgainOnlyForNewContent)
{
    auto store = settledStore();
    if (GetParam().edit) {
        store->addLink(webLink(QStringLiteral("Edited")));
    } else {
        store->scheduleAutoSync();
    }
    ASSERT_TRUE(store->isAutoSyncPending());
    Access::check(*store, true);
    ASSERT_TRUE(test::drainSyncWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isCheckingSyncFile(); }, waitMs));
    EXPECT_EQ(logs.count(cancelLine), 1);
    EXPECT_EQ(store->isAutoSyncPending(), GetParam().armedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreCancelledWriteTest,
                         ::testing::Values(CancelCase{"LocalEdit", true, true},
                                           CancelCase{"NothingNew", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreSyncWriteTest, UnchangedContentTouchesNoFile)
{
    auto store = settledStore();
    const FileStamp before = FileStamp::ofPath(m_file);
    store->saveToCloudSilently();
    // The content is compared off the main thread, and the save ends there.
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(store->isSavingToCloudSilently());
    EXPECT_EQ(FileStamp::ofPath(m_file), before);
}

TEST_F(LinkStoreSyncWriteTest, SecondWriteWhileOneRunsIsArmedAgain)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Edited")));
    holdWorker();
    store->saveToCloudSilently();
    ASSERT_TRUE(store->isSavingToCloudSilently());
    store->saveToCloudSilently();
    EXPECT_EQ(logs.count(QStringLiteral("Autosync silencieux déjà en cours — re-planification dans 5s")), 1);
    EXPECT_TRUE(store->isAutoSyncPending());
    releaseWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_TRUE(fileHolds(QStringLiteral("Edited")));
}

TEST_F(LinkStoreSyncWriteTest, PeerVersionWrittenBetweenReadAndWriteIsNotLost)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Local")));
    LinkItem first = webLink(QStringLiteral("PeerFirst"));
    replace(encode(peerDocument({first})));

    holdWorker();
    store->saveToCloudSilently();
    queueGate(); // after the read, before the write
    releaseWorker();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return byName(store->links(), QStringLiteral("PeerFirst")) != nullptr; }, waitMs));
    // The peer writes again after we read; our write must not replace that version unread.
    replace(encode(peerDocument({first, webLink(QStringLiteral("PeerSecond"))})));
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    EXPECT_EQ(logs.count(conflictLine), 1);
    EXPECT_FALSE(fileHolds(QStringLiteral("Local")));
    EXPECT_TRUE(store->isAutoSyncPending());

    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    for (const char* name : {"Local", "PeerFirst", "PeerSecond"}) {
        EXPECT_TRUE(fileHolds(QString::fromLatin1(name))) << name;
    }
}

TEST_F(LinkStoreSyncWriteTest, AMergeThatKeepsOurTreeWritesItBackOverAPeersOrder)
{
    auto store = settledStore();
    Timings::current().autoSyncDelayMs = 10;
    store->addLink(webLink(QStringLiteral("First")));
    store->addLink(webLink(QStringLiteral("Second")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Second")) && !store->isSavingToCloudSilently(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    Timings::current().autoSyncDelayMs = 3600 * 1000;

    // A peer wrote our two links the other way round, in a document older than our edits:
    // the merge keeps our order, which is exactly what we wrote last.
    std::vector<LinkItem> reversed = store->links();
    std::reverse(reversed.begin(), reversed.end());
    ExportData peer = peerDocument(reversed);
    peer.exportDate = now().addSecs(-3600);
    replace(encode(peer));
    Access::check(*store, true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logs.count(QStringLiteral("Merge depuis fichier")) == 1; }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_EQ(names(store->links()), (QStringList{"First", "Second"}));
    ASSERT_TRUE(store->isAutoSyncPending());

    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
    const auto written = fileDocument();
    ASSERT_TRUE(written);
    EXPECT_EQ(names(written->links), (QStringList{"First", "Second"}));
}

TEST_F(LinkStoreSyncWriteTest, WriteInFlightForTheOtherDataSetDoesNothing)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Local")));
    const QByteArray before = fileBytes();
    holdWorker();
    store->saveToCloudSilently();
    DebugModeManager::shared().toggle();
    releaseWorker();
    ASSERT_TRUE(test::drainSyncWorker(4));
    EXPECT_FALSE(store->isSavingToCloudSilently());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/marbletray-sync-debug.mtexport")));
    EXPECT_FALSE(store->lastWrittenSyncChecksum());
}

/// Another process of this machine holds the sync folder's lock while a write comes.
struct LockHeldCase
{
    const char* name;
    bool manual;
};

class LinkStoreLockHeldTest : public LinkStoreSyncWriteTest,
                              public ::testing::WithParamInterface<LockHeldCase>
{};

TEST_P(LinkStoreLockHeldTest, WriteIsTriedAgainWhileReadsAndMergesGoOn)
{
    auto store = settledStore();
    Timings::current().autoSyncDelayMs = 10;
    Timings::current().syncLockRetryMs = 20;
    FileLock holder;
    ASSERT_EQ(holder.acquire(FileCoordinator::lockFilePath(m_folder), 0), FileLock::Result::Locked);

    store->addLink(webLink(QStringLiteral("Local")));
    std::optional<std::optional<CloudSyncError>> outcome;
    if (GetParam().manual) {
        store->saveToCloud([&](std::optional<CloudSyncError> error) { outcome = error; });
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logs.count(QStringLiteral("en cours d'écriture par un autre programme")) >= 2 ||
                   GetParam().manual;
        },
        waitMs));
    // A peer's version is read and merged meanwhile: the waiting write holds up no read.
    replace(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    Access::check(*store, true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return byName(store->links(), QStringLiteral("Theirs")) != nullptr; }, waitMs));
    EXPECT_FALSE(fileHolds(QStringLiteral("Local")));
    EXPECT_FALSE(outcome.has_value());
    EXPECT_FALSE(store->lastSyncError());

    holder.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileHolds(QStringLiteral("Local")) && fileHolds(QStringLiteral("Theirs")); }, waitMs));
    if (GetParam().manual) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
        EXPECT_FALSE(*outcome);
    }
    EXPECT_FALSE(store->lastSyncError());
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreLockHeldTest,
                         ::testing::Values(LockHeldCase{"Automatic", false}, LockHeldCase{"Manual", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreSyncWriteTest, LockHeldPastThePatienceIsReported)
{
    auto store = settledStore();
    Timings::current().syncLockRetryMs = 10;
    Timings::current().syncLockPatienceMs = 0;
    FileLock holder;
    ASSERT_EQ(holder.acquire(FileCoordinator::lockFilePath(m_folder), 0), FileLock::Result::Locked);
    store->addLink(webLink(QStringLiteral("Local")));
    const QString locked = Strings::text(QStringLiteral("cloudSync.error.locked"));

    std::optional<std::optional<CloudSyncError>> outcome;
    store->saveToCloud([&](std::optional<CloudSyncError> error) { outcome = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    EXPECT_EQ(*outcome, CloudSyncError::writeFailed(locked));

    store->saveToCloudSilently();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->lastSyncError().has_value(); }, waitMs));
    EXPECT_EQ(store->lastSyncError(), locked);
    EXPECT_FALSE(fileHolds(QStringLiteral("Local")));
}

/// Makes writes into the sync folder fail while it lives, the folder staying available: a
/// file-size limit, as a full disk would. (A read-only folder is no failure: sync waits.)
class FailingWrites
{
public:
    FailingWrites()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = 512; // room for the lock file, not for a document
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FailingWrites()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    struct rlimit m_saved = {};
    void (*m_handler)(int) = nullptr;
};

struct FailedWriteCase
{
    const char* name;
    bool manual;
};

class LinkStoreFailedWriteTest : public LinkStoreSyncWriteTest,
                                 public ::testing::WithParamInterface<FailedWriteCase>
{};

TEST_P(LinkStoreFailedWriteTest, KeepsTheOldFileWholeAndSaysSo)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("New")));
    // Let the settings document settle before writes start failing.
    QTest::qWait(50);
    const QByteArray before = fileBytes();
    std::optional<std::optional<CloudSyncError>> outcome;
    {
        FailingWrites failing;
        if (GetParam().manual) {
            store->saveToCloud(0, [&](std::optional<CloudSyncError> error) { outcome = error; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
        } else {
            // The retry every 30 s fails alike: written once.
            for (int attempt = 0; attempt < 3; ++attempt) {
                store->saveToCloudSilently();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
            }
        }
    }
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("marbletray-sync.mtexport")});
    if (GetParam().manual) {
        ASSERT_TRUE(*outcome);
        EXPECT_EQ((*outcome)->kind, CloudSyncError::Kind::WriteFailed);
        EXPECT_FALSE(store->lastSyncError()); // a manual save reports through its completion
    } else {
        EXPECT_TRUE(store->lastSyncError());
        EXPECT_EQ(logs.count(QStringLiteral("Autosync write failed")), 1);
        // Writes work again: said once.
        store->saveToCloudSilently();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isSavingToCloudSilently(); }, waitMs));
        EXPECT_FALSE(store->lastSyncError());
        EXPECT_EQ(logs.count(QStringLiteral("Autosync write works again")), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreFailedWriteTest,
                         ::testing::Values(FailedWriteCase{"Manual", true},
                                           FailedWriteCase{"Automatic", false}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A manual save whose file keeps changing: retried while retries are left.
struct ConflictCase
{
    const char* name;
    int retries;
    bool succeeds;
};

class LinkStoreManualConflictTest : public LinkStoreSyncWriteTest,
                                    public ::testing::WithParamInterface<ConflictCase>
{};

TEST_P(LinkStoreManualConflictTest, StartsOverWhileRetriesAreLeft)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Local")));
    LinkItem first = webLink(QStringLiteral("PeerFirst"));
    replace(encode(peerDocument({first})));
    std::optional<std::optional<CloudSyncError>> outcome;

    holdWorker();
    store->saveToCloud(GetParam().retries, [&](std::optional<CloudSyncError> error) { outcome = error; });
    queueGate();
    releaseWorker();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return byName(store->links(), QStringLiteral("PeerFirst")) != nullptr; }, waitMs));
    replace(encode(peerDocument({first, webLink(QStringLiteral("PeerSecond"))})));
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));

    EXPECT_EQ(!outcome->has_value(), GetParam().succeeds);
    EXPECT_EQ(logs.count(QStringLiteral("Conflit pendant saveToCloud — nouveau cycle (")),
              GetParam().retries > 0 ? 1 : 0);
    if (GetParam().succeeds) {
        EXPECT_TRUE(fileHolds(QStringLiteral("PeerSecond")));
        EXPECT_TRUE(fileHolds(QStringLiteral("Local")));
    } else {
        EXPECT_EQ(**outcome, CloudSyncError::writeFailed(
                                 Strings::text(QStringLiteral("cloudSync.error.repeatedConflict"))));
        EXPECT_FALSE(fileHolds(QStringLiteral("Local")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkStoreManualConflictTest,
                         ::testing::Values(ConflictCase{"NoRetryLeft", 0, false},
                                           ConflictCase{"OneRetry", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbletray
