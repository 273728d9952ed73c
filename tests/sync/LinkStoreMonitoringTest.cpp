#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/OwnTemporaryFile.h"
#include "platform/Strings.h"
#include "platform/TimerTypes.h"
#include "platform/Timings.h"
#include "platform/files/WriteRecords.h"
#include "platform/settings/Defaults.h"
#include "support/AnotherUsersLink.h"
#include "support/KilledWrite.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "sync/SyncFolderStatus.h"
#include "sync/SyncTestAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using Access = LinkStoreTestAccess;
using marbletray::test::waitMs;
using test::cancelLine;

class LinkStoreMonitoringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        m_saved = Timings::current();
        Timings::current().autoSyncDelayMs = 3600 * 1000; // armed writes stay armed
        Timings::current().syncWatchDebounceMs = 10;
        Timings::current().syncDownloadPollMs = 10;
        m_folder = env.filesDir() + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_file = m_folder + QStringLiteral("/marbletray-sync.mtexport");
    }
    void TearDown() override
    {
        Timings::current() = m_saved;
        DebugModeManager::shared().disableDebugMode();
    }

    void replace(const QByteArray& bytes) const
    {
        QSaveFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    /// A store with sync on and the folder chosen, monitoring started.
    std::unique_ptr<LinkStore> makeStore(bool chooseFolder = true)
    {
        Defaults& defaults = Defaults::instance();
        if (chooseFolder) {
            defaults.setValue(QString::fromLatin1(SyncFolder::pathKey), m_folder);
        }
        defaults.setValue(QStringLiteral("marbleTray_autoSyncEnabled"), true);
        return std::make_unique<LinkStore>(defaults);
    }

    test::TempEnvironment env;
    test::LogCapture logs;
    Timings m_saved;
    QString m_folder;
    QString m_file;
};

TEST_F(LinkStoreMonitoringTest, RunsOnlyWithSyncOnAndAFolder)
{
    auto store = makeStore(false);
    EXPECT_FALSE(store->isMonitoringSyncFile());
    store->setSyncFolderPath(m_folder);
    EXPECT_TRUE(store->isMonitoringSyncFile());
    store->setSyncFolderPath(m_folder); // a restart leaves one monitor
    EXPECT_TRUE(store->isMonitoringSyncFile());
    store->setAutoSyncEnabled(false);
    EXPECT_FALSE(store->isMonitoringSyncFile());
    store->setAutoSyncEnabled(true);
    EXPECT_TRUE(store->isMonitoringSyncFile());
    // A folder that is not there yet is waited for, never made.
    store->setSyncFolderPath(env.filesDir() + QStringLiteral("/unmounted"));
    EXPECT_TRUE(store->isMonitoringSyncFile());
    EXPECT_TRUE(store->isWaitingForSyncFolder());
    EXPECT_FALSE(QFileInfo::exists(env.filesDir() + QStringLiteral("/unmounted")));
    store->setSyncFolderPath(std::nullopt);
    EXPECT_FALSE(store->isMonitoringSyncFile());
    EXPECT_FALSE(store->isWaitingForSyncFolder());
}

TEST_F(LinkStoreMonitoringTest, ReadableFileEndsTheInitialPhaseByItsRead)
{
    replace("{}");
    auto store = makeStore();
    EXPECT_FALSE(store->isInitialSyncComplete());
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(store->isCheckingSyncFile());
    EXPECT_EQ(logs.count(QStringLiteral("Timeout attente")), 0);
    EXPECT_FALSE(store->lastSyncError());
}

TEST_F(LinkStoreMonitoringTest, StartRemovesAKilledWritesLeftoverFromTheFolder)
{
    replace("{}");
    ASSERT_TRUE(test::killedWrite("written", m_file));
    const QStringList left = test::temporaryNamesIn(test::entriesOf(m_folder));
    ASSERT_EQ(left.size(), 1);
    const QString leftover = m_folder + QLatin1Char('/') + left.first();
    // The user's own files, named as the temporaries of other programs are, and another
    // machine's temporary file, which a sync tool copied here: none is this machine's.
    const QString peers =
        m_folder + QStringLiteral("/.marbletray-sync.mtexport.marbletray-temp-0123456789ab");
    const QStringList others = {m_file + QStringLiteral(".backup"), m_file + QStringLiteral(".Ab12Cd"),
                                m_folder + QStringLiteral("/other.mtexport.Ab12Cd"), peers};
    for (const QString& file : others) {
        ASSERT_TRUE(QFile::copy(leftover, file));
    }

    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString& file : others) {
        EXPECT_TRUE(QFileInfo::exists(file))
            << "not a temporary file of this machine: " << file.toStdString();
    }
    EXPECT_EQ(logs.count(QStringLiteral("Fichiers temporaires abandonnés supprimés: 1")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("Removed ") + leftover), 1);
    // Said as what it may be: no write of this machine that is noted made it.
    EXPECT_EQ(
        logs.count(QStringLiteral("Fichiers temporaires qu'aucune écriture notée de cette machine ne nomme")),
        1);
    EXPECT_EQ(logs.count(QStringLiteral("laissés: ") + QFileInfo(peers).fileName()), 1);
    EXPECT_EQ(logs.count(QStringLiteral("non écrits par cette machine")), 0);
    EXPECT_TRUE(store->syncVersionsKeptAside().isEmpty());
}

// A write killed right after its exchange displaced a version a sync tool had just brought in,
// and another version took the name before the next start: that start keeps the displaced one
// beside the file, never removes it, and, as no machine reads one so large, the store says
// where it is and why it was not merged (for the Sync tab) until it is moved out of the folder,
// which it notices also while writes wait.
TEST_F(LinkStoreMonitoringTest, StartKeepsAsideAVersionAKilledWriteDisplacedAndSaysWhere)
{
    Timings::current().syncPollIntervalMs = 50;
    replace("{}");
    const QString staged = m_folder + QStringLiteral("/incoming.part");
    {
        QFile file(staged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(300) << 20));
    }
    const FileStamp arrived = FileStamp::ofPath(staged);
    ASSERT_TRUE(test::killedWrite("exchanged", m_file, staged));
    replace("{}");

    auto store = makeStore();
    QSignalSpy changed(store.get(), &LinkStore::syncVersionsKeptAsideChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->syncVersionsKeptAside().isEmpty(); }, waitMs));
    ASSERT_EQ(store->syncVersionsKeptAside().size(), 1);
    const QString kept = store->syncVersionsKeptAside().first().path;
    EXPECT_EQ(store->syncVersionsKeptAside().first().problem, LinkStore::SyncFileProblem::TooLarge);
    EXPECT_EQ(store->syncVersionsKeptAside().first().bytes, arrived.size);
    EXPECT_EQ(QFileInfo(kept).absolutePath(), m_folder);
    EXPECT_EQ(FileStamp::ofPath(kept), arrived);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(logs.count(
                  QStringLiteral("Version du fichier de synchro mise de côté, que la fusion ne peut lire: ") +
                  kept),
              1);
    EXPECT_TRUE(test::temporaryNamesIn(test::entriesOf(m_folder)).isEmpty());

    // Moved out of the folder, it is no longer said, also while writes wait (the file cannot
    // be read): the periodic look finds it gone.
    replace("not a sync document");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->syncFileProblem().has_value(); }, waitMs));
    ASSERT_TRUE(QFile::rename(kept, env.filesDir() + QStringLiteral("/looked-at.mtexport")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->syncVersionsKeptAside().isEmpty(); }, waitMs));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(store->syncFileProblem());
    EXPECT_EQ(FileStamp::ofPath(env.filesDir() + QStringLiteral("/looked-at.mtexport")), arrived);
}

// Another user who may write the sync folder gives hundreds of entries the names of kept
// versions: files (theirs and the user's own), FIFOs, folders and links to a file of the
// user's. None is this machine's: the start lists none for the Sync tab, leaves each as it is
// (opening no FIFO) and says so on one short line of the log.
TEST_F(LinkStoreMonitoringTest, StartListsNoneOfTheEntriesOthersGaveTheNamesOfKeptVersions)
{
    replace("{}");
    const QString outside = env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0600), 0);
    const bool anotherUser = !test::whyNoOtherUsersLinks(m_folder);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    QMap<QString, FileStamp> planted;
    for (int i = 0; i < 400; ++i) {
        const QString path =
            m_folder + QLatin1Char('/') +
            WriteRecords::keptAsideName(QStringLiteral("marbletray-sync.mtexport"),
                                        QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i / 2), 1 + i % 2);
        const QByteArray name = QFile::encodeName(path);
        switch (i % 4) {
        case 0: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{}");
        }
            if (anotherUser && i % 8 == 0) {
                ASSERT_EQ(::chown(name.constData(), test::anotherUser, test::anotherUser), 0);
            }
            break;
        case 1:
            ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
            ASSERT_GE(::inotify_add_watch(watch, name.constData(), IN_OPEN | IN_ACCESS), 0);
            break;
        case 2:
            ASSERT_TRUE(QDir().mkdir(path));
            break;
        default:
            ASSERT_TRUE(QFile::link(outside, path));
            break;
        }
        planted.insert(path, FileStamp::ofPath(path));
    }

    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());

    EXPECT_TRUE(store->syncVersionsKeptAside().isEmpty());
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        EXPECT_EQ(FileStamp::ofPath(it.key()), it.value()) << it.key().toStdString();
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a FIFO was opened";
    ::close(watch);
    EXPECT_EQ(logs.count(QStringLiteral("Version du fichier de synchro mise de côté")), 0);
    EXPECT_TRUE(QDir(LinkStore::backupFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    const QStringList said = logs.messages(QStringLiteral("LinkStore"))
                                 .filter(QStringLiteral("qu'aucun enregistrement de cette machine ne nomme"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_LT(said.first().size(), 2000);
    EXPECT_TRUE(said.first().contains(QStringLiteral("400 en tout"))) << said.first().toStdString();
    EXPECT_EQ(QFile(outside).size(), qint64(sizeof "the user's own text" - 1));
}

/// Notes every timer of the poll's interval that fires in this thread.
class PollTimerSpy final : public QObject
{
public:
    explicit PollTimerSpy(int intervalMs)
        : m_intervalMs(intervalMs)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PollTimerSpy() override { QCoreApplication::instance()->removeEventFilter(this); }
    const QSet<const QTimer*>& fired() const { return m_fired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            const auto* timer = qobject_cast<const QTimer*>(watched);
            if (timer && timer->interval() == m_intervalMs) {
                m_fired.insert(timer);
            }
        }
        return false;
    }

private:
    int m_intervalMs;
    QSet<const QTimer*> m_fired;
};

TEST_F(LinkStoreMonitoringTest, IdleMonitoringKeepsOnePeriodicTimer)
{
    // An interval no other timer of the process has.
    Timings::current().syncPollIntervalMs = 37;
    replace("{}");
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    PollTimerSpy spy(37);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.fired().isEmpty(); }, waitMs));
    QTest::qWait(37 * 8);
    EXPECT_EQ(spy.fired().size(), 1) << "the store's check and the folder watcher's poll are one wake-up";
}

/// Something other than a regular file in the sync file's place.
struct SpecialEntryCase
{
    const char* name;
    std::function<bool(const QString& path, const QString& outside)> make;
};

class LinkStoreSpecialEntryTest : public LinkStoreMonitoringTest,
                                  public ::testing::WithParamInterface<SpecialEntryCase>
{};

TEST_P(LinkStoreSpecialEntryTest, IsReportedInTheSyncTabAndNeverWrittenThrough)
{
    Timings::current().autoSyncDelayMs = 10;
    const QString outside = env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
    ASSERT_TRUE(GetParam().make(m_file, outside));
    const FileStamp entry = FileStamp::ofPath(m_file);
    auto store = makeStore();
    const QString why = Strings::text(QStringLiteral("cloudSync.problem.notRegular"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->syncFileProblem() == why; }, waitMs));
    // The Sync tab shows the sync's rows, where the problem is said.
    EXPECT_TRUE(SyncFolderStatus::probe(m_folder, store->syncFileName()).fileExists);

    store->addLink(
        LinkItem::make(QStringLiteral("Local"), QStringLiteral("https://local.example/"), LinkType::Url));
    QTest::qWait(200);
    EXPECT_EQ(FileStamp::ofPath(m_file), entry);
    QFile mine(outside);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("the user's own text"));
    EXPECT_FALSE(QFileInfo::exists(env.filesDir() + QStringLiteral("/elsewhere/missing.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreSpecialEntryTest,
    ::testing::Values(SpecialEntryCase{"LinkToAFileOutside",
                                       [](const QString& path, const QString& outside) {
                                           return QFile::link(outside, path);
                                       }},
                      SpecialEntryCase{"DanglingLink",
                                       [](const QString& path, const QString& outside) {
                                           return QFile::link(QFileInfo(outside).absolutePath() +
                                                                  QStringLiteral("/missing.txt"),
                                                              path);
                                       }},
                      SpecialEntryCase{
                          "Folder", [](const QString& path, const QString&) { return QDir().mkdir(path); }},
                      SpecialEntryCase{"Fifo",
                                       [](const QString& path, const QString&) {
                                           return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreMonitoringTest, MissingFileEndsTheInitialPhaseAfterTheWait)
{
    Timings::current().syncInitialWaitMissingMs = 0;
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    EXPECT_EQ(logs.count(QStringLiteral("Timeout attente du fichier de synchro")), 1);
}

TEST_F(LinkStoreMonitoringTest, FileAppearingDuringTheWaitIsRead)
{
    Timings::current().syncInitialWaitMissingMs = 600000;
    auto store = makeStore();
    EXPECT_FALSE(store->isInitialSyncComplete());
    replace("{}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    EXPECT_EQ(logs.count(QStringLiteral("Timeout attente")), 0);
}

TEST_F(LinkStoreMonitoringTest, FailedInitialReadKeepsWritesBackAndSaysSo)
{
    // A folder under the file's name exists and can be opened, but not read as a file.
    ASSERT_TRUE(QDir().mkpath(m_file));
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->lastSyncError().has_value(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(store->isInitialSyncComplete());
    EXPECT_FALSE(store->isCheckingSyncFile());
    EXPECT_EQ(logs.count(QStringLiteral("Check sync échoué")), 1);

    // Checked again every 30 s and on every menu: the same failure is not written again;
    // a readable file is said once, and a failure after it once more.
    const auto checkAgain = [&] {
        Access::check(*store, true);
        ASSERT_TRUE(test::drainSyncWorker());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isCheckingSyncFile(); }, waitMs));
    };
    checkAgain();
    checkAgain();
    EXPECT_EQ(logs.count(QStringLiteral("Check sync échoué")), 1);
    ASSERT_TRUE(QDir(m_file).removeRecursively());
    replace("{}");
    checkAgain();
    checkAgain();
    EXPECT_EQ(logs.count(QStringLiteral("Fichier de synchro de nouveau lisible")), 1);
    ASSERT_TRUE(QFile::remove(m_file));
    ASSERT_TRUE(QDir().mkpath(m_file));
    checkAgain();
    checkAgain();
    EXPECT_EQ(logs.count(QStringLiteral("Check sync échoué")), 2);
}

TEST_F(LinkStoreMonitoringTest, SwitchingSyncOffCancelsAnArmedWrite)
{
    Timings::current().syncInitialWaitMissingMs = 0;
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    store->scheduleAutoSync();
    ASSERT_TRUE(store->isAutoSyncPending());
    store->setAutoSyncEnabled(false);
    EXPECT_FALSE(store->isAutoSyncPending());
}

/// One external-change check after the initial phase, with the known stamp that of the file.
struct CheckCase
{
    const char* name;
    std::function<void(LinkStore&, const QString& file)> before;
    bool force;
    bool cancelsArmedWrite;
};

class LinkStoreCheckGuardTest : public LinkStoreMonitoringTest,
                                public ::testing::WithParamInterface<CheckCase>
{};

TEST_P(LinkStoreCheckGuardTest, DecidesWhetherThereIsAnythingToRead)
{
    replace("{\"v\":1}");
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    store->refreshSyncFileModDate();
    ASSERT_EQ(Access::lastKnown(*store), FileStamp::ofPath(m_file));
    store->scheduleAutoSync();
    ASSERT_TRUE(store->isAutoSyncPending());
    logs.clear();

    GetParam().before(*store, m_file);
    Access::check(*store, GetParam().force);
    ASSERT_TRUE(test::drainSyncWorker());
    // A cancelled write is armed again afterwards (the content was never written), so the
    // log line is what tells the cancellation. (A peer's replace may also be seen by the watcher, which
    // checks once more.)
    EXPECT_EQ(logs.count(cancelLine) > 0, GetParam().cancelsArmedWrite);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->isCheckingSyncFile(); }, waitMs));
}

void nothing(LinkStore&, const QString&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreCheckGuardTest,
    ::testing::Values(
        CheckCase{"UnchangedFileIsSkipped", nothing, false, false},
        CheckCase{"ForcedCheckReadsAnUnchangedFile", nothing, true, true},
        // Another version with the same size and an older date is still a change.
        CheckCase{"PeerVersionWithOlderDateAndSameSize",
                  [](LinkStore&, const QString& file) {
                      QSaveFile f(file);
                      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                      f.write("{\"v\":2}");
                      ASSERT_TRUE(f.commit());
                      struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
                      ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0);
                  },
                  false, true},
        CheckCase{"MergeUnderWay", [](LinkStore& s, const QString&) { s.setAutoSyncingFromFile(true); }, true,
                  false},
        CheckCase{"FolderUnavailable",
                  [](LinkStore& s, const QString&) { s.setCloudSyncAvailableForTesting(false); }, true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreMonitoringTest, MenuLetsOneCheckThroughEveryFiveSeconds)
{
    auto clock = test::FakeClock::install();
    Timings::current().syncInitialWaitMissingMs = 0;
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    auto checkedByMenu = [&] {
        logs.clear();
        store->scheduleAutoSync();
        store->checkSyncIfNeeded();
        EXPECT_TRUE(test::drainSyncWorker());
        return logs.count(cancelLine) == 1;
    };
    // No file and no known stamp: every check let through cancels the armed write.
    EXPECT_TRUE(checkedByMenu());
    clock->advanceMs(4999);
    EXPECT_FALSE(checkedByMenu());
    clock->advanceMs(1);
    EXPECT_TRUE(checkedByMenu());
}

TEST_F(LinkStoreMonitoringTest, CheckForTheOtherDataSetIsDropped)
{
    replace("{}");
    Timings::current().syncInitialWaitMissingMs = 600000;
    Defaults::instance().setValue(QStringLiteral("debug_marbleTray_autoSyncEnabled"), true);
    auto store = makeStore(false);
    store->setSyncFolderPath(m_folder);
    // The check queued by the start comes back after the switch to the debug data set,
    // whose file does not exist yet: it must not read or report anything.
    DebugModeManager::shared().toggle();
    ASSERT_TRUE(store->isMonitoringSyncFile());
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(store->isInitialSyncComplete());
    EXPECT_FALSE(store->isCheckingSyncFile());
    EXPECT_FALSE(store->lastSyncError());
    EXPECT_EQ(logs.count(QStringLiteral("Check sync échoué")), 0);
}

TEST_F(LinkStoreMonitoringTest, PeerReplaceReportedByTheWatcherForcesARead)
{
    replace("{\"v\":1}");
    auto store = makeStore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
    ASSERT_TRUE(test::drainSyncWorker());
    store->refreshSyncFileModDate();
    store->scheduleAutoSync();
    logs.clear();
    replace("{\"v\":2}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.count(cancelLine) > 0; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->isCheckingSyncFile(); }, waitMs));
    EXPECT_EQ(Access::lastKnown(*store), FileStamp::ofPath(m_file));
}

TEST_F(LinkStoreMonitoringTest, SubSecondTimingsSettleAndWrite)
{
    // A very coarse timer keeps whole seconds: under half a second it would fire on every
    // turn of the event loop, the looks at the file would pile up on the worker and the
    // first write would never run.
    Timings::current().syncPollIntervalMs = 100;
    Timings::current().autoSyncDelayMs = 20;
    Timings::current().syncInitialWaitMissingMs = 100;
    auto store = makeStore();
    store->addLink(LinkItem::make(QStringLiteral("a"), QStringLiteral("smb://nas/a"), LinkType::Url));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_file) && !store->isSyncBusy(); }, waitMs));
    EXPECT_FALSE(store->lastSyncError());
}

TEST(TimerTypesTest, VeryCoarseOnlyForWholeSeconds)
{
    const std::pair<int, Qt::TimerType> cases[] = {{20, Qt::CoarseTimer},
                                                   {499, Qt::CoarseTimer},
                                                   {999, Qt::CoarseTimer},
                                                   {1000, Qt::VeryCoarseTimer},
                                                   {30000, Qt::VeryCoarseTimer}};
    for (const auto& [ms, type] : cases) {
        EXPECT_EQ(coarsestTimerType(ms), type) << ms << " ms";
    }
}

} // namespace
} // namespace marbletray
