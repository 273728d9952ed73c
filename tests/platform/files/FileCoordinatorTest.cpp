#include "platform/files/FileCoordinator.h"

#include "platform/OwnTemporaryFile.h"
#include "platform/OwnTemporaryFileTesting.h"
#include "platform/Timings.h"
#include "platform/files/FileLock.h"

#include "support/AnotherUsersLink.h"
#include "support/KilledWrite.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/TemporaryNameHook.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace marbletray {
namespace {

using Outcome = FileCoordinator::WriteOutcome;
using marbletray::test::waitMs;

void replaceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.commit());
}

void setMtime(const QString& path, qint64 seconds)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);
}

TEST(FileCoordinatorTest, ReadReturnsTheBytesWithTheirOwnStamp)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file.mtexport"), "hello");
    const auto read = FileCoordinator::read(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.bytes, QByteArray("hello"));
    EXPECT_EQ(read.stamp, FileStamp::ofPath(path));
    EXPECT_EQ(read.stamp.size, 5);

    const auto missing = FileCoordinator::read(env.filesDir() + QStringLiteral("/sync/none"));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(QStringLiteral("none")));
    EXPECT_FALSE(missing.stamp.exists);
}

TEST(FileCoordinatorTest, ReadRacingReplacesReturnsWholeVersionsWithMatchingStamps)
{
    test::TempEnvironment env;
    // Each version names itself at both ends and has its own length.
    auto version = [](int k) {
        return QByteArray::number(k) + ':' + QByteArray((k * 7919) % 20000, 'x') + ':' +
               QByteArray::number(k);
    };
    const QString path = env.writeFile(QStringLiteral("race/file"), version(0));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int k = 1; k <= 400; ++k) {
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(version(k));
                file.commit();
            }
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads < 10) {
        const auto read = FileCoordinator::read(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        const QList<QByteArray> parts = read.bytes.split(':');
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts.front(), parts.back());
        EXPECT_EQ(read.bytes, version(parts.front().toInt()));
        EXPECT_EQ(read.stamp.size, read.bytes.size());
        ++reads;
    }
    writer.join();
}

struct WriteCase
{
    const char* name;
    std::function<void(const QString& path)> meanwhile; // what a peer did after our read
    Outcome outcome;
};

class FileCoordinatorWriteTest : public ::testing::TestWithParam<WriteCase>
{};

TEST_P(FileCoordinatorWriteTest, ComparesTheStampOfTheBytesRead)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file"), "version-a");
    setMtime(path, 2000000000);
    const auto read = FileCoordinator::read(path);
    ASSERT_TRUE(read.ok());
    GetParam().meanwhile(path);
    const QByteArray before = QFile::exists(path) ? FileCoordinator::read(path).bytes : QByteArray();

    const auto result = FileCoordinator::write(path, "ours", read.stamp);
    EXPECT_EQ(result.outcome, GetParam().outcome) << result.error.toStdString();
    const auto after = FileCoordinator::read(path);
    if (GetParam().outcome == Outcome::Written) {
        EXPECT_EQ(after.bytes, QByteArray("ours"));
        EXPECT_EQ(result.stamp, FileStamp::ofPath(path));
    } else {
        EXPECT_EQ(after.bytes, before);
        EXPECT_EQ(result.stamp, FileStamp::ofPath(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCoordinatorWriteTest,
    ::testing::Values(WriteCase{"Unchanged", [](const QString&) {}, Outcome::Written},
                      // A peer's version with the same size and an older date is still another version.
                      WriteCase{"ReplacedSameSizeOlderMtime",
                                [](const QString& p) {
                                    replaceFile(p, "version-b");
                                    setMtime(p, 1000000000);
                                },
                                Outcome::Conflict},
                      WriteCase{"RewrittenInPlaceSameSize",
                                [](const QString& p) {
                                    QFile f(p);
                                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                    f.write("version-c");
                                    f.close();
                                },
                                Outcome::Conflict},
                      WriteCase{"Deleted", [](const QString& p) { QFile::remove(p); }, Outcome::Conflict}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileCoordinatorTest, NewFileOnlyWhenNoneAppearedMeanwhile)
{
    test::TempEnvironment env;
    QDir().mkpath(env.filesDir() + QStringLiteral("/sync"));
    const QString path = env.filesDir() + QStringLiteral("/sync/file");
    EXPECT_EQ(FileCoordinator::write(path, "first", FileStamp{}).outcome, Outcome::Written);
    // Another writer's file now exists: a write that expected none is a conflict.
    EXPECT_EQ(FileCoordinator::write(path, "second", FileStamp{}).outcome, Outcome::Conflict);
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("first"));
    EXPECT_EQ(FileCoordinator::write(path, "third", std::nullopt).outcome, Outcome::Written);
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("third"));
}

TEST(FileCoordinatorTest, NeverCreatesTheFolder)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/unmounted");
    const auto result = FileCoordinator::write(folder + QStringLiteral("/file"), "x", FileStamp{});
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(FileCoordinatorTest, ReadOnlyFolderFailsTheWriteAndKeepsTheFile)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root; the failed-write test below covers it";
    }
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("ro/file"), "old");
    const QString folder = QFileInfo(path).absolutePath();
    const auto read = FileCoordinator::read(path);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto result = FileCoordinator::write(path, "new", read.stamp);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("old"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
}

TEST(FileCoordinatorTest, FailedWriteKeepsTheOldFileWhole)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("full/file"), "old");
    const auto read = FileCoordinator::read(path);
    // A file-size limit makes the write fail part-way, as a full disk would (also as root).
    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = FileCoordinator::write(path, QByteArray(4096, 'n'), read.stamp);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("old"));
}

TEST(FileCoordinatorTest, RefusesFilesOverTheCap)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("big/file"), "x");
    QFile file(path);
    ASSERT_TRUE(file.resize(FileCoordinator::maxFileSize + 1));
    EXPECT_FALSE(FileCoordinator::read(path).ok());
    const QByteArray tooLarge(FileCoordinator::maxFileSize + 1, 'y');
    EXPECT_EQ(FileCoordinator::write(path, tooLarge, std::nullopt).outcome, Outcome::Failed);
    EXPECT_EQ(QFileInfo(path).size(), FileCoordinator::maxFileSize + 1);
}

TEST(FileCoordinatorTest, LockIsNamedByTheCanonicalFolderInTheRuntimeFolder)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/real");
    QDir().mkpath(folder);
    const QString link = env.filesDir() + QStringLiteral("/alias");
    ASSERT_TRUE(QFile::link(folder, link));
    const QString lock = FileCoordinator::lockFilePath(folder);
    EXPECT_EQ(lock, FileCoordinator::lockFilePath(link));
    EXPECT_EQ(lock, FileCoordinator::lockFilePath(folder + QStringLiteral("/")));
    EXPECT_TRUE(lock.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/marbletray/")));
    EXPECT_FALSE(lock.startsWith(folder));
    EXPECT_NE(lock, FileCoordinator::lockFilePath(env.filesDir()));
}

TEST(FileCoordinatorTest, LockIsNeverInARuntimeFolderOthersMayEnter)
{
    test::TempEnvironment env;
    const QString shared = env.filesDir() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", shared.toUtf8());
    const QString lock = FileCoordinator::lockFilePath(env.filesDir());
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_FALSE(lock.startsWith(shared)) << lock.toStdString();
}

/// Something other than a regular file in the sync file's place.
struct EntryCase
{
    const char* name;
    /// Puts the entry at `path`; false when this system cannot make it (the test skips).
    std::function<bool(const QString& path, const QString& outside)> make;
    FileStamp::Kind kind;
};

bool makeFifo(const QString& path, const QString&)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

class FileCoordinatorEntryTest : public ::testing::TestWithParam<EntryCase>
{
protected:
    void SetUp() override
    {
        QDir().mkpath(m_env.filesDir() + QStringLiteral("/sync"));
        m_path = m_env.filesDir() + QStringLiteral("/sync/file.mtexport");
        // A file of the user's outside the sync folder, which a link may point at.
        m_outside = m_env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
        if (!GetParam().make(m_path, m_outside)) {
            GTEST_SKIP() << "cannot make a " << GetParam().name << " here: " << std::strerror(errno);
        }
        ASSERT_EQ(FileStamp::ofPath(m_path).kind, GetParam().kind);
    }

    /// Runs `work` on a thread of its own; a FIFO that blocks it is opened for writing
    /// once, so that the test fails instead of hanging.
    template <typename Work> auto withoutHanging(Work work)
    {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        std::thread thread(std::move(task));
        const bool finished = result.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
        if (!finished) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        thread.join();
        EXPECT_TRUE(finished) << "blocked on the " << GetParam().name;
        return result.get();
    }

    test::TempEnvironment m_env;
    QString m_path;
    QString m_outside;
};

TEST_P(FileCoordinatorEntryTest, ReadRefusesItWithoutBlocking)
{
    const QString path = m_path;
    const auto read = withoutHanging([path] { return FileCoordinator::read(path); });
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.notRegular());
    EXPECT_EQ(read.stamp.kind, GetParam().kind);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
}

TEST_P(FileCoordinatorEntryTest, WriteNeverGoesThroughIt)
{
    const FileStamp before = FileStamp::ofPath(m_path);
    const QString path = m_path;
    for (const std::optional<FileStamp>& expected : {std::optional<FileStamp>(), std::optional(before)}) {
        const auto result =
            withoutHanging([path, expected] { return FileCoordinator::write(path, "ours", expected); });
        EXPECT_EQ(result.outcome, Outcome::NotRegular) << result.error.toStdString();
        EXPECT_EQ(result.stamp, before);
    }
    // The entry, whatever it points at and the rest of the folder are as they were.
    EXPECT_EQ(FileStamp::ofPath(m_path), before);
    EXPECT_EQ(FileCoordinator::read(m_outside).bytes, QByteArray("the user's own text"));
    EXPECT_FALSE(QFileInfo::exists(m_env.filesDir() + QStringLiteral("/elsewhere/missing.txt")));
    EXPECT_EQ(QDir(m_env.filesDir() + QStringLiteral("/sync"))
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("file.mtexport")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCoordinatorEntryTest,
    ::testing::Values(
        EntryCase{"LinkToAFileOutside",
                  [](const QString& p, const QString& outside) { return QFile::link(outside, p); },
                  FileStamp::Kind::SymbolicLink},
        EntryCase{"DanglingLink",
                  [](const QString& p, const QString& outside) {
                      return QFile::link(QFileInfo(outside).absolutePath() + QStringLiteral("/missing.txt"),
                                         p);
                  },
                  FileStamp::Kind::SymbolicLink},
        EntryCase{"Folder", [](const QString& p, const QString&) { return QDir().mkdir(p); },
                  FileStamp::Kind::Directory},
        EntryCase{"Fifo", makeFifo, FileStamp::Kind::Fifo},
        // The null device: harmless should anything be read from or written to it.
        EntryCase{"Device",
                  [](const QString& p, const QString&) {
                      return ::mknod(QFile::encodeName(p).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
                  },
                  FileStamp::Kind::Device}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileCoordinatorTest, ReplaceKeepsThePermissionsAndLeavesNoTemporaryFile)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const auto read = FileCoordinator::read(path);
    const auto result = FileCoordinator::write(path, "new", read.stamp);
    ASSERT_EQ(result.outcome, Outcome::Written) << result.error.toStdString();
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("new"));
    EXPECT_EQ(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                 QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("file")});
}

TEST(FileCoordinatorTest, TemporaryNamesAreNamesNoPersonOrToolWouldChoose)
{
    const QString target = QStringLiteral("marbletray-sync.mtexport");
    EXPECT_TRUE(OwnTemporaryFile::isOurs(
        QLatin1Char('.') + target + QStringLiteral(".marbletray-temp-0123456789ab"), target));
    for (const QString& other :
         {target, target + QStringLiteral(".Ab12Cd"), target + QStringLiteral(".backup"),
          target + QStringLiteral(".XXXXXX"), target + QStringLiteral(".tmp"),
          QLatin1Char('.') + target + QStringLiteral(".marbletray-temp-0123456789a"),
          QLatin1Char('.') + target + QStringLiteral(".marbletray-temp-0123456789abc"),
          QLatin1Char('.') + target + QStringLiteral(".marbletray-temp-0123456789AB"),
          QLatin1Char('.') + target + QStringLiteral(".marbletray-temp-0123456789a-"),
          target + QStringLiteral(".marbletray-temp-0123456789ab"),
          QStringLiteral(".marbletray-sync-debug.mtexport.marbletray-temp-0123456789ab"),
          QStringLiteral(".other.mtexport.marbletray-temp-0123456789ab")}) {
        EXPECT_FALSE(OwnTemporaryFile::isOurs(other, target)) << other.toStdString();
    }
    // What a write makes carries the name.
    test::TempEnvironment env;
    QString made;
    const int fd = OwnTemporaryFile::create(env.filesDir() + QLatin1Char('/') + target, &made);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(OwnTemporaryFile::isOurs(QFileInfo(made).fileName(), target)) << made.toStdString();
}

/// What a writer killed while it took the lock may leave in the lock file.
struct LeftoverLockCase
{
    const char* name;
    QByteArray content;
};

class FileCoordinatorLeftoverLockTest : public ::testing::TestWithParam<LeftoverLockCase>
{};

TEST_P(FileCoordinatorLeftoverLockTest, StopsNoWrite)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    QDir().mkpath(folder);
    const QString lock = FileCoordinator::lockFilePath(folder);
    QDir().mkpath(QFileInfo(lock).absolutePath());
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().content);
    file.close();

    const QString path = folder + QStringLiteral("/file");
    const auto first = FileCoordinator::write(path, "first", FileStamp{});
    EXPECT_EQ(first.outcome, Outcome::Written) << first.error.toStdString();
    const auto second = FileCoordinator::write(path, "second", first.stamp);
    EXPECT_EQ(second.outcome, Outcome::Written) << second.error.toStdString();
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("second"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCoordinatorLeftoverLockTest,
                         ::testing::Values(LeftoverLockCase{"Empty", {}},
                                           LeftoverLockCase{"HalfWritten", "12"},
                                           LeftoverLockCase{"DeadOwner", "2147483646\nmarbletray\nhost\n"},
                                           LeftoverLockCase{"Garbage", QByteArray("\0\xff\x01 x", 5)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileCoordinatorTest, LockHeldByAnotherProcessIsBusyUntilTheKernelDropsIt)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/file");
    QProcess holder;
    holder.setProgram(QStringLiteral(MARBLETRAY_COORDINATOR_PEER));
    holder.setArguments({QStringLiteral("hold"), folder});
    holder.start();
    ASSERT_TRUE(holder.waitForStarted(waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.canReadLine(); }, waitMs));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    // The write does not wait for the holder: it says so and leaves the file alone.
    const auto busy = FileCoordinator::write(path, "ours", FileStamp{});
    EXPECT_EQ(busy.outcome, Outcome::Busy) << busy.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    // Killed while it holds the lock, as a crash would: nothing is left to clean up.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(waitMs));
    const auto written = FileCoordinator::write(path, "ours", FileStamp{});
    EXPECT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("ours"));
}

TEST(FileCoordinatorTest, LockIsHeldOnlyByItsHolder)
{
    test::TempEnvironment env;
    const QString lockPath = env.filesDir() + QStringLiteral("/a.lock");
    FileLock first;
    ASSERT_EQ(first.acquire(lockPath, 0), FileLock::Result::Locked);
    FileLock second;
    QString error;
    EXPECT_EQ(second.acquire(lockPath, 20, &error), FileLock::Result::Busy);
    EXPECT_FALSE(second.isLocked());
    EXPECT_TRUE(error.contains(lockPath));
    first.release();
    EXPECT_EQ(second.acquire(lockPath, 0), FileLock::Result::Locked);
    // A link in the lock file's place is not followed.
    const QString link = env.filesDir() + QStringLiteral("/link.lock");
    ASSERT_TRUE(QFile::link(env.filesDir() + QStringLiteral("/target"), link));
    FileLock third;
    EXPECT_EQ(third.acquire(link, 0), FileLock::Result::Failed);
    EXPECT_FALSE(QFileInfo::exists(env.filesDir() + QStringLiteral("/target")));
}

/// What a write killed before its rename leaves: a temporary file of ours, half written.
QString leftoverOfAKilledWrite(const QString& target)
{
    QString made;
    const int fd = OwnTemporaryFile::create(target, &made);
    if (fd < 0) {
        return {};
    }
    (void)OwnTemporaryFile::writeAll(fd, "half of a docu");
    ::close(fd);
    return made;
}

TEST(FileCoordinatorTest, LeftoverTemporariesAreRemovedOnlyWhenOursAndUnchangedForLong)
{
    test::TempEnvironment env;
    const QString target = QStringLiteral("marbletray-sync.mtexport");
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    const QString outside = env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
    env.writeFile(QStringLiteral("sync/") + target, "the file");
    const QString leftover = leftoverOfAKilledWrite(folder + QLatin1Char('/') + target);
    ASSERT_FALSE(leftover.isEmpty());
    env.writeFile(QStringLiteral("sync/") + target + QStringLiteral(".tmp"), "a sync tool's");
    auto entries = [&] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    };
    const QStringList before = entries();

    // Just made: it may be a write under way on another machine, copied here.
    EXPECT_TRUE(OwnTemporaryFile::removeLeftovers(folder, target, 3600 * 1000).isEmpty());
    EXPECT_EQ(entries(), before);

    test::LogCapture logs;
    EXPECT_EQ(OwnTemporaryFile::removeLeftovers(folder, target, 0),
              QStringList{QFileInfo(leftover).fileName()});
    QStringList after = before;
    after.removeOne(QFileInfo(leftover).fileName());
    EXPECT_EQ(entries(), after);
    EXPECT_EQ(
        logs.count(QStringLiteral("Removed ") + leftover + QStringLiteral(", left by an interrupted write")),
        1);
    EXPECT_EQ(FileCoordinator::read(outside).bytes, QByteArray("the user's own text"));
}

/// A file of the user's in the sync folder that looks like a temporary file.
struct LookAlikeCase
{
    const char* name;
    /// Makes the look-alike in `folder`, beside `target` (the sync file's name).
    std::function<void(const QString& folder, const QString& target)> make;
    const char* entry; ///< its name, `%1` for the target's
};

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

const QString ourTemporaryName = QStringLiteral(".%1.marbletray-temp-0123456789ab");

class FileCoordinatorLookAlikeTest : public ::testing::TestWithParam<LookAlikeCase>
{};

TEST_P(FileCoordinatorLookAlikeTest, SurvivesAWriteThatRemovesAKilledWritesLeftover)
{
    test::TempEnvironment env;
    const QString target = QStringLiteral("marbletray-sync.mtexport");
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    const QString path = env.writeFile(QStringLiteral("sync/") + target, "the file");
    ASSERT_TRUE(test::killedWrite("written", path));
    const QStringList leftovers = test::temporaryNamesIn(test::entriesOf(folder));
    ASSERT_EQ(leftovers.size(), 1);
    GetParam().make(folder, target);
    const QString lookAlike = folder + QLatin1Char('/') + QString::fromLatin1(GetParam().entry).arg(target);
    ASSERT_TRUE(QFileInfo::exists(lookAlike) || QFileInfo(lookAlike).isSymLink());

    const auto written = FileCoordinator::write(path, "ours", std::nullopt);
    ASSERT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + leftovers.first()));
    EXPECT_TRUE(QFileInfo::exists(lookAlike) || QFileInfo(lookAlike).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCoordinatorLookAlikeTest,
    ::testing::Values(
        LookAlikeCase{"ABackup",
                      [](const QString& folder, const QString& target) {
                          writeText(folder + QLatin1Char('/') + target + QStringLiteral(".backup"), "mine");
                      },
                      "%1.backup"},
        LookAlikeCase{"SixLettersOrDigits",
                      [](const QString& folder, const QString& target) {
                          writeText(folder + QLatin1Char('/') + target + QStringLiteral(".Ab12Cd"), "mine");
                      },
                      "%1.Ab12Cd"},
        LookAlikeCase{"AHardLinkToTheSyncFile",
                      [](const QString& folder, const QString& target) {
                          ASSERT_EQ(::link(QFile::encodeName(folder + QLatin1Char('/') + target).constData(),
                                           QFile::encodeName(folder + QLatin1Char('/') + target +
                                                             QStringLiteral(".AbCdEf"))
                                               .constData()),
                                    0);
                      },
                      "%1.AbCdEf"},
        LookAlikeCase{
            "AHardLinkWithOurName",
            [](const QString& folder, const QString& target) {
                writeText(folder + QStringLiteral("/mine.txt"), "mine");
                ASSERT_EQ(::link(QFile::encodeName(folder + QStringLiteral("/mine.txt")).constData(),
                                 QFile::encodeName(folder + QLatin1Char('/') + ourTemporaryName.arg(target))
                                     .constData()),
                          0);
            },
            ".%1.marbletray-temp-0123456789ab"},
        LookAlikeCase{"ASymbolicLinkWithOurName",
                      [](const QString& folder, const QString& target) {
                          writeText(folder + QStringLiteral("/mine.txt"), "mine");
                          ASSERT_TRUE(QFile::link(folder + QStringLiteral("/mine.txt"),
                                                  folder + QLatin1Char('/') + ourTemporaryName.arg(target)));
                      },
                      ".%1.marbletray-temp-0123456789ab"},
        LookAlikeCase{"AFolderWithOurName",
                      [](const QString& folder, const QString& target) {
                          ASSERT_TRUE(
                              QDir().mkpath(folder + QLatin1Char('/') + ourTemporaryName.arg(target)));
                      },
                      ".%1.marbletray-temp-0123456789ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// The temporary file of a write killed before it took the name is this machine's own, as its
// record says: the next write removes it at once and says so, whatever its age.
TEST(FileCoordinatorTest, WriteRemovesAKilledWritesLeftover)
{
    test::TempEnvironment env;
    test::LogCapture logs;
    const QString path = env.writeFile(QStringLiteral("sync/file"), "the file");
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(test::killedWrite("written", path));
    const QStringList leftovers = test::temporaryNamesIn(test::entriesOf(folder));
    ASSERT_EQ(leftovers.size(), 1);
    const auto written = FileCoordinator::write(path, "ours", std::nullopt);
    ASSERT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    EXPECT_EQ(logs.count(QStringLiteral("Removed ") + folder + QLatin1Char('/') + leftovers.first() +
                         QStringLiteral(", left by an interrupted write")),
              1);
}

// A file at one of our temporary names that no write of this machine recorded (another
// machine's, copied here by a sync tool: a write under way there, or what it left when it was
// killed) is never removed, however old: that machine knows what it is and removes its own.
TEST(FileCoordinatorTest, AnotherMachinesTemporaryFileIsNeverRemoved)
{
    test::TempEnvironment env;
    const Timings saved = Timings::current();
    Timings::current().syncTemporaryMaxAgeMs = 0;
    const QString path = env.writeFile(QStringLiteral("sync/file"), "the file");
    const QString folder = QFileInfo(path).absolutePath();
    const QString peers = folder + QStringLiteral("/.file.marbletray-temp-0123456789ab");
    writeText(peers, "another machine's version");
    setMtime(peers, 1000000000);
    const FileStamp before = FileStamp::ofPath(peers);

    const auto settled = FileCoordinator::settle(path);
    const auto written = FileCoordinator::write(path, "ours", std::nullopt);
    Timings::current() = saved;
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->notOurs, QStringList{QFileInfo(peers).fileName()});
    EXPECT_TRUE(settled->removed.isEmpty());
    ASSERT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    EXPECT_EQ(FileStamp::ofPath(peers), before);
    EXPECT_EQ(FileCoordinator::read(peers).bytes, QByteArray("another machine's version"));
}

// A file at one of our temporary names that no write of this machine recorded is left, and once
// it has not changed for a day it is listed as left for good (a write cut short by a power cut,
// or a machine that never came back): only a regular file of the user's, a copy of the file.
TEST(FileCoordinatorTest, ALeftoverNoRecordNamesIsListedOnceItIsOld)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file"), "the file");
    const QString folder = QFileInfo(path).absolutePath();
    const QString copy = folder + QStringLiteral("/.file.marbletray-temp-0123456789ab");
    writeText(copy, "a whole copy of the file");
    ASSERT_TRUE(QFile::link(path, folder + QStringLiteral("/.file.marbletray-temp-0123456789ac")));
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/.file.marbletray-temp-0123456789ad")));
    if (!test::whyNoOtherUsersLinks(folder)) {
        const QString anothers = folder + QStringLiteral("/.file.marbletray-temp-0123456789ae");
        writeText(anothers, "another user's");
        ASSERT_EQ(::chown(QFile::encodeName(anothers).constData(), test::anotherUser, test::anotherUser), 0);
    }
    const QStringList entries = test::entriesOf(folder).keys();

    const auto young = FileCoordinator::settle(path);
    ASSERT_TRUE(young);
    EXPECT_EQ(young->notOurs.size(), entries.size() - 1);
    EXPECT_TRUE(young->oldLeftovers.isEmpty());

    const auto clock = test::FakeClock::install(QDateTime::currentDateTimeUtc().addDays(1).addSecs(60));
    const auto old = FileCoordinator::settle(path);
    const auto written = FileCoordinator::write(path, "ours", FileStamp::ofPath(path));

    ASSERT_TRUE(old);
    EXPECT_EQ(old->oldLeftovers, QStringList{copy});
    EXPECT_EQ(written.oldLeftovers, std::optional(QStringList{copy}));
    EXPECT_EQ(test::entriesOf(folder).keys(), entries);
    EXPECT_EQ(FileCoordinator::read(copy).bytes, QByteArray("a whole copy of the file"));
}

TEST(FileCoordinatorTest, ANewFileAndItsTemporaryAreForTheUserAlone)
{
    test::TempEnvironment env;
    const mode_t savedMask = ::umask(022);
    const QString path = env.filesDir() + QStringLiteral("/sync/file");
    QDir().mkpath(env.filesDir() + QStringLiteral("/sync"));
    QString temporary;
    const int fd = OwnTemporaryFile::create(path, &temporary);
    const auto written = FileCoordinator::write(path, "the notes' text", FileStamp{});
    ::umask(savedMask);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(temporary).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

/// What a file-sync tool puts at the file's name after the write looked at it and before the
/// new version takes the name: it takes no lock, and renames what it brings into place.
struct ArrivalCase
{
    const char* name;
    bool fileLookedAt; ///< the write expects the file it read; otherwise no file
    /// Makes the entry brought in at `staged`; `outside` is a file of the user's elsewhere.
    /// None: the file is removed instead.
    std::function<void(const QString& staged, const QString& outside)> make;
    Outcome outcome;
};

void PrintTo(const ArrivalCase& c, std::ostream* os)
{
    *os << c.name;
}

void makeFarLargerThanAnyCopy(const QString& staged, const QString&)
{
    QFile file(staged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(1) << 40));
}

void makeAnotherVersion(const QString& staged, const QString&)
{
    writeText(staged, "version-b");
}

// Only the file differs from the one looked at: the same bytes, size and time.
void makeTheSameBytesAndTime(const QString& staged, const QString&)
{
    writeText(staged, "version-a");
    setMtime(staged, 2000000000);
}

void makeLinkOutside(const QString& staged, const QString& outside)
{
    ASSERT_TRUE(QFile::link(outside, staged));
}

class FileCoordinatorArrivalTest : public ::testing::TestWithParam<ArrivalCase>
{};

// A version that takes the name between the write's look and its replace is never written
// over: it keeps the name, the same file with the same bytes, the write is a conflict (so the
// caller reads it and decides anew) and nothing of the write is left in the folder.
TEST_P(FileCoordinatorArrivalTest, KeepsTheNameUntouched)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/file.mtexport");
    const QString outside = env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
    FileStamp expected;
    if (GetParam().fileLookedAt) {
        env.writeFile(QStringLiteral("sync/file.mtexport"), "version-a");
        setMtime(path, 2000000000);
        const auto read = FileCoordinator::read(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        expected = read.stamp;
    }
    FileStamp arrived;
    QByteArray arrivedBytes;
    test::TemporaryNameHook hook(
        OwnTemporaryFile::Moment::Checked, QFileInfo(path).fileName(), [&](const QByteArray&) {
            ASSERT_EQ(FileStamp::ofPath(path), expected) << "the look is behind us";
            if (GetParam().make) {
                const QString staged = folder + QStringLiteral("/incoming.part");
                GetParam().make(staged, outside);
                ASSERT_EQ(
                    ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0)
                    << std::strerror(errno);
            } else {
                ASSERT_TRUE(QFile::remove(path));
            }
            arrived = FileStamp::ofPath(path);
            if (arrived.isRegular() && arrived.size < 1024) {
                arrivedBytes = FileCoordinator::read(path).bytes;
            }
        });

    const auto result = FileCoordinator::write(path, "ours", expected);

    EXPECT_EQ(hook.ran(), 1);
    EXPECT_EQ(result.outcome, GetParam().outcome) << result.error.toStdString();
    EXPECT_EQ(result.stamp, arrived);
    EXPECT_EQ(FileStamp::ofPath(path), arrived) << "the entry that arrived is the one at the name";
    if (arrived.isRegular() && arrived.size < 1024) {
        EXPECT_EQ(FileCoordinator::read(path).bytes, arrivedBytes);
    }
    const QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, arrived.exists ? QStringList{QStringLiteral("file.mtexport")} : QStringList{});
    EXPECT_EQ(FileCoordinator::read(outside).bytes, QByteArray("the user's own text"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCoordinatorArrivalTest,
    ::testing::Values(
        ArrivalCase{"AFileFarLargerThanAnyCopy", true, makeFarLargerThanAnyCopy, Outcome::Conflict},
        ArrivalCase{"AnotherVersion", true, makeAnotherVersion, Outcome::Conflict},
        ArrivalCase{"AnotherFileWithTheSameBytesAndTime", true, makeTheSameBytesAndTime, Outcome::Conflict},
        ArrivalCase{"ALinkToAFileOutside", true, makeLinkOutside, Outcome::NotRegular},
        ArrivalCase{"NothingAnyMore", true, nullptr, Outcome::Conflict},
        ArrivalCase{"AFileWhereNoneWas", false, makeFarLargerThanAnyCopy, Outcome::Conflict}),
    [](const auto& info) { return std::string(info.param.name); });

/// A write of another process killed midway, and what a sync tool did meanwhile.
struct KilledWriteCase
{
    const char* name;
    const char* moment; ///< where the write is killed: "recording", "written" or "exchanged"
    bool fileBefore;    ///< a file was there, read by the write; otherwise none
    /// Makes the version brought in at `staged` right after the write's look; none: nothing.
    std::function<void(const QString& staged, const QString& outside)> arrival;
    bool anotherSince; ///< yet another version is renamed in between the kill and the start
};

void PrintTo(const KilledWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileCoordinatorKilledWriteTest : public ::testing::TestWithParam<KilledWriteCase>
{};

// What a killed write leaves at its temporary name is settled at the next start: the file it
// made or the version it replaced goes; a version a sync tool brought in that its exchange
// displaced is never removed: it gets its name back, the same file, or, when another version
// has the name by then, it is kept beside it under a name of its own and said.
TEST_P(FileCoordinatorKilledWriteTest, TheNextStartRemovesOnlyWhatTheWriteMadeOrReplaced)
{
    const KilledWriteCase& c = GetParam();
    test::TempEnvironment env;
    test::LogCapture logs;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/file.mtexport");
    const QString outside = env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
    if (c.fileBefore) {
        writeText(path, "version-a");
    }
    const QString staged = env.filesDir() + QStringLiteral("/sync/incoming.part");
    FileStamp arrived;
    if (c.arrival) {
        c.arrival(staged, outside);
        arrived = FileStamp::ofPath(staged);
    }

    ASSERT_TRUE(test::killedWrite(c.moment, path, c.arrival ? staged : QString()));
    const QStringList left = test::temporaryNamesIn(test::entriesOf(folder));
    ASSERT_EQ(left.size(), 1) << "the killed write left its temporary name";
    const FileStamp atTemporary = FileStamp::ofPath(folder + QLatin1Char('/') + left.first());
    if (c.arrival) {
        ASSERT_EQ(atTemporary, arrived) << "the version brought in lies at the temporary name";
    }
    FileStamp since;
    if (c.anotherSince) {
        writeText(staged, "version-c");
        since = FileStamp::ofPath(staged);
        ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    }
    const FileStamp atNameBefore = FileStamp::ofPath(path);

    const auto settled = FileCoordinator::settle(path);

    ASSERT_TRUE(settled);
    const QMap<QString, FileStamp> after = test::entriesOf(folder);
    EXPECT_TRUE(test::temporaryNamesIn(after).isEmpty())
        << QStringList(after.keys()).join(u' ').toStdString();
    EXPECT_TRUE(settled->notOurs.isEmpty());
    if (!c.arrival) {
        // The file the write made or the one it replaced: nothing to keep.
        EXPECT_EQ(settled->removed, left);
        EXPECT_EQ(FileStamp::ofPath(path), atNameBefore);
        EXPECT_EQ(after.keys(), QStringList{QStringLiteral("file.mtexport")});
        EXPECT_TRUE(settled->keptAside.isEmpty());
    } else if (!c.anotherSince) {
        EXPECT_EQ(settled->putBack, left);
        EXPECT_EQ(FileStamp::ofPath(path), arrived) << "the version brought in has its name back";
        EXPECT_EQ(after.keys(), QStringList{QStringLiteral("file.mtexport")});
        EXPECT_TRUE(settled->keptAside.isEmpty());
        EXPECT_EQ(logs.count(QStringLiteral("Put ") + folder + QLatin1Char('/') + left.first() +
                             QStringLiteral(" back at ") + path),
                  1);
    } else {
        EXPECT_EQ(FileStamp::ofPath(path), since) << "the newest version keeps the name";
        ASSERT_EQ(settled->keptAside.size(), 1);
        const QString kept = settled->keptAside.first();
        EXPECT_TRUE(WriteRecords::isKeptAsideOf(QFileInfo(kept).fileName(), QStringLiteral("file.mtexport")))
            << kept.toStdString();
        EXPECT_FALSE(OwnTemporaryFile::targetOf(QFileInfo(kept).fileName()));
        EXPECT_EQ(FileStamp::ofPath(kept), arrived) << "the version displaced is kept whole";
        EXPECT_EQ(after.size(), 2);
        EXPECT_EQ(logs.count(QStringLiteral("Kept ") + folder + QLatin1Char('/') + left.first() +
                             QStringLiteral(" aside as ") + kept),
                  1);
    }
    EXPECT_EQ(FileCoordinator::read(outside).bytes, QByteArray("the user's own text"));

    // Settled once, it stays so: a start again finds the same and changes nothing.
    const auto again = FileCoordinator::settle(path);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->removed.isEmpty());
    EXPECT_TRUE(again->putBack.isEmpty());
    EXPECT_EQ(again->keptAside, settled->keptAside);
    EXPECT_EQ(test::entriesOf(folder), after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCoordinatorKilledWriteTest,
    ::testing::Values(KilledWriteCase{"WhileItRecordedTheFileItMade", "recording", true, nullptr, false},
                      KilledWriteCase{"WhileItWrote", "written", true, nullptr, false},
                      KilledWriteCase{"RightAfterTheExchange", "exchanged", true, nullptr, false},
                      KilledWriteCase{"RightAfterTheExchangeWithAVersionBroughtIn", "exchanged", true,
                                      makeAnotherVersion, false},
                      KilledWriteCase{"RightAfterTheExchangeWithAFileFarLargerThanAnyCopy", "exchanged", true,
                                      makeFarLargerThanAnyCopy, false},
                      KilledWriteCase{"RightAfterTheExchangeWithALinkBroughtIn", "exchanged", true,
                                      makeLinkOutside, false},
                      KilledWriteCase{"RightAfterTheExchangeWithAFileWhereNoneWas", "exchanged", false,
                                      makeAnotherVersion, false},
                      KilledWriteCase{"RightAfterTheExchangeAndAnotherVersionSince", "exchanged", true,
                                      makeAnotherVersion, true}),
    [](const auto& info) { return std::string(info.param.name); });

/// The birth time of the entry `path` itself in nanoseconds; none where the file system keeps none.
std::optional<qint64> birthOf(const QString& path)
{
    struct statx sx = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
        (sx.stx_mask & STATX_BTIME) == 0) {
        return std::nullopt;
    }
    return qint64(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
}

/// Rewrites what the record at `path` says of the file its write made: the inode number of
/// `numbered`, and the birth time `birth` ("none", or nanoseconds) when given.
bool rewriteMade(const QString& path, const FileStamp& numbered, const std::optional<QByteArray>& birth)
{
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly)) {
        return false;
    }
    QList<QByteArray> lines = record.readAll().split('\n');
    record.close();
    bool rewritten = false;
    for (QByteArray& line : lines) {
        QList<QByteArray> words = line.split(' ');
        if (words.size() != 4 || words.at(0) != "made") {
            continue;
        }
        words[1] = QByteArray::number(numbered.device);
        words[2] = QByteArray::number(numbered.inode);
        if (birth) {
            words[3] = *birth;
        }
        line = words.join(' ');
        rewritten = true;
    }
    return rewritten && record.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           record.write(lines.join('\n')) > 0;
}

/// What a killed write's record may say of the birth of the file it made, beside an inode number
/// that a new version of the file got since.
struct ReusedNumberCase
{
    const char* name;
    enum class Birth
    {
        TheFileMades, ///< as recorded: the file made's
        None,         ///< a file system that keeps no birth time
        TheNewOnes,   ///< a file system whose birth times tell nothing more (as a faked stat would)
    } birth;
};

void PrintTo(const ReusedNumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileCoordinatorReusedNumberTest : public ::testing::TestWithParam<ReusedNumberCase>
{};

// A write killed right after its exchange displaced a version a sync tool had just brought in;
// the file it made went since (another machine wrote), and the next version brought in got its
// inode number, as ext4 hands numbers out again at once. The next start does not take that
// version for the file made, whatever the birth times say: it keeps the name and its bytes, and
// the version displaced is kept beside it. Both are kept, and nothing is removed.
TEST_P(FileCoordinatorReusedNumberTest, ANewVersionWithTheNumberOfTheFileMadeIsNeverTakenForIt)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/file.mtexport");
    writeText(path, "version-a");
    const QString staged = folder + QStringLiteral("/incoming.part");
    makeAnotherVersion(staged, QString());
    const FileStamp arrived = FileStamp::ofPath(staged);
    ASSERT_TRUE(test::killedWrite("exchanged", path, staged));
    const QStringList records = test::writeRecordsOf(folder);
    ASSERT_EQ(records.size(), 1);

    // As long as what the killed write wrote, other bytes.
    QByteArray nextBytes("the killed write's version\n");
    nextBytes[4] = 'K';
    writeText(staged, nextBytes);
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    const FileStamp next = FileStamp::ofPath(path);
    std::optional<QByteArray> birth;
    if (GetParam().birth == ReusedNumberCase::Birth::None) {
        birth = "none";
    } else if (GetParam().birth == ReusedNumberCase::Birth::TheNewOnes) {
        const std::optional<qint64> nextBirth = birthOf(path);
        birth = nextBirth ? QByteArray::number(*nextBirth) : QByteArray("none");
    }
    ASSERT_TRUE(rewriteMade(records.first(), next, birth));

    const auto settled = FileCoordinator::settle(path);

    ASSERT_TRUE(settled);
    EXPECT_EQ(FileStamp::ofPath(path), next) << "the new version keeps the name";
    EXPECT_EQ(FileCoordinator::read(path).bytes, nextBytes);
    EXPECT_TRUE(settled->removed.isEmpty());
    EXPECT_TRUE(settled->putBack.isEmpty());
    ASSERT_EQ(settled->keptAside.size(), 1);
    EXPECT_EQ(FileStamp::ofPath(settled->keptAside.first()), arrived) << "the version displaced is kept";
    EXPECT_EQ(FileCoordinator::read(settled->keptAside.first()).bytes, QByteArray("version-b"));
    EXPECT_TRUE(test::temporaryNamesIn(test::entriesOf(folder)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCoordinatorReusedNumberTest,
                         ::testing::Values(ReusedNumberCase{"ItsBirthTimeTellsItApart",
                                                            ReusedNumberCase::Birth::TheFileMades},
                                           ReusedNumberCase{"WithoutBirthTimesWhatItHoldsTellsItApart",
                                                            ReusedNumberCase::Birth::None},
                                           ReusedNumberCase{"WithTheSameBirthTimeWhatItHoldsTellsItApart",
                                                            ReusedNumberCase::Birth::TheNewOnes}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write killed while it wrote leaves the file it made cut short at the temporary name. Where
// the file system keeps birth times, the record tells it by its number and birth time, and it
// goes; where it keeps none, only what it holds could tell, and a file cut short does not hold
// what was written: it is left, neither removed nor given the name, and the log says why.
TEST(FileCoordinatorTest, AFileMadeCutShortGoesOnlyWhereItsBirthTimeTellsIt)
{
    for (const bool birthTimes : {false, true}) {
        SCOPED_TRACE(birthTimes ? "with birth times" : "without birth times");
        test::TempEnvironment env;
        test::LogCapture logs;
        const QString path = env.writeFile(QStringLiteral("sync/file.mtexport"), "version-a");
        const QString folder = QFileInfo(path).absolutePath();
        ASSERT_TRUE(test::killedWrite("written", path));
        const QStringList left = test::temporaryNamesIn(test::entriesOf(folder));
        ASSERT_EQ(left.size(), 1);
        const QString cutShort = folder + QLatin1Char('/') + left.first();
        ASSERT_TRUE(QFile::resize(cutShort, 5));
        const QStringList records = test::writeRecordsOf(folder);
        ASSERT_EQ(records.size(), 1);
        if (!birthTimes) {
            ASSERT_TRUE(rewriteMade(records.first(), FileStamp::ofPath(cutShort), QByteArray("none")));
        } else if (!birthOf(cutShort)) {
            GTEST_SKIP() << "this file system keeps no birth time";
        }
        const FileStamp before = FileStamp::ofPath(cutShort);

        const auto settled = FileCoordinator::settle(path);

        ASSERT_TRUE(settled);
        EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("version-a"));
        EXPECT_TRUE(settled->putBack.isEmpty());
        EXPECT_TRUE(settled->keptAside.isEmpty());
        if (birthTimes) {
            EXPECT_EQ(settled->removed, left);
            EXPECT_FALSE(QFileInfo::exists(cutShort));
        } else {
            EXPECT_TRUE(settled->removed.isEmpty());
            EXPECT_EQ(FileStamp::ofPath(cutShort), before);
            EXPECT_EQ(logs.count(QStringLiteral("Left ") + cutShort), 1);
        }
        EXPECT_TRUE(test::writeRecordsOf(folder).isEmpty());
    }
}

// A version a killed write displaced gets its name back when nothing has the name any more (the
// file the write made was removed since, as a sync tool removes a file deleted elsewhere): it is
// the version to keep, and it goes back whole, not aside.
TEST(FileCoordinatorTest, ADisplacedVersionGetsItsNameBackWhenTheNameIsFree)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file.mtexport"), "version-a");
    const QString folder = QFileInfo(path).absolutePath();
    const QString staged = folder + QStringLiteral("/incoming.part");
    makeAnotherVersion(staged, QString());
    const FileStamp arrived = FileStamp::ofPath(staged);
    ASSERT_TRUE(test::killedWrite("exchanged", path, staged));
    ASSERT_TRUE(QFile::remove(path));
    const QStringList left = test::temporaryNamesIn(test::entriesOf(folder));
    ASSERT_EQ(left.size(), 1);

    const auto settled = FileCoordinator::settle(path);

    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->putBack, left);
    EXPECT_TRUE(settled->keptAside.isEmpty());
    EXPECT_TRUE(settled->removed.isEmpty());
    EXPECT_EQ(FileStamp::ofPath(path), arrived);
    EXPECT_EQ(test::entriesOf(folder).keys(), QStringList{QStringLiteral("file.mtexport")});
}

// A version kept aside takes the first free name of the second it is kept in: with the first
// taken (by a file that is none of this machine's versions), the next, numbered, and the file at
// the first is left as it is.
TEST(FileCoordinatorTest, AVersionKeptAsideTakesTheNextNumberWhenTheFirstNameIsTaken)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file.mtexport"), "version-a");
    const QString folder = QFileInfo(path).absolutePath();
    const QString staged = folder + QStringLiteral("/incoming.part");
    makeAnotherVersion(staged, QString());
    const FileStamp arrived = FileStamp::ofPath(staged);
    ASSERT_TRUE(test::killedWrite("exchanged", path, staged));
    writeText(staged, "version-c");
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    const auto clock = test::FakeClock::install();
    const QDateTime keptAt = clock->now().toLocalTime();
    const QString first =
        folder + QLatin1Char('/') + WriteRecords::keptAsideName(QStringLiteral("file.mtexport"), keptAt);
    writeText(first, "a file of the user's");
    const FileStamp firstBefore = FileStamp::ofPath(first);

    const auto settled = FileCoordinator::settle(path);

    ASSERT_TRUE(settled);
    const QString second =
        folder + QLatin1Char('/') + WriteRecords::keptAsideName(QStringLiteral("file.mtexport"), keptAt, 2);
    EXPECT_TRUE(QFileInfo(second).fileName().endsWith(QLatin1String("-2.mtexport")));
    EXPECT_EQ(settled->keptAside, QStringList{second});
    EXPECT_EQ(FileStamp::ofPath(second), arrived);
    EXPECT_EQ(FileStamp::ofPath(first), firstBefore);
    EXPECT_EQ(settled->keptAsideNotOurs, QStringList{QFileInfo(first).fileName()});
    EXPECT_TRUE(test::temporaryNamesIn(test::entriesOf(folder)).isEmpty());
}

// The next write settles first, as a start does: the version a killed write displaced has its
// name back before the look, which then finds it and leaves it to be read and merged.
TEST(FileCoordinatorTest, TheNextWriteGivesAVersionAKilledWriteDisplacedItsNameBack)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("sync/file.mtexport"), "version-a");
    const QString folder = QFileInfo(path).absolutePath();
    const QString staged = folder + QStringLiteral("/incoming.part");
    makeFarLargerThanAnyCopy(staged, QString());
    const FileStamp arrived = FileStamp::ofPath(staged);
    ASSERT_TRUE(test::killedWrite("exchanged", path, staged));
    const FileStamp killedWritesVersion = FileStamp::ofPath(path);

    const auto written = FileCoordinator::write(path, "ours", killedWritesVersion);

    EXPECT_EQ(written.outcome, Outcome::Conflict) << written.error.toStdString();
    EXPECT_EQ(written.stamp, arrived);
    EXPECT_EQ(FileStamp::ofPath(path), arrived);
    EXPECT_EQ(test::entriesOf(folder).keys(), QStringList{QStringLiteral("file.mtexport")});
    ASSERT_TRUE(written.keptAside);
    EXPECT_TRUE(written.keptAside->isEmpty());
}

// A second version renamed in while the write's file and the first one exchange places takes
// the name from ours; the swap back then puts the first at the name and leaves the second at
// the temporary name. Neither is removed: the second, the newest, has the name, and the first
// is kept beside it, said in the write's result and the log.
TEST(FileCoordinatorTest, AVersionRenamedInDuringTheExchangeKeepsTheNameAndTheOneBeforeIsKeptAside)
{
    test::TempEnvironment env;
    test::LogCapture logs;
    const QString path = env.writeFile(QStringLiteral("sync/file.mtexport"), "version-a");
    const QString folder = QFileInfo(path).absolutePath();
    const auto read = FileCoordinator::read(path);
    ASSERT_TRUE(read.ok());
    FileStamp first;
    FileStamp second;
    auto bringIn = [&](const QByteArray& bytes) {
        const QString staged = folder + QStringLiteral("/incoming.part");
        writeText(staged, bytes);
        const FileStamp stamp = FileStamp::ofPath(staged);
        EXPECT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
        return stamp;
    };
    OwnTemporaryFileTesting::setHook([&](OwnTemporaryFile::Moment at, const QByteArray& temporary) {
        if (!OwnTemporaryFile::isOurs(QFileInfo(QFile::decodeName(temporary)).fileName(),
                                      QStringLiteral("file.mtexport"))) {
            return; // the write's record
        }
        if (at == OwnTemporaryFile::Moment::Checked) {
            first = bringIn("version-b");
        } else if (at == OwnTemporaryFile::Moment::Exchanged) {
            // The stall between the exchange and the swap back.
            second = bringIn("version-c");
        }
    });
    const auto written = FileCoordinator::write(path, "ours", read.stamp);
    OwnTemporaryFileTesting::setHook({});

    EXPECT_EQ(written.outcome, Outcome::Conflict) << written.error.toStdString();
    EXPECT_EQ(FileStamp::ofPath(path), second) << "the newest version has the name";
    EXPECT_EQ(written.stamp, second);
    ASSERT_TRUE(written.keptAside);
    ASSERT_EQ(written.keptAside->size(), 1);
    const QString kept = written.keptAside->first();
    EXPECT_EQ(FileStamp::ofPath(kept), first) << "the version before it is kept whole";
    EXPECT_TRUE(test::temporaryNamesIn(test::entriesOf(folder)).isEmpty());
    EXPECT_EQ(test::entriesOf(folder).size(), 2);
    EXPECT_EQ(logs.count(QStringLiteral(" aside as ") + kept), 1);

    // The next write and the next start keep both, and keep saying where the first is.
    const auto next = FileCoordinator::write(path, "ours", second);
    ASSERT_EQ(next.outcome, Outcome::Written) << next.error.toStdString();
    const auto settled = FileCoordinator::settle(path);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->keptAside, QStringList{kept});
    EXPECT_EQ(next.keptAside, std::optional(QStringList{kept}));
    EXPECT_EQ(FileStamp::ofPath(kept), first);
    EXPECT_EQ(FileCoordinator::read(kept).bytes, QByteArray("version-b"));
}

// Anyone who may write the folder may put entries at the names of kept versions: whoever made
// them, whatever they are (a file of another user's or of the user's own, a FIFO, a folder, a
// link to a file of the user's), they are none of this machine's. Only the version it kept is
// listed, by a start and by a write, and the others are left as they are, none opened.
TEST(FileCoordinatorTest, OnlyTheVersionsThisMachineKeptAreListed)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/file.mtexport");
    writeText(path, "version-a");
    const QString staged = folder + QStringLiteral("/incoming.part");
    makeAnotherVersion(staged, QString());
    ASSERT_TRUE(test::killedWrite("exchanged", path, staged));
    writeText(staged, "version-c");
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    const auto first = FileCoordinator::settle(path);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->keptAside.size(), 1);
    const QString ours = first->keptAside.first();

    auto keptName = [&](int second) {
        return folder + QLatin1Char('/') +
               WriteRecords::keptAsideName(QStringLiteral("file.mtexport"),
                                           QDateTime(QDate(2026, 1, 1), QTime(0, 0, second)));
    };
    const QString outside = env.writeFile(QStringLiteral("elsewhere/notes.txt"), "the user's own text");
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0600), 0);
    QStringList others;
    others << keptName(1);
    writeText(others.last(), "a file of the user's that no write kept");
    const QString fifo = keptName(2);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    others << fifo << keptName(3);
    ASSERT_TRUE(QDir().mkdir(others.last()));
    others << keptName(4);
    ASSERT_TRUE(QFile::link(outside, others.last()));
    if (!test::whyNoOtherUsersLinks(folder)) {
        others << keptName(5);
        writeText(others.last(), "another user's file");
        ASSERT_EQ(::chown(QFile::encodeName(others.last()).constData(), test::anotherUser, test::anotherUser),
                  0);
    }
    QMap<QString, FileStamp> before;
    QStringList names;
    for (const QString& other : std::as_const(others)) {
        before.insert(other, FileStamp::ofPath(other));
        names << QFileInfo(other).fileName();
    }
    names.sort();
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(fifo).constData(), IN_OPEN | IN_ACCESS), 0);

    const auto settled = FileCoordinator::settle(path);
    const auto written = FileCoordinator::write(path, "ours", FileStamp::ofPath(path));

    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->keptAside, QStringList{ours});
    QStringList notOurs = settled->keptAsideNotOurs;
    notOurs.sort();
    EXPECT_EQ(notOurs, names);
    ASSERT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    EXPECT_EQ(written.keptAside, std::optional(QStringList{ours}));
    for (const QString& other : std::as_const(others)) {
        EXPECT_EQ(FileStamp::ofPath(other), before.value(other)) << other.toStdString();
    }
    EXPECT_EQ(FileCoordinator::read(outside).bytes, QByteArray("the user's own text"));
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
}

/// Where a version kept aside is moved once merged, beside the sync folder.
struct MovedKeptCase
{
    const char* name;
    bool anotherFileSystem; ///< a folder on another file system (tmpfs), where it is copied
    bool changedSinceRead;  ///< it was written in place after the read
};

void PrintTo(const MovedKeptCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileCoordinatorMovedKeptTest : public ::testing::TestWithParam<MovedKeptCase>
{};

// A version this machine kept aside is read whole as it was kept, and moved, once merged, only
// while it is the very file read: into another folder by a rename or, on another file system,
// by a copy read back before the version goes. Then it is no longer this machine's to list.
// Changed since it was read, it is not moved, and nothing is left of the attempt.
TEST_P(FileCoordinatorMovedKeptTest, AVersionKeptAsideIsMovedOnlyWhileItIsTheOneRead)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString to = env.filesDir() + QStringLiteral("/backups");
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (GetParam().anotherFileSystem) {
        elsewhere = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/marbletray-test-XXXXXX"));
        struct stat here = {};
        struct stat there = {};
        if (!elsewhere->isValid() || ::stat(QFile::encodeName(folder).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(elsewhere->path()).constData(), &there) != 0 ||
            here.st_dev == there.st_dev) {
            GTEST_SKIP() << "no folder on another file system here";
        }
        to = elsewhere->path() + QStringLiteral("/backups");
    }
    const QString path = folder + QStringLiteral("/file.mtexport");
    writeText(path, "version-a");
    const QString staged = folder + QStringLiteral("/incoming.part");
    makeAnotherVersion(staged, QString());
    ASSERT_TRUE(test::killedWrite("exchanged", path, staged));
    writeText(staged, "version-c");
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    const auto settled = FileCoordinator::settle(path);
    ASSERT_TRUE(settled);
    ASSERT_EQ(settled->keptAside.size(), 1);
    const QString kept = settled->keptAside.first();

    const WriteRecords::KeptRead read = FileCoordinator::readKept(path, kept, 1024);
    ASSERT_TRUE(read.ours);
    EXPECT_FALSE(read.tooLarge);
    EXPECT_EQ(read.bytes, QByteArray("version-b"));
    EXPECT_EQ(read.stamp, FileStamp::ofPath(kept));
    EXPECT_TRUE(FileCoordinator::readKept(path, kept, 4).tooLarge);
    if (GetParam().changedSinceRead) {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write("VERSION-B");
    }
    const FileStamp before = FileStamp::ofPath(kept);

    QString movedTo;
    const QString error = FileCoordinator::moveKept(path, kept, read.stamp, to, &movedTo);

    if (GetParam().changedSinceRead) {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(movedTo.isEmpty());
        EXPECT_EQ(FileStamp::ofPath(kept), before);
        EXPECT_TRUE(QDir(to).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        return;
    }
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(movedTo, to + QLatin1Char('/') + QFileInfo(kept).fileName());
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(FileCoordinator::read(movedTo).bytes, QByteArray("version-b"));
    EXPECT_EQ(QDir(to).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    const auto again = FileCoordinator::settle(path);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->keptAside.isEmpty());
    EXPECT_TRUE(again->keptAsideNotOurs.isEmpty());
    EXPECT_FALSE(FileCoordinator::readKept(path, kept, 1024).ours);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCoordinatorMovedKeptTest,
                         ::testing::Values(MovedKeptCase{"WithinTheFileSystem", false, false},
                                           MovedKeptCase{"ToAnotherFileSystem", true, false},
                                           MovedKeptCase{"ChangedSinceItWasRead", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

/// While it lives, the file system plays one without the exchange.
class ExchangesRefused final
{
    Q_DISABLE_COPY_MOVE(ExchangesRefused)

public:
    ExchangesRefused() { OwnTemporaryFileTesting::refuseExchanges(true); }
    ~ExchangesRefused() { OwnTemporaryFileTesting::refuseExchanges(false); }
};

// Without the exchange, the look before the rename still keeps a changed file, the new
// version still replaces the one looked at and leaves nothing beside it, and the log says
// once what is left open.
TEST(FileCoordinatorTest, WithoutTheExchangeTheLookStillGuardsTheReplace)
{
    test::TempEnvironment env;
    test::LogCapture logs;
    const ExchangesRefused refused;
    const QString path = env.writeFile(QStringLiteral("sync/file"), "version-a");
    const QString folder = QFileInfo(path).absolutePath();
    const auto read = FileCoordinator::read(path);

    const auto written = FileCoordinator::write(path, "ours", read.stamp);
    ASSERT_EQ(written.outcome, Outcome::Written) << written.error.toStdString();
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("ours"));
    EXPECT_EQ(written.stamp, FileStamp::ofPath(path));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});

    replaceFile(path, "version-b");
    const FileStamp peers = FileStamp::ofPath(path);
    const auto conflict = FileCoordinator::write(path, "ours again", written.stamp);
    EXPECT_EQ(conflict.outcome, Outcome::Conflict);
    EXPECT_EQ(FileStamp::ofPath(path), peers);
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("version-b"));

    const auto again = FileCoordinator::write(path, "ours again", peers);
    ASSERT_EQ(again.outcome, Outcome::Written) << again.error.toStdString();
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("ours again"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    EXPECT_EQ(logs.count(QStringLiteral("cannot exchange two files in one step")), 1);
}

TEST(FileCoordinatorTest, RunKeepsOrderAndComesBackOnTheMainThread)
{
    QObject context;
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        FileCoordinator::run(
            &context, [i] { return i; },
            [&, main = QThread::currentThread()](int value) {
                EXPECT_EQ(QThread::currentThread(), main);
                order.push_back(value);
            });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 20; }, 10000));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
}

TEST(FileCoordinatorTest, TwoProcessesLoseNoneOfTheirCompareAndWriteRounds)
{
    test::TempEnvironment env;
    QDir().mkpath(env.filesDir() + QStringLiteral("/shared"));
    const QString path = env.filesDir() + QStringLiteral("/shared/file");
    constexpr int rounds = 1000;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (const char* tag : {"a", "b"}) {
        auto peer = std::make_unique<QProcess>();
        peer->setProgram(QStringLiteral(MARBLETRAY_COORDINATOR_PEER));
        peer->setArguments({path, QString::fromLatin1(tag), QString::number(rounds)});
        peer->setProcessChannelMode(QProcess::ForwardedChannels);
        peer->start();
        ASSERT_TRUE(peer->waitForStarted(10000));
        peers.push_back(std::move(peer));
    }
    for (auto& peer : peers) {
        ASSERT_TRUE(peer->waitForFinished(300000));
        EXPECT_EQ(peer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer->exitCode(), 0);
    }
    const auto read = FileCoordinator::read(path);
    ASSERT_TRUE(read.ok());
    QList<QByteArray> lines = read.bytes.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    EXPECT_EQ(lines.size(), 2 * rounds);
    const QSet<QByteArray> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), 2 * rounds);
    for (int n = 0; n < rounds; ++n) {
        EXPECT_TRUE(distinct.contains("a " + QByteArray::number(n)));
        EXPECT_TRUE(distinct.contains("b " + QByteArray::number(n)));
    }
}

} // namespace
} // namespace marbletray
