/*
 * Tests Bookmarks, which turns a path into bytes that can find the file or folder again later. The
 * tests make a bookmark, change the disk and resolve it: an untouched item comes back fresh, one
 * renamed in its folder or replaced at its path comes back stale, and one moved to another folder
 * or deleted gives an error. Where the disk cannot be made to produce a case on demand, the JSON
 * fields of a real bookmark are edited and the result is resolved. Each test works in its own
 * temporary folder.
 */
#include "platform/files/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace marbletray {
namespace {

class BookmarksTest : public ::testing::Test
{
protected:
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Creates missing parent folders, replaces the content of an existing file and returns the
    // full path.
    QString writeFile(const QString& relative, const QByteArray& bytes = "content")
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        // Leaving the function closes the file and flushes Qt's buffer, so the bytes are written
        // before the caller makes a bookmark or renames the file.
        QFile out(file);
        // EXPECT and not ASSERT, because ASSERT only compiles in functions that return void.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    QTemporaryDir m_dir;
};

// The fields of a bookmark, and bytes made of edited fields: stand-ins for bookmarks of
// items the test cannot make happen at will (a reused inode, an older format).
QJsonObject fieldsOf(const QByteArray& bookmark)
{
    // The JSON begins after the first newline; what comes before is a header. Without a newline
    // indexOf() gives -1, so mid(0) parses all the bytes.
    return QJsonDocument::fromJson(bookmark.mid(bookmark.indexOf('\n') + 1)).object();
}

QByteArray bookmarkOf(const QByteArray& original, const QJsonObject& fields)
{
    // The header is kept together with its newline, so resolve() has only the edited fields to
    // object to.
    return original.left(original.indexOf('\n') + 1) + QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

struct statx statxOf(const QString& file)
{
    struct statx sx = {};
    // Asking for STATX_BTIME does not guarantee it: a file system without birth times leaves that
    // bit out of stx_mask. With flags 0 a symbolic link is followed.
    EXPECT_EQ(::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx),
              0);
    return sx;
}

qint64 nanoseconds(const struct statx_timestamp& time)
{
    // For example 2 s and 5 ns give 2000000005. Present-day times are near 1.7e18, well within a
    // qint64.
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

TEST_F(BookmarksTest, CreateFailsForMissingItemAndNamesIt)
{
    const QString missing = path(QStringLiteral("nothing here.txt"));
    const Bookmarks::Created created = Bookmarks::create(missing);
    EXPECT_FALSE(created.ok());
    EXPECT_TRUE(created.data.isEmpty());
    EXPECT_TRUE(created.error.contains(missing)) << created.error.toStdString();
    // strerror() returns text in the local encoding, so it is converted before the search.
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
        // A path that is already absolute and clean comes back unchanged, character for character.
        EXPECT_EQ(resolved.path, item);
        EXPECT_FALSE(resolved.stale);
    }
}

TEST_F(BookmarksTest, StoresCleanAbsolutePath)
{
    const QString file = writeFile(QStringLiteral("a/b.txt"));
    // There is no folder x, so the system could not follow this path as written. It leads to
    // a/b.txt only when it is cleaned as text first.
    const Bookmarks::Created created = Bookmarks::create(path(QStringLiteral("a/./x/../b.txt")));
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(Bookmarks::resolve(created.data).path, file);

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("a"))));
    const Bookmarks::Created relative = Bookmarks::create(QStringLiteral("b.txt"));
    // The working folder is shared by the whole process, so it is put back before a failed ASSERT
    // can leave the test.
    QDir::setCurrent(previous);
    ASSERT_TRUE(relative.ok());
    // The system reports the working folder with symbolic links resolved, while path() keeps them,
    // so the two are compared in canonical form.
    EXPECT_EQ(QFileInfo(Bookmarks::resolve(relative.data).path).canonicalFilePath(),
              QFileInfo(file).canonicalFilePath());
    EXPECT_TRUE(Bookmarks::resolve(relative.data).path.startsWith(QLatin1Char('/')));
}

TEST_F(BookmarksTest, TheBytesAloneAreThoseOfCreate)
{
    const QString file = writeFile(QStringLiteral("docs/report.txt"));
    for (const QString& item :
         {file, path(QStringLiteral("docs")), path(QStringLiteral("docs/./x/../report.txt"))}) {
        const QByteArray data = Bookmarks::createData(item);
        EXPECT_FALSE(data.isEmpty()) << item.toStdString();
        // Two separate calls must agree byte for byte, so a bookmark cannot contain anything that
        // differs from call to call, such as the time it was made.
        EXPECT_EQ(data, Bookmarks::create(item).data) << item.toStdString();
    }
    // Only bytes are returned, so an empty array is how failure shows.
    EXPECT_TRUE(Bookmarks::createData(path(QStringLiteral("nothing here.txt"))).isEmpty());
    EXPECT_TRUE(Bookmarks::createData(QString()).isEmpty());
}

TEST_F(BookmarksTest, RenameInSameFolderIsFoundAndStale)
{
    const QString file = writeFile(QStringLiteral("old name.txt"));
    const QString folder = path(QStringLiteral("old folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Both bookmarks are made before the renames and so still carry the old paths.
    const QByteArray fileMark = Bookmarks::create(file).data;
    const QByteArray folderMark = Bookmarks::create(folder).data;
    // Another entry in the same folder, which the search for the renamed items has to pass over.
    writeFile(QStringLiteral("unrelated.txt"));

    ASSERT_TRUE(QFile::rename(file, path(QStringLiteral("new name.txt"))));
    ASSERT_TRUE(QDir().rename(folder, path(QStringLiteral("new folder"))));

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
    // The link leads to the same inode and its name sorts before the item's. A search that
    // followed links and took the first match by name would return a-link.txt.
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

    const Bookmarks::Resolved resolved = Bookmarks::resolve(mark);
    ASSERT_TRUE(resolved.ok());
    // The path wins over the inode: saved.txt~ still is the bookmarked inode and lies in the same
    // folder, yet the new file at the old path is returned, marked stale.
    EXPECT_EQ(resolved.path, file);
    EXPECT_TRUE(resolved.stale);
}

TEST_F(BookmarksTest, MovedElsewhereAndDeletedFails)
{
    const QString moved = writeFile(QStringLiteral("here/moved.txt"));
    const QString deleted = writeFile(QStringLiteral("here/deleted.txt"));
    const QByteArray movedMark = Bookmarks::create(moved).data;
    const QByteArray deletedMark = Bookmarks::create(deleted).data;
    // The target lies below the bookmarked folder, so the failure expected here also shows that
    // the search does not go down into subfolders.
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

TEST_F(BookmarksTest, AnotherItemWithTheDeletedItemsInodeIsNotFound)
{
    // As if "report.txt" had been deleted and its inode handed to "other.txt": the
    // bookmark names a missing path and an inode that now belongs to another file.
    const QString report = writeFile(QStringLiteral("report.txt"));
    const QString other = writeFile(QStringLiteral("other.txt"));
    const QByteArray otherMark = Bookmarks::create(other).data;
    // With nothing left at the recorded path, the result depends on the search by inode.
    ASSERT_TRUE(QFile::remove(report));
    const struct statx sx = statxOf(other);
    const bool hasBirthTime = sx.stx_mask & STATX_BTIME;

    struct Case
    {
        const char* source;
        qint64 birth;
        bool found; // the same item, renamed
    };
    const qint64 ctime = nanoseconds(sx.stx_ctime);
    const qint64 btime = nanoseconds(sx.stx_btime);
    // The exact stamp has to be accepted and one that is a second older refused. Times are in
    // nanoseconds, so a second is 1000000000.
    std::vector<Case> cases = {{"ctime", ctime, true}, {"ctime", ctime - 1000000000LL, false}};
    if (hasBirthTime) {
        cases.push_back({"btime", btime, true});
        cases.push_back({"btime", btime - 1000000000LL, false});
        // One nanosecond off is already another item: birth times are compared without tolerance.
        cases.push_back({"btime", btime + 1, false});
    }
    for (const Case& c : cases) {
        // Device, inode and kind stay those of other.txt; only the path and the birth stamp are
        // changed.
        QJsonObject fields = fieldsOf(otherMark);
        fields.insert(QStringLiteral("path"), report);
        fields.insert(QStringLiteral("birthFrom"), QString::fromLatin1(c.source));
        // The stamp is stored as text. Values near 1.7e18 are beyond 2^53, about 9.0e15, up to
        // which a double holds every integer exactly.
        fields.insert(QStringLiteral("birth"), QString::number(c.birth));
        const Bookmarks::Resolved resolved = Bookmarks::resolve(bookmarkOf(otherMark, fields));
        EXPECT_EQ(resolved.ok(), c.found) << c.source << " " << c.birth << " " << resolved.path.toStdString();
        if (c.found) {
            EXPECT_EQ(resolved.path, other);
            EXPECT_TRUE(resolved.stale);
        }
    }
}

TEST_F(BookmarksTest, ADeletedFilesInodeReusedByANewFileIsNotFound)
{
    const QString report = writeFile(QStringLiteral("report.txt"));
    const QByteArray mark = Bookmarks::create(report).data;
    // Read while the file exists, since its inode number and birth time are needed after the
    // removal.
    const struct statx sx = statxOf(report);
    // A new file born in the same clock tick would carry the same birth time.
    struct timespec coarse = {};
    // The coarse clock advances in ticks, so this spins until it has moved past the birth time.
    // Where the file system gives no birth time, stx_btime is zero and one pass is enough.
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    } while (coarse.tv_sec * 1000000000LL + coarse.tv_nsec <= nanoseconds(sx.stx_btime) + 1);
    ASSERT_TRUE(QFile::remove(report));

    // ext4 hands the freed inode to the next new file; other file systems may not.
    QString reused;
    // The candidates are left on disk, so each round has to get a different inode.
    for (int i = 0; i < 32 && reused.isEmpty(); ++i) {
        const QString candidate = writeFile(QStringLiteral("new %1.txt").arg(i));
        if (statxOf(candidate).stx_ino == sx.stx_ino) {
            reused = candidate;
        }
    }
    if (reused.isEmpty()) {
        GTEST_SKIP() << "this file system did not hand the inode out again";
    }
    const Bookmarks::Resolved resolved = Bookmarks::resolve(mark);
    // The old path is gone and the old inode is present in the same folder, so the birth stamp is
    // what tells the two files apart.
    EXPECT_FALSE(resolved.ok()) << "resolved to " << resolved.path.toStdString();
}

TEST_F(BookmarksTest, BookmarksWithoutABirthTimeAreFoundOnlyAtTheirPath)
{
    // The first format knew device and inode alone, which cannot tell a renamed item
    // from a new one: it is trusted at its path, and stale so that it is made again.
    const QString kept = writeFile(QStringLiteral("kept.txt"));
    const QString renamed = writeFile(QStringLiteral("before rename.txt"));
    const QByteArray keptMark = Bookmarks::create(kept).data;
    const QByteArray renamedMark = Bookmarks::create(renamed).data;
    // Rewrites a current bookmark as version 1: path, device and inode stay, and both birth fields
    // go.
    const auto firstFormat = [](const QByteArray& mark) {
        QJsonObject fields = fieldsOf(mark);
        fields.insert(QStringLiteral("v"), 1);
        fields.remove(QStringLiteral("birth"));
        fields.remove(QStringLiteral("birthFrom"));
        return bookmarkOf(mark, fields);
    };
    ASSERT_TRUE(QFile::rename(renamed, path(QStringLiteral("after rename.txt"))));

    const Bookmarks::Resolved atPath = Bookmarks::resolve(firstFormat(keptMark));
    ASSERT_TRUE(atPath.ok()) << atPath.error.toStdString();
    EXPECT_EQ(atPath.path, kept);
    EXPECT_TRUE(atPath.stale);
    // A bookmark made again from the resolved path has a birth stamp, and that ends the stale
    // state.
    EXPECT_FALSE(Bookmarks::resolve(Bookmarks::create(atPath.path).data).stale);

    EXPECT_FALSE(Bookmarks::resolve(firstFormat(renamedMark)).ok());
    // The same rename with a bookmark of today's format is found.
    EXPECT_EQ(Bookmarks::resolve(renamedMark).path, path(QStringLiteral("after rename.txt")));
}

TEST_F(BookmarksTest, GarbageFails)
{
    const QByteArray valid = Bookmarks::create(writeFile(QStringLiteral("f.txt"))).data;
    // The first four rows are not whole bookmarks, and the fifth is plain JSON without the header.
    // The others put the real header before the JSON, so the fields alone must be the reason for
    // refusal: a relative path, version 99, a device that is no number, then a missing birth
    // stamp, the unknown source mtime and a birth given as a number instead of text.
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
        // Today's format needs a birth stamp, from a known source.
        valid.left(valid.indexOf('{')) +
            "{\"v\":2,\"path\":\"/tmp\",\"dev\":\"1\",\"ino\":\"2\",\"kind\":\"dir\"}",
        valid.left(valid.indexOf('{')) +
            "{\"v\":2,\"path\":\"/tmp\",\"dev\":\"1\",\"ino\":\"2\",\"birth\":\"5\","
            "\"birthFrom\":\"mtime\",\"kind\":\"dir\"}",
        valid.left(valid.indexOf('{')) + "{\"v\":2,\"path\":\"/tmp\",\"dev\":\"1\",\"ino\":\"2\",\"birth\":5,"
                                         "\"birthFrom\":\"btime\",\"kind\":\"dir\"}",
    };
    for (const QByteArray& bytes : garbage) {
        const Bookmarks::Resolved resolved = Bookmarks::resolve(bytes);
        EXPECT_FALSE(resolved.ok()) << bytes.toStdString();
        EXPECT_FALSE(resolved.error.isEmpty());
    }
}

TEST_F(BookmarksTest, WorksFromSeveralThreads)
{
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files.append(writeFile(QStringLiteral("t%1.txt").arg(i)));
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    // 4 threads with 20 rounds over 8 files make 640 passes. No file changes meanwhile, so each
    // pass must return the same path and not be stale.
    for (int t = 0; t < 4; ++t) {
        // The references stay valid because every thread is joined before files and failures go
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
    // The threads only count; the check itself runs on the main thread after the joins.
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

    // The checks above hold for root as well. Root bypasses file modes, so only the rest is
    // skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can read a file of mode 000";
    const QString locked = writeFile(QStringLiteral("locked.txt"));
    // Mode 000 does not stop the clean-up, since deleting a file depends on the rights of its
    // folder.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    EXPECT_FALSE(Bookmarks::startAccess(locked));
    const QString lockedFolder = path(QStringLiteral("no-search"));
    ASSERT_TRUE(QDir().mkpath(lockedFolder));
    // Read without search permission: the names can be listed but nothing inside can be opened.
    // For a folder, startAccess() must therefore ask for more than the read bit.
    ASSERT_EQ(::chmod(QFile::encodeName(lockedFolder).constData(), S_IRUSR), 0);
    EXPECT_FALSE(Bookmarks::startAccess(lockedFolder));
    ::chmod(QFile::encodeName(lockedFolder).constData(), S_IRWXU);
}

} // namespace
} // namespace marbletray
