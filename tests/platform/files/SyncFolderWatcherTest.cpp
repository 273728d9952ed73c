/*
 * Checks what SyncFolderWatcher reports about one file in a shared folder. After start, a first
 * look made on the IO worker ends in gatheringFinished; later changes arrive as updated, with a
 * flag for whether the file is current and its stamp. Looks are triggered by file-system events
 * after a debounce, or by poll. Results come back through the event loop, so the tests wait with
 * spies and, to show that nothing was reported, first drain the worker.
 */
#include "platform/files/SyncFolderWatcher.h"

#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;
const QString fileName = QStringLiteral("marbletray-sync.mtexport");

class SyncFolderWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Timings are shared by the whole process, so the old values are kept here and put back in
        // TearDown; otherwise the short debounce would leak into other tests.
        m_saved = Timings::current();
        Timings::current().syncWatchDebounceMs = 20;
        m_folder = m_env.filesDir() + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_path = m_folder + QLatin1Char('/') + fileName;
    }
    void TearDown() override { Timings::current() = m_saved; }

    // QSaveFile writes to a temporary name and renames it over the target, so each call puts a new
    // file at the path instead of changing the old one. A watch tied to the old file alone would
    // miss the next replace.
    void replace(const QByteArray& bytes) const
    {
        QSaveFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    /// Waits until every look queued on the IO worker so far has come back.
    static void drainWorker()
    {
        // Queues an empty job behind the looks already waiting. Once its result is delivered here,
        // theirs have been delivered too, so a test can then claim that a signal did not come.
        QObject context;
        bool drained = false;
        FileCoordinator::run(
            &context, [] { return 0; }, [&](int) { drained = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, waitMs));
    }

    // The signal's arguments are the flag at 0 and the stamp at 1.
    static FileStamp stampAt(const QSignalSpy& spy, qsizetype index)
    {
        return spy.at(index).at(1).value<FileStamp>();
    }

    test::TempEnvironment m_env;
    Timings m_saved;
    QString m_folder;
    QString m_path;
};

TEST_F(SyncFolderWatcherTest, GatheringReportsOnceWhetherTheFileExists)
{
    SyncFolderWatcher watcher;
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    watcher.start(m_folder, fileName);
    ASSERT_TRUE(gathered.wait(waitMs));
    EXPECT_EQ(gathered.at(0).at(0).toInt(), 0);

    replace("v1");
    // Starting again on the same watcher begins a new gathering, which reports once more, this
    // time with one file found.
    watcher.start(m_folder, fileName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gathered.size() == 2; }, waitMs));
    EXPECT_EQ(gathered.at(1).at(0).toInt(), 1);
    // A poll after the gathering is an ordinary look and must not finish the gathering a second
    // time.
    watcher.poll();
    drainWorker();
    EXPECT_EQ(gathered.size(), 2);
}

TEST_F(SyncFolderWatcherTest, EachReplaceIsReportedOnceWithItsStamp)
{
    replace("v0");
    SyncFolderWatcher watcher;
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    QSignalSpy updated(&watcher, &SyncFolderWatcher::updated);
    watcher.start(m_folder, fileName);
    ASSERT_TRUE(gathered.wait(waitMs));
    for (int i = 1; i <= 5; ++i) {
        replace("version " + QByteArray::number(i));
        // Taken before the wait, while the file is known to be the one just written, so the report
        // is compared with this very replace.
        const FileStamp stamp = FileStamp::ofPath(m_path);
        // Waits for each report before the next replace; replaces made within the 20 ms debounce
        // could otherwise be merged into one report.
        ASSERT_TRUE(QTest::qWaitFor([&] { return updated.size() >= i; }, waitMs)) << "replace " << i;
        EXPECT_TRUE(updated.at(i - 1).at(0).toBool());
        EXPECT_EQ(stampAt(updated, i - 1), stamp);
    }
    // Looking again at an unchanged file reports nothing.
    watcher.poll();
    replace("final");
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.size() >= 6; }, waitMs));
    EXPECT_EQ(stampAt(updated, 5), FileStamp::ofPath(m_path));
    // Five replaces and the final one make six. A seventh would mean that the poll, or a second
    // event for one replace, was reported as a change.
    EXPECT_EQ(updated.size(), 6);
}

TEST_F(SyncFolderWatcherTest, TemporaryNamesReportNothing)
{
    replace("v0");
    SyncFolderWatcher watcher;
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    QSignalSpy updated(&watcher, &SyncFolderWatcher::updated);
    watcher.start(m_folder, fileName);
    ASSERT_TRUE(gathered.wait(waitMs));
    // Includes the file's own name with a random suffix, the form QSaveFile uses while writing, so
    // matching by prefix would be wrong.
    for (const QString& name :
         {QStringLiteral(".syncthing.tmp"), QStringLiteral("~lock"), QStringLiteral("x.tmp"),
          QStringLiteral("x.part"), fileName + QStringLiteral(".Ab12Cd")}) {
        m_env.writeFile(QStringLiteral("share/") + name, "temporary");
        QFile::remove(m_folder + QLatin1Char('/') + name);
    }
    // A real change ends the run because silence alone proves little: if a temporary name had been
    // reported, its stamp would come first in the spy.
    replace("real change");
    // The first report is the real change: the temporary files before it made none.
    ASSERT_TRUE(updated.wait(waitMs));
    EXPECT_EQ(stampAt(updated, 0), FileStamp::ofPath(m_path));
}

TEST_F(SyncFolderWatcherTest, PollFindsAChangeTheEventsMissed)
{
    replace("v0");
    // A watcher without file-system events stands for a share whose changes make none.
    SyncFolderWatcher watcher(SyncFolderWatcher::Events::PollOnly);
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    QSignalSpy updated(&watcher, &SyncFolderWatcher::updated);
    watcher.start(m_folder, fileName);
    ASSERT_TRUE(gathered.wait(waitMs));
    replace("v1 from a peer");
    // The owner's periodic check polls.
    watcher.poll();
    ASSERT_TRUE(updated.wait(waitMs));
    EXPECT_EQ(stampAt(updated, 0), FileStamp::ofPath(m_path));
}

TEST_F(SyncFolderWatcherTest, UnreadableOrMissingFileIsNotCurrent)
{
    replace("v0");
    SyncFolderWatcher watcher;
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    QSignalSpy updated(&watcher, &SyncFolderWatcher::updated);
    watcher.start(m_folder, fileName);
    ASSERT_TRUE(gathered.wait(waitMs));
    // Root can read a file of mode 0, so this half is left out for root, and the removal below is
    // tested either way.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0), 0);
        ::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), nullptr, 0);
        // Looks at once rather than relying on an event for the changed permissions.
        watcher.poll();
        ASSERT_TRUE(updated.wait(waitMs));
        EXPECT_FALSE(updated.last().at(0).toBool());
        // Cleared so that the wait below ends on the report of the removal and not on this one.
        updated.clear();
    }
    ASSERT_TRUE(QFile::remove(m_path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updated.isEmpty(); }, waitMs));
    EXPECT_FALSE(updated.last().at(0).toBool());
    // Tells the two kinds of "not current" apart: for a removed file the stamp itself says that
    // nothing is there.
    EXPECT_FALSE(stampAt(updated, updated.size() - 1).exists);
}

TEST_F(SyncFolderWatcherTest, MissingFolderIsWaitedForThroughTheFolderAboveIt)
{
    const QString late = m_env.filesDir() + QStringLiteral("/mnt/late");
    SyncFolderWatcher watcher;
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    QSignalSpy appeared(&watcher, &SyncFolderWatcher::folderAppeared);
    QSignalSpy updated(&watcher, &SyncFolderWatcher::updated);
    watcher.start(late, fileName);
    ASSERT_TRUE(gathered.wait(waitMs));
    EXPECT_EQ(gathered.at(0).at(0).toInt(), 0);
    // Neither "mnt" nor "mnt/late" exists yet, so the nearest folder that can be watched is
    // filesDir.
    EXPECT_EQ(watcher.watchedAncestor(), m_env.filesDir());
    EXPECT_FALSE(QFileInfo::exists(late));

    // Makes "mnt" and then "late" in quick succession. The watcher has to get to the full path
    // even if it first notices only the upper folder.
    ASSERT_TRUE(QDir().mkpath(late));
    ASSERT_TRUE(appeared.wait(waitMs));
    // Empty once the folder is found, as there is no longer a need to watch from above.
    EXPECT_TRUE(watcher.watchedAncestor().isEmpty());
    // From now on the folder itself is watched.
    QSaveFile file(late + QLatin1Char('/') + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v0");
    ASSERT_TRUE(file.commit());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updated.isEmpty(); }, waitMs));
    EXPECT_TRUE(updated.last().at(0).toBool());
}

TEST_F(SyncFolderWatcherTest, StopDropsLooksUnderWay)
{
    replace("v0");
    SyncFolderWatcher watcher;
    QSignalSpy gathered(&watcher, &SyncFolderWatcher::gatheringFinished);
    watcher.start(m_folder, fileName);
    // Called before the event loop has run again, so the first look cannot have been delivered
    // yet.
    watcher.stop();
    // The look queued by the start comes back after the stop and is dropped.
    drainWorker();
    EXPECT_TRUE(gathered.isEmpty());
    EXPECT_FALSE(watcher.isRunning());
}

} // namespace
} // namespace marbletray
