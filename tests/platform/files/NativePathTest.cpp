/*
 * Checks that NativePath handles paths as raw bytes, so that names which are not valid UTF-8
 * survive cleaning, joining, listing and the trip through a URL. Bytes such as \xff stand for
 * these names throughout, since decoding them to text would replace them. The last two tests use
 * real folders, to show that the bytes coming from the system are kept as well.
 */
#include "platform/files/NativePath.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

TEST(NativePathTest, CleansAndMakesAbsoluteAsQDirDoesWithText)
{
    EXPECT_EQ(NativePath::clean("/a//b/./c/../d/"), QByteArray("/a/b/d"));
    EXPECT_EQ(NativePath::clean("/../x"), QByteArray("/x"));
    // A relative path keeps the steps that lead above its start: a/.. cancels out and one ..
    // remains. At the root there is nothing above, so /../x is /x.
    EXPECT_EQ(NativePath::clean("a/../.."), QByteArray(".."));
    EXPECT_EQ(NativePath::clean("./"), QByteArray("."));
    // The base is put in front first, then x\xff/.. cancels out. Base and name both keep their
    // invalid bytes.
    EXPECT_EQ(NativePath::absolute("x\xff/../y\xfe", "/w\xff"), QByteArray("/w\xff/y\xfe"));
    EXPECT_EQ(NativePath::absolute("/abs\xff", "/w"), QByteArray("/abs\xff"));
    EXPECT_EQ(NativePath::fileName("/a/b\xff.ics"), QByteArray("b\xff.ics"));
    EXPECT_EQ(NativePath::join("/a/", "b"), QByteArray("/a/b"));
}

TEST(NativePathTest, TextKeepsOnlyUtf8Names)
{
    EXPECT_TRUE(NativePath::survivesText("/tmp/caf\xc3\xa9 50%.ics"));
    EXPECT_FALSE(NativePath::survivesText("/tmp/a\xff.ics"));
    EXPECT_FALSE(NativePath::survivesText("\xef\xbb\xbf.ics")); // a leading BOM is dropped
    EXPECT_EQ(NativePath::display("/tmp/a\xff.ics"), QStringLiteral("/tmp/a\uFFFD.ics"));
}

// A URL carries any bytes, percent-encoded: the path comes back whole where
// QUrl::toLocalFile would give U+FFFD. A relative path stays relative: its first folder is no host.
TEST(NativePathTest, AUrlGivesTheBytesBack)
{
    // These paths hold what a URL could misread: #, ? and % inside a name, a double slash that
    // looks like a host, and a colon in the first folder that looks like a scheme.
    for (const QByteArray& path :
         {QByteArray("/tmp/a\xff b#c?d%25.mtexport"), QByteArray("/caf\xc3\xa9"), QByteArray("//not/a/host"),
          QByteArray("/"), QByteArray("sub/x.mtexport"), QByteArray("r\xff:l/a b.mtexport")}) {
        const QUrl url = NativePath::toUrl(path);
        EXPECT_TRUE(url.isLocalFile()) << path.toStdString();
        EXPECT_EQ(NativePath::fromUrl(url), path);
    }
    EXPECT_EQ(NativePath::fromUrl(QUrl(QStringLiteral("file:///tmp/x%FFy"))), QByteArray("/tmp/x\xffy"));
    EXPECT_EQ(NativePath::fromUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/caf\u00e9 #1.ics"))),
              QByteArray("/tmp/caf\xc3\xa9 #1.ics"));
    EXPECT_EQ(NativePath::fromUrl(QUrl(QStringLiteral("file://server/share/f"))),
              QByteArray("//server/share/f"));
    EXPECT_TRUE(NativePath::fromUrl(QUrl(QStringLiteral("https://example.org/a"))).isEmpty());
}

TEST(NativePathTest, AFolderListsEveryNameByItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // The last name is the valid encoding of U+FFFD, the character a decoder puts in place of
    // \xff. As text these two files would share one name.
    for (const char* name : {"b.ics", "\xff.ics", "a.ics", "\xef\xbf\xbd.ics"}) {
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The order is by unsigned byte value: 'a', 'b', 0xef, 0xff.
    EXPECT_EQ(NativePath::entries(folder),
              (QList<QByteArray>{"a.ics", "b.ics", "\xef\xbf\xbd.ics", "\xff.ics"}));
    EXPECT_TRUE(NativePath::entries(folder + "/none").isEmpty());
}

TEST(NativePathTest, TheWorkingFolderIsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The system reports the working folder with links resolved, so the expected path is made
    // canonical before the odd name is added.
    const QByteArray named = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()) + "/w\xff";
    ASSERT_EQ(::mkdir(named.constData(), 0700), 0);
    const QByteArray before = NativePath::workingFolder();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(::chdir(named.constData()), 0);
    const QByteArray inside = NativePath::workingFolder();
    // The working folder belongs to the whole process, so it is put back before the result is
    // compared.
    ASSERT_EQ(::chdir(before.constData()), 0);
    EXPECT_EQ(inside, named);
}

} // namespace
} // namespace marbletray
