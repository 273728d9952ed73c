/*
 * Exercises bookmarks against real files in a temporary folder: a bookmark is created for a path,
 * the file system is changed, and the bookmark is resolved again. The tests fix which changes are
 * followed, which only mark the result as stale, and which fail with an error and an empty path.
 * Bookmarks have to be created before the change, since they record the item as it was then.
 * Damaged data, use from several threads and the access checks are covered as well.
 */
#include "platform/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace marbletray {
namespace {

// Each test gets a folder of its own, which is removed with the fixture, so names can be reused
// between tests.
class BookmarksTest : public ::testing::Test
{
protected:
    // Only joins the names. The item need not exist, which the tests for missing and renamed items
    // rely on.
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    QString writeFile(const QString& relative, const QByteArray& bytes = "content")
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns one. The file is closed when out goes out of scope, before the
        // caller uses the path.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    QTemporaryDir m_dir;
};

TEST_F(BookmarksTest, CreateFailsForMissingItemAndNamesIt)
{
    const QString missing = path(QStringLiteral("nothing here.txt"));
    const Bookmarks::Created created = Bookmarks::create(missing);
    EXPECT_FALSE(created.ok());
    EXPECT_TRUE(created.data.isEmpty());
    // The error has to carry both the path and the system's own text for ENOENT, so a user can see
    // which item failed and why.
    EXPECT_TRUE(created.error.contains(missing)) << created.error.toStdString();
    EXPECT_TRUE(created.error.contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << created.error.toStdString();

    EXPECT_FALSE(Bookmarks::create(QString()).ok());
}

TEST_F(BookmarksTest, RoundTripForFileAndFolder)
{
    const QString file = writeFile(QStringLiteral("docs/report.txt"));
    const QString folder = path(QStringLiteral("docs"));
    for (const QString& item : {file, folder}) {
        const Bookmarks::Created created = Bookmarks::create(item);
        ASSERT_TRUE(created.ok()) << created.error.toStdString();
        const Bookmarks::Resolved resolved = Bookmarks::resolve(created.data);
        ASSERT_TRUE(resolved.ok()) << resolved.error.toStdString();
        EXPECT_EQ(resolved.path, item);
        EXPECT_FALSE(resolved.stale);
    }
}

TEST_F(BookmarksTest, StoresCleanAbsolutePath)
{
    const QString file = writeFile(QStringLiteral("a/b.txt"));
    // There is no folder x, so the system would refuse this path as it stands. It works only if
    // the path is first reduced by its text to a/b.txt.
    const Bookmarks::Created created = Bookmarks::create(path(QStringLiteral("a/./x/../b.txt")));
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(Bookmarks::resolve(created.data).path, file);

    // The working directory belongs to the whole process, so it is put back directly after the one
    // call that needs it and before an assertion can leave the test.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("a"))));
    const Bookmarks::Created relative = Bookmarks::create(QStringLiteral("b.txt"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(relative.ok());
    // Canonical paths are compared because the working directory may be reported with symbolic
    // links resolved, while the path of the temporary folder may still contain them.
    EXPECT_EQ(QFileInfo(Bookmarks::resolve(relative.data).path).canonicalFilePath(),
              QFileInfo(file).canonicalFilePath());
    EXPECT_TRUE(Bookmarks::resolve(relative.data).path.startsWith(QLatin1Char('/')));
}

TEST_F(BookmarksTest, RenameInSameFolderIsFoundAndStale)
{
    const QString file = writeFile(QStringLiteral("old name.txt"));
    const QString folder = path(QStringLiteral("old folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray fileMark = Bookmarks::create(file).data;
    const QByteArray folderMark = Bookmarks::create(folder).data;
    // A further entry in the same folder, which must not be taken for the renamed one.
    writeFile(QStringLiteral("unrelated.txt"));

    ASSERT_TRUE(QFile::rename(file, path(QStringLiteral("new name.txt"))));
    ASSERT_TRUE(QDir().rename(folder, path(QStringLiteral("new folder"))));

    // The old name is gone, so the item can be recognised only by what the bookmark holds besides
    // its path. The stale flag tells the caller to store a new bookmark.
    const Bookmarks::Resolved resolvedFile = Bookmarks::resolve(fileMark);
    ASSERT_TRUE(resolvedFile.ok()) << resolvedFile.error.toStdString();
    EXPECT_EQ(resolvedFile.path, path(QStringLiteral("new name.txt")));
    EXPECT_TRUE(resolvedFile.stale);

    const Bookmarks::Resolved resolvedFolder = Bookmarks::resolve(folderMark);
    ASSERT_TRUE(resolvedFolder.ok());
    EXPECT_EQ(resolvedFolder.path, path(QStringLiteral("new folder")));
    EXPECT_TRUE(resolvedFolder.stale);

    // A fresh bookmark of the new place is no longer stale.
    const Bookmarks::Resolved fresh = Bookmarks::resolve(Bookmarks::create(resolvedFile.path).data);
    EXPECT_EQ(fresh.path, resolvedFile.path);
    EXPECT_FALSE(fresh.stale);
}

TEST_F(BookmarksTest, RenamePrefersTheItemOverALinkToIt)
{
    const QString file = writeFile(QStringLiteral("item.txt"));
    const QByteArray mark = Bookmarks::create(file).data;
    ASSERT_TRUE(QFile::rename(file, path(QStringLiteral("z-item.txt"))));
    // The link sorts before the item, so a search in name order that follows links would meet
    // a-link.txt first and return the wrong path. The target is relative and is looked up in the
    // folder of the link.
    ASSERT_EQ(::symlink("z-item.txt", QFile::encodeName(path(QStringLiteral("a-link.txt"))).constData()), 0);

    const Bookmarks::Resolved resolved = Bookmarks::resolve(mark);
    EXPECT_EQ(resolved.path, path(QStringLiteral("z-item.txt")));
    EXPECT_TRUE(resolved.stale);
}

TEST_F(BookmarksTest, ReplacedItemKeepsPathAndIsStale)
{
    const QString file = writeFile(QStringLiteral("saved.txt"), "first");
    const QByteArray mark = Bookmarks::create(file).data;
    // Keep the old inode alive so the new file cannot reuse its number.
    ASSERT_TRUE(QFile::rename(file, path(QStringLiteral("saved.txt~"))));
    writeFile(QStringLiteral("saved.txt"), "second");

    // Both candidates exist now: the old item as saved.txt~ and a new one under the old name. The
    // path wins, as is wanted for programs that save by replacing the file, and stale reports that
    // the item is another one.
    const Bookmarks::Resolved resolved = Bookmarks::resolve(mark);
    ASSERT_TRUE(resolved.ok());
    EXPECT_EQ(resolved.path, file);
    EXPECT_TRUE(resolved.stale);
}

TEST_F(BookmarksTest, MovedElsewhereAndDeletedFails)
{
    const QString moved = writeFile(QStringLiteral("here/moved.txt"));
    const QString deleted = writeFile(QStringLiteral("here/deleted.txt"));
    const QByteArray movedMark = Bookmarks::create(moved).data;
    const QByteArray deletedMark = Bookmarks::create(deleted).data;
    // The new place is just one level below the old folder, which shows that the search does not
    // go down into subfolders.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("here/inner"))));
    ASSERT_TRUE(QFile::rename(moved, path(QStringLiteral("here/inner/moved.txt"))));
    ASSERT_TRUE(QFile::remove(deleted));

    for (const QByteArray& mark : {movedMark, deletedMark}) {
        const Bookmarks::Resolved resolved = Bookmarks::resolve(mark);
        EXPECT_FALSE(resolved.ok());
        EXPECT_TRUE(resolved.path.isEmpty());
        EXPECT_FALSE(resolved.error.isEmpty());
    }
}

TEST_F(BookmarksTest, GarbageFails)
{
    const QByteArray valid = Bookmarks::create(writeFile(QStringLiteral("f.txt"))).data;
    // Covers empty, foreign, binary and cut-off data, then JSON without the leading bytes of a
    // real bookmark. The last three keep those leading bytes and spoil one field each: a relative
    // path, version 99, and a device that is not a number.
    const QList<QByteArray> garbage = {
        QByteArray(),
        QByteArray("not a bookmark"),
        QByteArray("\x00\x01\x02\xff", 4),
        valid.left(valid.size() / 2),
        QByteArray("{\"v\":1,\"path\":\"/tmp\",\"dev\":\"1\",\"ino\":\"2\",\"kind\":\"dir\"}"),
        valid.left(valid.indexOf('{')) +
            "{\"v\":1,\"path\":\"relative\",\"dev\":\"1\",\"ino\":\"2\",\"kind\":\"dir\"}",
        valid.left(valid.indexOf('{')) +
            "{\"v\":99,\"path\":\"/tmp\",\"dev\":\"1\",\"ino\":\"2\",\"kind\":\"dir\"}",
        valid.left(valid.indexOf('{')) +
            "{\"v\":1,\"path\":\"/tmp\",\"dev\":\"x\",\"ino\":\"2\",\"kind\":\"dir\"}",
    };
    for (const QByteArray& bytes : garbage) {
        const Bookmarks::Resolved resolved = Bookmarks::resolve(bytes);
        EXPECT_FALSE(resolved.ok()) << bytes.toStdString();
        EXPECT_FALSE(resolved.error.isEmpty());
    }
}

TEST_F(BookmarksTest, WorksFromSeveralThreads)
{
    // The files are written before the threads start, so the threads only read them.
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files.append(writeFile(QStringLiteral("t%1.txt").arg(i)));
    // Failures are counted here and checked once after the joins, which keeps test assertions out
    // of the threads. The four threads make 4 * 20 * 8 = 640 round trips in all.
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Capturing by reference works because the threads are joined before files and failures go
        // out of scope.
        threads.emplace_back([&files, &failures] {
            for (int round = 0; round < 20; ++round) {
                for (const QString& file : files) {
                    const Bookmarks::Resolved resolved = Bookmarks::resolve(Bookmarks::create(file).data);
                    if (resolved.path != file || resolved.stale || !Bookmarks::startAccess(file))
                        ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(BookmarksTest, StartAccessChecksReadability)
{
    const QString file = writeFile(QStringLiteral("readable.txt"));
    EXPECT_TRUE(Bookmarks::startAccess(file));
    EXPECT_TRUE(Bookmarks::startAccess(m_dir.path()));
    EXPECT_FALSE(Bookmarks::startAccess(path(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(Bookmarks::startAccess(QString()));
    Bookmarks::stopAccess(file);

    // Root is not held back by permission bits, so the rest would fail for it. The expectations
    // above have already run by then.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can read a file of mode 000";
    const QString locked = writeFile(QStringLiteral("locked.txt"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    EXPECT_FALSE(Bookmarks::startAccess(locked));
    const QString lockedFolder = path(QStringLiteral("no-search"));
    ASSERT_TRUE(QDir().mkpath(lockedFolder));
    // With read permission alone the names in the folder can be listed, but nothing in it can be
    // opened. Access to a folder therefore has to include search permission. The mode is set back
    // at the end so that the temporary folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(lockedFolder).constData(), S_IRUSR), 0);
    EXPECT_FALSE(Bookmarks::startAccess(lockedFolder));
    ::chmod(QFile::encodeName(lockedFolder).constData(), S_IRWXU);
}

} // namespace
} // namespace marbletray
