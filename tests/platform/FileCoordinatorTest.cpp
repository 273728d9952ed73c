/*
 * Runs FileCoordinator against real files in a temporary folder. Most tests follow one path: read
 * a file and keep its stamp, let something change on disk, then write with that stamp and check
 * both the outcome and the bytes left behind. The stamp argument of a write has three forms: the
 * stamp of an earlier read, a default FileStamp for "no file expected", and nullopt for "do not
 * compare". Other tests cover reads racing with replaces, the lock's path, the order of background
 * work, and two processes updating one file.
 */
#include "platform/FileCoordinator.h"

#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using Outcome = FileCoordinator::WriteOutcome;

// QSaveFile writes a temporary file and renames it over the path on commit, so the name then leads
// to a different file, unlike a rewrite in place. The ASSERT macros return from this helper alone,
// which is why it is void; the calling test goes on after a failure.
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
    // The first entry is the access time, the second the modification time; both get whole seconds
    // with no nanoseconds.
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
        // version(3) has 23757 % 20000 = 3757 filler bytes between "3:" and ":3", 3761 bytes in
        // all. The filler holds no colon, so a whole version splits into exactly three parts.
        return QByteArray::number(k) + ':' + QByteArray((k * 7919) % 20000, 'x') + ':' +
               QByteArray::number(k);
    };
    const QString path = env.writeFile(QStringLiteral("race/file"), version(0));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int k = 1; k <= 400; ++k) {
            QSaveFile file(path);
            // A version that cannot be opened is skipped: the reader checks that what it gets is
            // whole, not that it sees each number.
            if (file.open(QIODevice::WriteOnly)) {
                file.write(version(k));
                file.commit();
            }
        }
        done = true;
    });
    int reads = 0;
    // The lower bound of ten keeps the test meaningful when the writer finishes before the reader
    // gets going.
    while (!done || reads < 10) {
        const auto read = FileCoordinator::read(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        const QList<QByteArray> parts = read.bytes.split(':');
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts.front(), parts.back());
        // Equal ends alone would miss a wrong middle, so the whole version is rebuilt from its
        // number and compared.
        EXPECT_EQ(read.bytes, version(parts.front().toInt()));
        // The lengths vary between versions, so a stamp taken from a later file than the bytes
        // would show here.
        EXPECT_EQ(read.stamp.size, read.bytes.size());
        ++reads;
    }
    writer.join();
}

struct WriteCase
{
    // Becomes the suffix of the test's name, so it may hold only characters that GoogleTest
    // accepts there.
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
    // Set before the read so that the stamp holds this time. A later rewrite gets the current
    // clock time instead, which differs even if both happen within one clock tick.
    setMtime(path, 2000000000);
    const auto read = FileCoordinator::read(path);
    ASSERT_TRUE(read.ok());
    GetParam().meanwhile(path);
    // Taken after the peer's change: a conflict must leave the peer's bytes, not those first read.
    // For a deleted file it is empty, as the bytes of the failed read afterwards must be.
    const QByteArray before = QFile::exists(path) ? FileCoordinator::read(path).bytes : QByteArray();

    const auto result = FileCoordinator::write(path, "ours", read.stamp);
    EXPECT_EQ(result.outcome, GetParam().outcome) << result.error.toStdString();
    const auto after = FileCoordinator::read(path);
    if (GetParam().outcome == Outcome::Written) {
        EXPECT_EQ(after.bytes, QByteArray("ours"));
        EXPECT_EQ(result.stamp, FileStamp::ofPath(path));
    } else {
        EXPECT_EQ(after.bytes, before);
        // On a conflict the stamp returned describes what lies at the path now, not what the
        // caller had read.
        EXPECT_EQ(result.stamp, FileStamp::ofPath(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCoordinatorWriteTest,
    ::testing::Values(WriteCase{"Unchanged", [](const QString&) {}, Outcome::Written},
                      // A peer's version with the same size and an older date is still another version.
                      WriteCase{"ReplacedSameSizeOlderMtime",
                                [](const QString& p) {
                                    // Nine bytes, as "version-a" has, so the size cannot give the
                                    // change away.
                                    replaceFile(p, "version-b");
                                    // The time goes back from 2000000000 to 1000000000, so a test
                                    // for "newer than what was read" would miss this version.
                                    setMtime(p, 1000000000);
                                },
                                Outcome::Conflict},
                      WriteCase{"RewrittenInPlaceSameSize",
                                [](const QString& p) {
                                    // ReadWrite does not truncate: the nine bytes are overwritten
                                    // in the same file, and neither its identity nor its size
                                    // changes.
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
    // With nullopt nothing is compared, so the write replaces "first" although the caller never
    // read it.
    EXPECT_EQ(FileCoordinator::write(path, "third", std::nullopt).outcome, Outcome::Written);
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("third"));
}

TEST(FileCoordinatorTest, NeverCreatesTheFolder)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/unmounted");
    // The stamp expects no file, which is true here, so the outcome has to be a failure and not a
    // conflict.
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
    // Only this write runs with the folder at 0555; its mode is put back before the checks, so the
    // entries below can be removed again.
    const auto result = FileCoordinator::write(path, "new", read.stamp);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("old"));
    // Hidden entries are listed too, so that a leftover temporary file with a leading dot would be
    // noticed.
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
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an
    // error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops, to 16 bytes against the 4096 written. The hard limit stays, so
    // the old value can be restored without privileges.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal handler hold for the whole process, so both are restored before
    // anything else is checked.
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
    // With nullopt no conflict is possible, so the size alone is left to fail the write.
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
    // Processes that reach one folder through a link, or with a trailing slash, must get the same
    // lock, or they would not exclude each other.
    EXPECT_EQ(lock, FileCoordinator::lockFilePath(link));
    EXPECT_EQ(lock, FileCoordinator::lockFilePath(folder + QStringLiteral("/")));
    EXPECT_TRUE(lock.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/marbletray/")));
    EXPECT_FALSE(lock.startsWith(folder));
    EXPECT_NE(lock, FileCoordinator::lockFilePath(env.filesDir()));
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
    // qWaitFor processes events while it waits, which lets callbacks reach this thread. All 20
    // must arrive before the locals they refer to go away.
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
    // Both peers are started before either is waited for, so that their rounds can overlap. The
    // file does not exist yet, so its creation is contended as well.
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
        // A crash is told apart from a peer that ended by itself with a nonzero code.
        EXPECT_EQ(peer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer->exitCode(), 0);
    }
    const auto read = FileCoordinator::read(path);
    ASSERT_TRUE(read.ok());
    QList<QByteArray> lines = read.bytes.split('\n');
    // Each line ends with a newline, so the split leaves an empty last piece: "a 0\nb 0\n" gives
    // "a 0", "b 0" and "". A missing one means a cut last line.
    ASSERT_EQ(lines.takeLast(), QByteArray());
    EXPECT_EQ(lines.size(), 2 * rounds);
    const QSet<QByteArray> distinct(lines.begin(), lines.end());
    // A lost round lowers the count of lines below 2000; a repeated one could make up for it
    // there, but not among the distinct lines.
    EXPECT_EQ(distinct.size(), 2 * rounds);
    for (int n = 0; n < rounds; ++n) {
        EXPECT_TRUE(distinct.contains("a " + QByteArray::number(n)));
        EXPECT_TRUE(distinct.contains("b " + QByteArray::number(n)));
    }
}

} // namespace
} // namespace marbletray
