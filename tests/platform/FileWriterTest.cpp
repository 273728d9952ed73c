#include "platform/FileWriter.h"
#include "platform/OwnTemporaryFileTesting.h"
#include "platform/files/NativePath.h"

#include "support/AnotherUsersLink.h"
#include "support/ByteNamedFile.h"
#include "support/TempEnvironment.h"
#include "support/TemporaryNameHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace fileWriterTest {
namespace {

using Access = FileWriter::Access;
using Existing = FileWriter::Existing;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// What the file of these very bytes holds (QFile cannot name one that is no UTF-8).
QByteArray contents(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    QByteArray bytes(4096, '\0');
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    return n < 0 ? QByteArray() : bytes.left(n);
}

mode_t modeOf(const QByteArray& path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t modeOf(const QString& path)
{
    return modeOf(QFile::encodeName(path));
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isRegularFile(const QString& path)
{
    return isRegularFile(QFile::encodeName(path));
}

QString writeWithMode(const QString& path, const QByteArray& data, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(data);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

QStringList entriesOf(const QString& folder)
{
    // By their bytes: QDir leaves a name that is no UTF-8 out.
    QStringList names;
    for (const QByteArray& name : NativePath::entries(QFile::encodeName(folder))) {
        names << QFile::decodeName(name);
    }
    return names;
}

/// What lies at the name before the write, and what must hold after it.
struct PlantedCase
{
    const char* name;
    /// Puts the entry at `path`; `outside` is a folder beside the written one.
    std::function<void(const QString& path, const QString& outside)> plant;
};

class FileWriterPlantedTest : public ::testing::TestWithParam<PlantedCase>
{};

// Whatever lies at the name, the new file takes the name itself: nothing outside the folder is
// made or changed, and the file is a regular file for the user alone.
TEST_P(FileWriterPlantedTest, TheNameItselfIsReplacedNeverWhatItLeadsTo)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/ours");
    const QString outside = env.filesDir() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(outside));
    writeWithMode(outside + QStringLiteral("/precious"), "mine", 0644);
    const QString path = folder + QStringLiteral("/kept.mtexport");
    GetParam().plant(path, outside);

    const FileWriter::Result written = FileWriter::write(path, "new data");

    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    EXPECT_TRUE(isRegularFile(path));
    EXPECT_EQ(contents(path), QByteArray("new data"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(entriesOf(outside), QStringList{QStringLiteral("precious")});
    EXPECT_EQ(contents(outside + QStringLiteral("/precious")), QByteArray("mine"));
    EXPECT_EQ(modeOf(outside + QStringLiteral("/precious")), 0644u);
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("kept.mtexport")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterPlantedTest,
    ::testing::Values(PlantedCase{"Nothing", [](const QString&, const QString&) {}},
                      PlantedCase{"AFileOfOurs", [](const QString& path,
                                                    const QString&) { writeWithMode(path, "old", 0644); }},
                      PlantedCase{"ALinkToNothingOutside",
                                  [](const QString& path, const QString& outside) {
                                      ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made"), path));
                                  }},
                      PlantedCase{"ALinkToAFileOutside",
                                  [](const QString& path, const QString& outside) {
                                      ASSERT_TRUE(QFile::link(outside + QStringLiteral("/precious"), path));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

/// The bytes of the symbolic link at `path`; empty when it is none.
QByteArray linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

/// Puts "old" (mode 0640) in the file of the bytes `target`, its folder made when missing, and
/// at `path` a link whose text is `link`.
void plantLinkToByteNamed(const QString& path, const QByteArray& target, const QByteArray& link)
{
    ASSERT_TRUE(test::writeByteNamed(target, "old"));
    ASSERT_EQ(::chmod(target.constData(), 0640), 0);
    ASSERT_EQ(::symlink(link.constData(), QFile::encodeName(path).constData()), 0);
}

/// A file the user named, found at the name or through its links.
struct FollowedCase
{
    const char* name;
    /// Puts the entry at `path`, in the folder "chosen"; `outside` is a folder beside it,
    /// holding "precious" (mode 0640).
    std::function<void(const QString& path, const QString& outside)> plant;
    /// The file, below the test's folder, that gets the data (its bytes need not be UTF-8);
    /// none when the write is refused.
    const char* lands;
    mode_t mode = 0;       ///< of the written file, with the umask 022
    const char* says = ""; ///< in the reason of a refusal
};

void PrintTo(const FollowedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterFollowedTest : public ::testing::TestWithParam<FollowedCase>
{};

// The file at the end of the links is replaced in its own folder, from a temporary file made in
// that folder, and the links stay; a chain that ends anywhere but at a regular file, or at a
// free name in an existing folder, is refused and changes nothing (a FIFO is never opened, so
// nothing waits on it).
TEST_P(FileWriterFollowedTest, ALinkTheUserChoseLeadsToTheNewVersion)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/chosen");
    const QString outside = env.filesDir() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(outside));
    writeWithMode(outside + QStringLiteral("/precious"), "mine", 0640);
    const QString path = folder + QStringLiteral("/export.mtexport");
    GetParam().plant(path, outside);
    const QByteArray link = linkText(path);
    QStringList inFolder = entriesOf(folder);
    QStringList inOutside = entriesOf(outside);
    FileWriter::Options options;
    options.access = Access::KeepOrUsual;
    options.links = FileWriter::Links::FollowToRegularFile;
    // What the disk gives back is read where the new version is written.
    options.check = [](const QByteArray& readBack) {
        return readBack == "new data" ? QString() : QStringLiteral("read back otherwise");
    };

    // Where the temporary file lies once written: in the folder the links led to, never beside
    // the name chosen, from where its rename would leave a file in one folder or the other.
    const QByteArray landed =
        GetParam().lands ? QFile::encodeName(env.filesDir()) + '/' + GetParam().lands : QByteArray();
    const QByteArray reached = landed.left(landed.lastIndexOf('/'));
    const QByteArray chosen = QFile::encodeName(folder);
    const auto temporariesIn = [](const QByteArray& where, const QByteArray& of) {
        const QByteArray prefix = '.' + of + ".marbletray-temp-";
        const QList<QByteArray> names = NativePath::entries(where);
        return std::count_if(names.begin(), names.end(),
                             [&prefix](const QByteArray& name) { return name.startsWith(prefix); });
    };
    std::optional<QByteArray> temporaryFolder;
    qsizetype temporariesThere = 0;
    qsizetype temporariesBeside = 0;
    const test::TemporaryNameHook hook(
        OwnTemporaryFile::Moment::Written, [&](const QByteArray& temporaryPath) {
            char real[PATH_MAX];
            const QByteArray folderOfIt = temporaryPath.left(temporaryPath.lastIndexOf('/'));
            if (isRegularFile(temporaryPath) && ::realpath(folderOfIt.constData(), real)) {
                temporaryFolder = QByteArray(real);
            }
            const QByteArray landedName = landed.mid(landed.lastIndexOf('/') + 1);
            temporariesThere = temporariesIn(reached, landedName);
            temporariesBeside = chosen == reached ? 0
                                                  : temporariesIn(chosen, "export.mtexport") +
                                                        temporariesIn(chosen, landedName);
        });

    const mode_t saved = ::umask(022);
    const FileWriter::Result written = FileWriter::write(path, "new data", options);
    ::umask(saved);

    EXPECT_EQ(linkText(path), link);
    if (GetParam().lands) {
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        char real[PATH_MAX];
        ASSERT_TRUE(::realpath(reached.constData(), real));
        EXPECT_EQ(temporaryFolder, QByteArray(real));
        EXPECT_EQ(temporariesThere, 1);
        EXPECT_EQ(temporariesBeside, 0);
        EXPECT_TRUE(isRegularFile(landed));
        EXPECT_EQ(contents(landed), QByteArray("new data"));
        EXPECT_EQ(modeOf(landed), GetParam().mode);
        EXPECT_EQ(contents(path), QByteArray("new data"));
        // The new file and no temporary one beside it.
        const QString landedFolder = QFile::decodeName(landed.left(landed.lastIndexOf('/')));
        const QString landedName = QFile::decodeName(landed.mid(landed.lastIndexOf('/') + 1));
        QStringList& landedIn = landedFolder == folder ? inFolder : inOutside;
        if ((landedFolder == folder || landedFolder == outside) && !landedIn.contains(landedName)) {
            landedIn << landedName;
            landedIn.sort();
        }
    } else {
        EXPECT_FALSE(written.ok());
        EXPECT_TRUE(written.error.startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")))
            << written.error.toStdString();
        EXPECT_TRUE(written.reason.contains(QLatin1String(GetParam().says))) << written.reason.toStdString();
        EXPECT_EQ(contents(outside + QStringLiteral("/precious")), QByteArray("mine"));
        EXPECT_EQ(modeOf(outside + QStringLiteral("/precious")), 0640u);
    }
    EXPECT_EQ(entriesOf(folder), inFolder);
    EXPECT_EQ(entriesOf(outside), inOutside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterFollowedTest,
    ::testing::Values(
        FollowedCase{"NothingYet", [](const QString&, const QString&) {}, "chosen/export.mtexport", 0644},
        FollowedCase{"ARegularFile",
                     [](const QString& path, const QString&) { writeWithMode(path, "old", 0640); },
                     "chosen/export.mtexport", 0640},
        FollowedCase{"ALinkToARegularFile",
                     [](const QString& path, const QString&) {
                         ASSERT_EQ(::symlink("../outside/precious", QFile::encodeName(path).constData()), 0);
                     },
                     "outside/precious", 0640},
        FollowedCase{"AChainOfTwoLinks",
                     [](const QString& path, const QString& outside) {
                         ASSERT_EQ(
                             ::symlink("precious",
                                       QFile::encodeName(outside + QStringLiteral("/middle")).constData()),
                             0);
                         ASSERT_TRUE(QFile::link(outside + QStringLiteral("/middle"), path));
                     },
                     "outside/precious", 0640},
        FollowedCase{"ALinkToAFileNotYetMade",
                     [](const QString& path, const QString& outside) {
                         ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made"), path));
                     },
                     "outside/made", 0644},
        // Names are bytes: a target whose name is no UTF-8, or in such a folder, is that very
        // file, not a new one whose name holds U+FFFD.
        FollowedCase{"ALinkToAFileWhoseNameIsNoUtf8",
                     [](const QString& path, const QString& outside) {
                         plantLinkToByteNamed(path, QFile::encodeName(outside) + "/precious\xff",
                                              "../outside/precious\xff");
                     },
                     "outside/precious\xff", 0640},
        FollowedCase{"ALinkIntoAFolderWhoseNameIsNoUtf8",
                     [](const QString& path, const QString& outside) {
                         const QByteArray target = QFile::encodeName(outside) + "/folder\xff/precious";
                         plantLinkToByteNamed(path, target, target);
                     },
                     "outside/folder\xff/precious", 0640},
        FollowedCase{"ALinkIntoAMissingFolder",
                     [](const QString& path, const QString& outside) {
                         ASSERT_TRUE(QFile::link(outside + QStringLiteral("/missing/made"), path));
                     },
                     nullptr, 0, "the link leads to"},
        FollowedCase{
            "ALinkToAFolder",
            [](const QString& path, const QString& outside) { ASSERT_TRUE(QFile::link(outside, path)); },
            nullptr, 0, "a folder, not a regular file"},
        FollowedCase{"ALinkToAFifo",
                     [](const QString& path, const QString& outside) {
                         const QString fifo = outside + QStringLiteral("/fifo");
                         ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
                         ASSERT_TRUE(QFile::link(fifo, path));
                     },
                     nullptr, 0, "a FIFO, not a regular file"},
        FollowedCase{"AFifoAtTheName",
                     [](const QString& path, const QString&) {
                         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                     },
                     nullptr, 0, "a FIFO, not a regular file"},
        FollowedCase{"ALinkToADevice",
                     [](const QString& path, const QString&) {
                         ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
                     },
                     nullptr, 0, "a device, not a regular file"},
        // ".." goes up from the folder the link led to, not from the name as written.
        FollowedCase{"ALinkThroughAFolderLinkAndUp",
                     [](const QString& path, const QString& outside) {
                         ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/inner")));
                         const QString into = QFileInfo(path).absolutePath() + QStringLiteral("/into");
                         ASSERT_EQ(::symlink("../outside/inner", QFile::encodeName(into).constData()), 0);
                         ASSERT_EQ(::symlink("into/../precious", QFile::encodeName(path).constData()), 0);
                     },
                     "outside/precious", 0640},
        FollowedCase{"ALinkLoopOnTheWay",
                     [](const QString& path, const QString& outside) {
                         const QString loop = outside + QStringLiteral("/loop");
                         ASSERT_EQ(::symlink("loop", QFile::encodeName(loop).constData()), 0);
                         ASSERT_TRUE(QFile::link(loop + QStringLiteral("/made"), path));
                     },
                     nullptr, 0, std::strerror(ELOOP)},
        FollowedCase{"ALinkLoop",
                     [](const QString& path, const QString& outside) {
                         ASSERT_TRUE(QFile::link(path, outside + QStringLiteral("/back")));
                         ASSERT_TRUE(QFile::link(outside + QStringLiteral("/back"), path));
                     },
                     nullptr, 0, std::strerror(ELOOP)}),
    [](const auto& info) { return std::string(info.param.name); });

/// Who made an entry, as a write the user named judges it.
enum class Owner
{
    ThisUser,
    Another,
    Root,
};

/// A link made below the test's folder: `at` leads to `target`; or, as a second name, `at` is
/// the very link at `target` (below the test's folder), whose owner it has.
struct PlantedLink
{
    const char* at;
    const char* target;
    Owner owner;
    bool secondName = false;
};

/// A link in a folder that other users may write, or not, and whether a write the user named
/// follows it.
struct SharedFolderCase
{
    const char* name;
    mode_t folderMode; ///< of the folder "shared"
    Owner folderOwner;
    /// The links made, in order, below the test's folder: "home" is the user's own folder
    /// (0700), holding "victim.txt" and ".config/autostart/".
    std::vector<PlantedLink> links;
    const char* written;           ///< the name written, below the test's folder
    const char* lands;             ///< the file that gets the data; none when refused
    const char* refused = nullptr; ///< the link refused, below the test's folder
    const char* says = "";         ///< in the reason of a refusal
    /// What the folder that holds the link refused is, for the callers' words.
    FileWriter::SharedFolder folder = FileWriter::SharedFolder::Everyone;
};

void PrintTo(const SharedFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

/// The uids that own a case's entries here, and the one the writer takes for this user's.
struct Cast
{
    uid_t thisUser;
    uid_t another;
    bool giveAway; ///< entries are given to their owners; else all stay the test's own
    uid_t uidOf(Owner owner) const
    {
        return owner == Owner::ThisUser ? thisUser : owner == Owner::Another ? another : 0;
    }
};

/// Who plays whom. As root, entries are given to a stand-in for this user, to another user and
/// to root. Elsewhere every entry is the test's own, which then plays this user (the writer told
/// nothing) or another user (the writer told a stand-in is this user); a case is played only
/// when that changes nothing the writer judges: every link's owner, and the owner of every
/// folder that holds one unless everyone may write it anyway (a folder only its owner and its
/// group may write is said as the owner's or as a group's).
std::optional<Cast> castFor(const SharedFolderCase& c, bool giveAway)
{
    if (giveAway) {
        return Cast{test::standInUser(), test::anotherUser, true};
    }
    const auto holder = [&c](const PlantedLink& link) {
        return QByteArray(link.at).startsWith("home/") ? std::pair{Owner::ThisUser, mode_t(0700)}
                                                       : std::pair{c.folderOwner, c.folderMode};
    };
    for (const Owner playing : {Owner::ThisUser, Owner::Another}) {
        const bool played = std::all_of(c.links.begin(), c.links.end(), [&](const PlantedLink& link) {
            const auto [folderOwner, folderMode] = holder(link);
            return link.owner == playing && (folderOwner == playing || (folderMode & S_IWOTH) != 0);
        });
        if (played) {
            const uid_t own = ::geteuid();
            return playing == Owner::ThisUser ? Cast{own, own, false} : Cast{test::standInUser(), own, false};
        }
    }
    return std::nullopt;
}

/// Every entry below `folder`, links not followed: a file as its bytes, a link as its text.
std::map<QByteArray, QByteArray> snapshot(const QByteArray& folder, const QByteArray& below = QByteArray())
{
    std::map<QByteArray, QByteArray> entries;
    for (const QByteArray& name : NativePath::entries(folder + '/' + below)) {
        const QByteArray relative = below.isEmpty() ? name : below + '/' + name;
        const QByteArray path = folder + '/' + relative;
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0) {
            entries[relative] = "unreadable";
        } else if (S_ISLNK(st.st_mode)) {
            char buffer[4096];
            const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
            entries[relative] = "link to " + QByteArray(buffer, n < 0 ? 0 : n);
        } else if (S_ISDIR(st.st_mode)) {
            entries[relative] = "folder";
            entries.merge(snapshot(folder, relative));
        } else {
            entries[relative] =
                "file " + contents(path) + " mode " + QByteArray::number(st.st_mode & 07777, 8);
        }
    }
    return entries;
}

class FileWriterSharedFolderTest : public ::testing::TestWithParam<SharedFolderCase>
{};

void linkOwnedBy(const char* target, const QString& link, uid_t owner)
{
    ASSERT_TRUE(test::makeLinkOwnedBy(target, link, owner)) << std::strerror(errno);
}

// A link is followed only where no one else could have put it to lead the user's write astray:
// in a folder that others may write (one of another owner, or one its group or everyone may
// write, sticky or not), only the user's own links and root's. Another user's link there, at
// the name, as a folder on the way or in a chain, to a file or to nothing yet, is refused
// before anything is made: the user's files and autostart folder stay as they were.
TEST_P(FileWriterSharedFolderTest, FollowsAnothersLinkOnlyWhereNoOneElseMayWrite)
{
    test::TempEnvironment env;
    const SharedFolderCase& c = GetParam();
    const std::optional<QString> whyNot = test::whyNoOtherUsersLinks(env.filesDir());
    const std::optional<Cast> cast = castFor(c, !whyNot);
    if (!cast) {
        GTEST_SKIP() << "this case needs entries of several users: " << whyNot->toStdString();
    }
    const test::WriterTakesUser takes(cast->thisUser);
    const QString shared = env.filesDir() + QStringLiteral("/shared");
    const QString home = env.filesDir() + QStringLiteral("/home");
    const uid_t own = ::geteuid();
    ASSERT_TRUE(
        test::makeFolderOwnedBy(shared, c.folderMode, cast->giveAway ? cast->uidOf(c.folderOwner) : own));
    ASSERT_TRUE(test::makeFolderOwnedBy(home, 0700, cast->giveAway ? cast->thisUser : own));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config/autostart")));
    writeWithMode(home + QStringLiteral("/victim.txt"), "mine", 0600);
    writeWithMode(home + QStringLiteral("/.config/autostart/clock.desktop"), "[Desktop Entry]\n", 0644);
    if (cast->giveAway) {
        // The user's file: what it allows passes on to the file written over it.
        ASSERT_EQ(::chown(QFile::encodeName(home + QStringLiteral("/victim.txt")).constData(), cast->thisUser,
                          cast->thisUser),
                  0);
    }
    for (const PlantedLink& link : c.links) {
        const QString at = env.filesDir() + QLatin1Char('/') + QLatin1String(link.at);
        if (link.secondName) {
            // A hard link of the link itself, as anyone may make where the system allows it.
            const QByteArray of =
                QFile::encodeName(env.filesDir() + QLatin1Char('/') + QLatin1String(link.target));
            ASSERT_EQ(::linkat(AT_FDCWD, of.constData(), AT_FDCWD, QFile::encodeName(at).constData(), 0), 0)
                << std::strerror(errno);
            continue;
        }
        linkOwnedBy(link.target, at, cast->giveAway ? cast->uidOf(link.owner) : own);
    }
    const QByteArray folder = QFile::encodeName(env.filesDir());
    std::map<QByteArray, QByteArray> expected = snapshot(folder);
    const QString path = env.filesDir() + QLatin1Char('/') + QLatin1String(c.written);
    FileWriter::Options options;
    options.access = Access::KeepOrUsual;
    options.links = FileWriter::Links::FollowToRegularFile;

    const mode_t saved = ::umask(022);
    const FileWriter::Result written = FileWriter::write(path, "new data", options);
    ::umask(saved);

    if (c.lands) {
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_EQ(contents(path), QByteArray("new data"));
        const QByteArray landed = c.lands;
        expected[landed] =
            "file new data mode " + (expected.count(landed)
                                         ? expected[landed].mid(expected[landed].lastIndexOf(' ') + 1)
                                         : QByteArray("644"));
    } else {
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.code, EACCES);
        EXPECT_TRUE(written.error.startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")))
            << written.error.toStdString();
        EXPECT_TRUE(written.reason.contains(QLatin1String(c.says))) << written.reason.toStdString();
        EXPECT_TRUE(written.reason.endsWith(QLatin1String("nothing was written")))
            << written.reason.toStdString();
        // The link refused, as the walk reached it, for the caller to name, and its folder.
        EXPECT_EQ(written.anothersLink, env.filesDir() + QLatin1Char('/') + QLatin1String(c.refused));
        EXPECT_EQ(written.anothersLinkFolder, c.folder);
        // Who gave the user's own link, or root's, a second name cannot be told: said as that.
        EXPECT_EQ(written.anothersLinkHasSecondName, QByteArray(c.says).contains("second name"));
    }
    // Nothing else made or changed: no temporary file, no file where a link led.
    EXPECT_EQ(snapshot(folder), expected);
}

const char* const atTheName = "the name is a link made by another user in a shared folder";
const char* const onTheWay = "/shared/sub, a link made by another user in a shared folder";

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterSharedFolderTest,
    ::testing::Values(
        // Refused: another user's link where others may write.
        SharedFolderCase{"AnothersLinkToAFileInAFolderAllMayWrite",
                         0777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName},
        SharedFolderCase{"AnothersLinkToNothingYetInAFolderAllMayWrite",
                         0777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/.config/autostart/evil.desktop", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName},
        SharedFolderCase{"AnothersLinkToAFileInAStickyFolderAllMayWrite",
                         01777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName},
        SharedFolderCase{"AnothersLinkToNothingYetInAStickyFolderAllMayWrite",
                         01777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/.config/autostart/evil.desktop", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName},
        SharedFolderCase{"AnothersLinkInAStickyFolderItsGroupMayWrite",
                         01770,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName,
                         FileWriter::SharedFolder::Group},
        SharedFolderCase{"AnothersLinkInAFolderItsGroupMayWrite",
                         0770,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName,
                         FileWriter::SharedFolder::Group},
        SharedFolderCase{"AnothersLinkInTheirFolderItsGroupMayWrite",
                         0770,
                         Owner::Another,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName,
                         FileWriter::SharedFolder::AnothersFolder},
        SharedFolderCase{"AnothersLinkInTheirOwnFolder",
                         0755,
                         Owner::Another,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName,
                         FileWriter::SharedFolder::AnothersFolder},
        SharedFolderCase{"TheFolderOwnersLinkInAStickyFolderAllMayWrite",
                         01777,
                         Owner::Another,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         atTheName},
        SharedFolderCase{"AnothersLinkAsAFolderOnTheWay",
                         0777,
                         Owner::ThisUser,
                         {{"shared/sub", "../home", Owner::Another}},
                         "shared/sub/victim.txt",
                         nullptr,
                         "shared/sub",
                         onTheWay},
        SharedFolderCase{"AnothersLinkAsAFolderOnTheWayInAStickyFolder",
                         01777,
                         Owner::ThisUser,
                         {{"shared/sub", "../home", Owner::Another}},
                         "shared/sub/victim.txt",
                         nullptr,
                         "shared/sub",
                         onTheWay},
        SharedFolderCase{"AnothersLinkAsAFolderOnTheWayToNothingYet",
                         0777,
                         Owner::ThisUser,
                         {{"shared/sub", "../home/.config/autostart", Owner::Another}},
                         "shared/sub/evil.desktop",
                         nullptr,
                         "shared/sub",
                         onTheWay},
        SharedFolderCase{"AChainWhoseSecondLinkIsAnothers",
                         0777,
                         Owner::ThisUser,
                         {{"shared/second", "../home/victim.txt", Owner::Another},
                          {"home/report.txt", "../shared/second", Owner::ThisUser}},
                         "home/report.txt",
                         nullptr,
                         "shared/second",
                         "/shared/second, a link made by another user in a shared folder"},
        SharedFolderCase{"AChainWhoseSecondLinkIsAnothersInAStickyFolder",
                         01777,
                         Owner::ThisUser,
                         {{"shared/second", "../home/victim.txt", Owner::Another},
                          {"home/report.txt", "../shared/second", Owner::ThisUser}},
                         "home/report.txt",
                         nullptr,
                         "shared/second",
                         "/shared/second, a link made by another user in a shared folder"},
        SharedFolderCase{"AChainThroughAnothersLinkAsAFolder",
                         0777,
                         Owner::ThisUser,
                         {{"shared/sub", "../home", Owner::Another},
                          {"home/report.txt", "../shared/sub/victim.txt", Owner::ThisUser}},
                         "home/report.txt",
                         nullptr,
                         "shared/sub",
                         onTheWay},
        // A second name of the user's own link or of root's where others may write: anyone who
        // may write there could have made it.
        SharedFolderCase{"ASecondNameOfTheUsersOwnLinkInAFolderAllMayWrite",
                         0777,
                         Owner::ThisUser,
                         {{"home/mine", "../home/victim.txt", Owner::ThisUser},
                          {"shared/report.txt", "home/mine", Owner::ThisUser, true}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         "the name is a link with a second name in a shared folder"},
        SharedFolderCase{
            "ASecondNameOfTheUsersOwnLinkInAStickyFolderAsAFolderOnTheWay",
            01777,
            Owner::ThisUser,
            {{"home/up", "../home", Owner::ThisUser}, {"shared/sub", "home/up", Owner::ThisUser, true}},
            "shared/sub/victim.txt",
            nullptr,
            "shared/sub",
            "/shared/sub, a link with a second name in a shared folder"},
        SharedFolderCase{"ASecondNameOfRootsLinkInAFolderAllMayWrite",
                         0777,
                         Owner::ThisUser,
                         {{"home/roots", "../home/victim.txt", Owner::Root},
                          {"shared/report.txt", "home/roots", Owner::Root, true}},
                         "shared/report.txt",
                         nullptr,
                         "shared/report.txt",
                         "the name is a link with a second name in a shared folder"},
        // Followed: the user's own links, root's, and any in a folder only the user may write.
        SharedFolderCase{"ASecondNameOfTheUsersOwnLinkInTheirOwnFolder",
                         0777,
                         Owner::ThisUser,
                         {{"home/mine", "../home/victim.txt", Owner::ThisUser},
                          {"home/report.txt", "home/mine", Owner::ThisUser, true}},
                         "home/report.txt",
                         "home/victim.txt"},
        SharedFolderCase{"TheUsersOwnLinkInAFolderAllMayWrite",
                         0777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::ThisUser}},
                         "shared/report.txt",
                         "home/victim.txt"},
        SharedFolderCase{"TheUsersOwnLinkToNothingYetInAStickyFolder",
                         01777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/made.txt", Owner::ThisUser}},
                         "shared/report.txt",
                         "home/made.txt"},
        SharedFolderCase{"TheUsersOwnLinkAsAFolderOnTheWay",
                         0777,
                         Owner::ThisUser,
                         {{"shared/sub", "../home", Owner::ThisUser}},
                         "shared/sub/victim.txt",
                         "home/victim.txt"},
        SharedFolderCase{"RootsLinkInAFolderAllMayWrite",
                         0777,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Root}},
                         "shared/report.txt",
                         "home/victim.txt"},
        SharedFolderCase{"RootsLinkAsAFolderOnTheWayInAnothersFolder",
                         0755,
                         Owner::Another,
                         {{"shared/sub", "../home", Owner::Root}},
                         "shared/sub/victim.txt",
                         "home/victim.txt"},
        SharedFolderCase{"AnothersLinkInAFolderOnlyTheUserMayWrite",
                         0755,
                         Owner::ThisUser,
                         {{"shared/report.txt", "../home/victim.txt", Owner::Another}},
                         "shared/report.txt",
                         "home/victim.txt"},
        SharedFolderCase{"AChainThroughAnothersLinkInTheUsersOwnFolder",
                         0777,
                         Owner::ThisUser,
                         {{"home/second", "victim.txt", Owner::Another},
                          {"shared/report.txt", "../home/second", Owner::ThisUser}},
                         "shared/report.txt",
                         "home/victim.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

/// The permissions a written file gets, new or replacing one of mode 0640.
struct AccessCase
{
    const char* name;
    Access access;
    mode_t whenNew;      ///< with the umask 022
    mode_t whenReplaced; ///< of a file of mode 0640
};

class FileWriterAccessTest : public ::testing::TestWithParam<AccessCase>
{};

TEST_P(FileWriterAccessTest, GivesTheAskedPermissions)
{
    test::TempEnvironment env;
    const mode_t saved = ::umask(022);
    FileWriter::Options options;
    options.access = GetParam().access;
    const QString fresh = env.filesDir() + QStringLiteral("/fresh");
    const QString old = writeWithMode(env.filesDir() + QStringLiteral("/old"), "old", 0640);
    const bool wroteFresh = FileWriter::write(fresh, "data", options).ok();
    const bool wroteOld = FileWriter::write(old, "data", options).ok();
    ::umask(saved);
    ASSERT_TRUE(wroteFresh && wroteOld);
    EXPECT_EQ(modeOf(fresh), GetParam().whenNew);
    EXPECT_EQ(modeOf(old), GetParam().whenReplaced);
    EXPECT_EQ(contents(old), QByteArray("data"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileWriterAccessTest,
                         ::testing::Values(AccessCase{"Private", Access::Private, 0600, 0600},
                                           AccessCase{"KeepOrPrivate", Access::KeepOrPrivate, 0600, 0640},
                                           AccessCase{"KeepOrUsual", Access::KeepOrUsual, 0644, 0640}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A write, and the permissions the file it makes ends with.
struct TemporaryCase
{
    const char* name;
    Access access;
    mode_t umask;
    /// The file at the name before the write, of this mode; none: the name is free.
    std::optional<mode_t> replaced;
    bool anothers; ///< that file is another user's, else the user's own
    mode_t ends;   ///< the written file's permissions
};

void PrintTo(const TemporaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterTemporaryTest : public ::testing::TestWithParam<TemporaryCase>
{};

// Anyone who may list the folder can open the temporary file as it appears and read on through
// that descriptor whatever is written to it: from the moment it is made until it takes the name,
// it is never wider than the file it becomes, over the user's own 0600 file too.
TEST_P(FileWriterTemporaryTest, TheTemporaryIsNeverWiderThanTheFileItBecomes)
{
    test::TempEnvironment env;
    const TemporaryCase& c = GetParam();
    std::optional<test::AnotherUsersLinks> anothers;
    if (c.anothers) {
        anothers.emplace(env.filesDir());
    }
    int round = 0;
    for (const FileWriter::Links links :
         {FileWriter::Links::Replace, FileWriter::Links::FollowToRegularFile}) {
        SCOPED_TRACE(links == FileWriter::Links::Replace ? "the name replaced" : "the name followed");
        const QString folder = env.filesDir() + QStringLiteral("/round") + QString::number(round++);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/notes.mtexport");
        if (c.replaced) {
            ASSERT_FALSE(writeWithMode(path, "older notes", *c.replaced).isEmpty());
            if (c.anothers) {
                ASSERT_TRUE(anothers->giveAway(path)) << std::strerror(errno);
            }
        }
        // The temporary file's permissions at every moment of the write, looked at by its name as
        // another process would.
        std::vector<std::pair<std::string, mode_t>> seen;
        const QByteArray folderPath = QFile::encodeName(folder) + '/';
        OwnTemporaryFileTesting::setHook([&seen](OwnTemporaryFile::Moment at, const QByteArray& temporary) {
            seen.emplace_back(at == OwnTemporaryFile::Moment::Written ? "written" : "checked",
                              modeOf(temporary));
        });
        FileWriter::Options options;
        options.access = c.access;
        options.links = links;
        options.recordMade = [&](const QByteArray& temporaryName, const OwnTemporaryFile::Identity&) {
            seen.emplace_back("made", modeOf(folderPath + temporaryName));
            return QString();
        };
        options.check = FileWriter::readsBackAsWritten("the notes");

        const mode_t saved = ::umask(c.umask);
        const FileWriter::Result written = FileWriter::write(path, "the notes", options);
        ::umask(saved);
        OwnTemporaryFileTesting::setHook({});

        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_EQ(contents(path), QByteArray("the notes"));
        EXPECT_EQ(modeOf(path), c.ends);
        ASSERT_EQ(seen.size(), 3u);
        for (const auto& [when, mode] : seen) {
            EXPECT_EQ(mode & ~c.ends, 0u) << "the temporary file was " << std::oct << mode << " when " << when
                                          << ", the file it became " << c.ends;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterTemporaryTest,
    ::testing::Values(
        TemporaryCase{"SavedOverTheUsersOwnPrivateFile", Access::KeepOrUsual, 022, 0600, false, 0600},
        TemporaryCase{"SavedOverTheUsersOwnFileItsGroupMayRead", Access::KeepOrUsual, 022, 0640, false, 0640},
        TemporaryCase{"SavedOverTheUsersOwnPrivateFileUnderAnotherUmask", Access::KeepOrUsual, 027, 0600,
                      false, 0600},
        TemporaryCase{"SavedAsANewFile", Access::KeepOrUsual, 022, std::nullopt, false, 0644},
        TemporaryCase{"SavedAsANewFileUnderAnotherUmask", Access::KeepOrUsual, 027, std::nullopt, false,
                      0640},
        TemporaryCase{"SavedAsANewFileUnderAPrivateUmask", Access::KeepOrUsual, 077, std::nullopt, false,
                      0600},
        TemporaryCase{"SavedOverAnothersFile", Access::KeepOrUsual, 022, 0666, true, 0644},
        TemporaryCase{"KeptOverTheUsersOwnPrivateFile", Access::KeepOrPrivate, 022, 0600, false, 0600},
        TemporaryCase{"KeptOverTheUsersOwnFileItsGroupMayRead", Access::KeepOrPrivate, 022, 0640, false,
                      0640},
        TemporaryCase{"KeptAsANewFile", Access::KeepOrPrivate, 0, std::nullopt, false, 0600},
        TemporaryCase{"KeptOverAnothersFile", Access::KeepOrPrivate, 022, 0666, true, 0600},
        TemporaryCase{"PrivateOverTheUsersOwnFileAllMayRead", Access::Private, 0, 0644, false, 0600}),
    [](const auto& info) { return std::string(info.param.name); });

/// The file a write that keeps permissions replaces, and whether it passes its own on.
struct ReplacedCase
{
    const char* name;
    mode_t folderMode; ///< of the folder that holds it
    bool anothers;     ///< another user's file (mode 0666), else the user's own (mode 0640)
    bool secondName;   ///< it has a second name, beside the folder
    bool kept;         ///< its permissions pass on; else the written file gets a new file's
};

void PrintTo(const ReplacedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterReplacedTest : public ::testing::TestWithParam<ReplacedCase>
{};

// Only the user's own file passes its permissions on: over another user's file the written one
// is as new (0600 for the user's data, 0666 less the umask for a file the user saves), so that
// a file someone else left readable by all never makes the user's notes so; nor does a second
// name of the user's file in a folder others may write, which anyone may have linked there. The
// file judged is the one the write lands on, at the name or past the user's own link.
TEST_P(FileWriterReplacedTest, OnlyTheUsersOwnFilePassesItsPermissionsOn)
{
    test::TempEnvironment env;
    const ReplacedCase& c = GetParam();
    const mode_t planted = c.anothers ? 0666 : 0640;
    struct Variant
    {
        const char* name;
        Access access;
        FileWriter::Links links;
        bool throughLink; ///< written through the user's own link to the file
    };
    const Variant variants[] = {
        {"sync file", Access::KeepOrPrivate, FileWriter::Links::Replace, false},
        {"saved where chosen", Access::KeepOrUsual, FileWriter::Links::FollowToRegularFile, false},
        {"saved through a link", Access::KeepOrUsual, FileWriter::Links::FollowToRegularFile, true},
        {"user's data through a link", Access::KeepOrPrivate, FileWriter::Links::FollowToRegularFile, true},
    };
    int round = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QString base = env.filesDir() + QStringLiteral("/round") + QString::number(round++);
        const QString folder = base + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(base));
        ASSERT_TRUE(test::makeFolderOwnedBy(folder, c.folderMode, ::geteuid()));
        const QString file =
            writeWithMode(folder + QStringLiteral("/marbletray-sync.mtexport"), "theirs", planted);
        ASSERT_FALSE(file.isEmpty());
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                             QFile::encodeName(base + QStringLiteral("/second")).constData()),
                      0);
        }
        // Without the right to give entries away the writer is told another uid is this user's,
        // and the test's own link would then be another's too.
        if (c.anothers && v.throughLink && test::whyNoOtherUsersLinks(base)) {
            continue;
        }
        QString written = file;
        if (v.throughLink) {
            written = base + QStringLiteral("/chosen");
            ASSERT_EQ(::symlink("shared/marbletray-sync.mtexport", QFile::encodeName(written).constData()),
                      0);
        }
        std::optional<test::AnotherUsersLinks> anothers;
        if (c.anothers) {
            anothers.emplace(base);
            ASSERT_TRUE(anothers->giveAway(file)) << std::strerror(errno);
        }
        FileWriter::Options options;
        options.access = v.access;
        options.links = v.links;

        const mode_t saved = ::umask(022);
        const FileWriter::Result result = FileWriter::write(written, "ours", options);
        ::umask(saved);

        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(contents(file), QByteArray("ours"));
        const mode_t asNew = v.access == Access::KeepOrPrivate ? 0600 : 0644;
        EXPECT_EQ(modeOf(file), c.kept ? planted : asNew);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterReplacedTest,
    ::testing::Values(ReplacedCase{"TheUsersOwnFile", 0700, false, false, true},
                      ReplacedCase{"TheUsersOwnFileInAFolderAllMayWrite", 0777, false, false, true},
                      ReplacedCase{"TheUsersOwnFileInAGroupShare", 02770, false, false, true},
                      ReplacedCase{"AnothersFileInAFolderAllMayWrite", 0777, true, false, false},
                      ReplacedCase{"AnothersFileInAGroupShare", 02770, true, false, false},
                      ReplacedCase{"AnothersFileInTheUsersOwnFolder", 0700, true, false, false},
                      ReplacedCase{"TheUsersOwnFileWithASecondNameInTheirOwnFolder", 0700, false, true, true},
                      ReplacedCase{"TheUsersOwnFileWithASecondNameInAFolderAllMayWrite", 0777, false, true,
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

/// An entry of the user's at the name that is no regular file, made at the path given.
struct NotRegularCase
{
    const char* name;
    std::function<bool(const QByteArray& path)> make;
};

void PrintTo(const NotRegularCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterNotRegularTest : public ::testing::TestWithParam<NotRegularCase>
{};

// Only a regular file passes its permissions on: a FIFO or a link of the user's at a name the
// program replaces says nothing of what the user allows (a link's own are 0777), and the file
// written in its place is as a new one.
TEST_P(FileWriterNotRegularTest, AnEntryThatIsNoRegularFilePassesNoPermissionsOn)
{
    test::TempEnvironment env;
    for (const Access access : {Access::KeepOrPrivate, Access::KeepOrUsual}) {
        const bool usual = access == Access::KeepOrUsual;
        SCOPED_TRACE(usual ? "KeepOrUsual" : "KeepOrPrivate");
        const QString path = env.filesDir() + (usual ? QStringLiteral("/usual") : QStringLiteral("/private"));
        ASSERT_TRUE(GetParam().make(QFile::encodeName(path))) << std::strerror(errno);
        FileWriter::Options options;
        options.access = access;

        const mode_t saved = ::umask(022);
        const FileWriter::Result written = FileWriter::write(path, "ours", options);
        ::umask(saved);

        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_TRUE(isRegularFile(path));
        EXPECT_EQ(contents(path), QByteArray("ours"));
        EXPECT_EQ(modeOf(path), usual ? 0644u : 0600u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterNotRegularTest,
    ::testing::Values(NotRegularCase{"AFifoAllMayWrite",
                                     [](const QByteArray& path) {
                                         return ::mkfifo(path.constData(), 0600) == 0 &&
                                                ::chmod(path.constData(), 0666) == 0;
                                     }},
                      NotRegularCase{
                          "ALinkToAFileAllMayWrite",
                          [](const QByteArray& path) {
                              const QByteArray target = path + ".target";
                              return !writeWithMode(QFile::decodeName(target), "theirs", 0666).isEmpty() &&
                                     ::symlink(target.constData(), path.constData()) == 0;
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

/// A file at the name in a folder everyone may write, and whether the write may replace it.
struct StickyCase
{
    const char* name;
    mode_t folderMode;
    bool anothersFolder; ///< the folder is another user's, else the user's own
    bool anothersFile;   ///< the file is another user's, else the user's own
    bool refused;        ///< only its owner may replace it
};

void PrintTo(const StickyCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterStickyFolderTest : public ::testing::TestWithParam<StickyCase>
{};

// In a sticky folder that is not the user's (as /tmp is), another user's file may be replaced by
// its owner alone: the write is refused before anything is made, saying whose the file is, at
// the name or past the user's own link. The user's own file there, another's in the user's own
// sticky folder and another's in a folder not sticky are written.
TEST_P(FileWriterStickyFolderTest, AnothersFileIsReplacedOnlyWhereTheFolderAllowsIt)
{
    test::TempEnvironment env;
    const StickyCase& c = GetParam();
    const bool given = !test::whyNoOtherUsersLinks(env.filesDir());
    // Without the right to give entries away, every entry of the test is another's to the writer.
    if (!given && (!c.anothersFolder || !c.anothersFile)) {
        GTEST_SKIP() << "this case needs entries of several users";
    }
    int round = 0;
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through the user's own link" : "at the name");
        const QString base = env.filesDir() + QStringLiteral("/round") + QString::number(round++);
        const QString folder = base + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(base));
        ASSERT_TRUE(test::makeFolderOwnedBy(folder, c.folderMode, ::geteuid()));
        const QString file = writeWithMode(folder + QStringLiteral("/report.txt"), "theirs", 0644);
        QString path = file;
        if (throughLink) {
            path = base + QStringLiteral("/chosen.txt");
            ASSERT_EQ(::symlink("shared/report.txt", QFile::encodeName(path).constData()), 0);
        }
        const std::map<QByteArray, QByteArray> before = snapshot(QFile::encodeName(base));
        std::optional<test::AnotherUsersLinks> anothers;
        if (c.anothersFolder || c.anothersFile) {
            anothers.emplace(base);
        }
        if (c.anothersFolder) {
            ASSERT_TRUE(anothers->giveAway(folder));
        }
        if (c.anothersFile) {
            ASSERT_TRUE(anothers->giveAway(file));
        }
        if (throughLink && !given) {
            // The test's own link would be another's too.
            continue;
        }
        FileWriter::Options options;
        options.access = Access::KeepOrUsual;
        options.links = throughLink ? FileWriter::Links::FollowToRegularFile : FileWriter::Links::Replace;

        const FileWriter::Result written = FileWriter::write(path, "ours", options);

        if (c.refused) {
            EXPECT_FALSE(written.ok());
            EXPECT_EQ(written.code, EPERM);
            EXPECT_EQ(written.anothersFile, file);
            EXPECT_TRUE(written.reason.contains(QLatin1String("belongs to another user")))
                << written.reason.toStdString();
            // Nothing made, nothing changed.
            EXPECT_EQ(snapshot(QFile::encodeName(base)), before);
        } else {
            ASSERT_TRUE(written.ok()) << written.error.toStdString();
            EXPECT_TRUE(written.anothersFile.isEmpty());
            EXPECT_EQ(contents(file), QByteArray("ours"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterStickyFolderTest,
    ::testing::Values(StickyCase{"AnothersFileInAnothersStickyFolder", 01777, true, true, true},
                      StickyCase{"AnothersFileInAnothersStickyFolderItsGroupMayWrite", 01770, true, true,
                                 true},
                      StickyCase{"TheUsersOwnFileInAnothersStickyFolder", 01777, true, false, false},
                      StickyCase{"AnothersFileInTheUsersOwnStickyFolder", 01777, false, true, false},
                      StickyCase{"AnothersFileInAnothersFolderNotSticky", 0777, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileWriterTest, KeepWritesOnlyWhereNothingHasTheName)
{
    test::TempEnvironment env;
    const QString path = env.filesDir() + QStringLiteral("/aside");
    const QString link = env.filesDir() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(env.filesDir() + QStringLiteral("/nowhere"), link));
    FileWriter::Options keep;
    keep.existing = Existing::Keep;

    EXPECT_TRUE(FileWriter::write(path, "first", keep).ok());
    const FileWriter::Result again = FileWriter::write(path, "second", keep);
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(again.exists);
    EXPECT_EQ(contents(path), QByteArray("first"));
    // A link takes the name as well, and leads nowhere new.
    EXPECT_TRUE(FileWriter::write(link, "third", keep).exists);
    EXPECT_FALSE(QFileInfo::exists(env.filesDir() + QStringLiteral("/nowhere")));
    EXPECT_EQ(entriesOf(env.filesDir()), (QStringList{QStringLiteral("aside"), QStringLiteral("link")}));
}

TEST(FileWriterTest, TheStampTakenBeforeTheRenameIsTheFilesAfterIt)
{
    test::TempEnvironment env;
    const QString path = env.filesDir() + QStringLiteral("/stamped");
    struct stat before = {};
    FileWriter::Options options;
    options.beforeRename = [&before](int fd) { ::fstat(fd, &before); };
    ASSERT_TRUE(FileWriter::write(path, "12345", options).ok());
    struct stat after = {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_size, 5);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST(FileWriterTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = writeWithMode(folder + QStringLiteral("/file"), "old", 0600);
    // A file-size limit makes the write fail part-way, as a full disk would (also as root).
    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileWriter::Result result = FileWriter::write(path, QByteArray(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")))
        << result.error.toStdString();
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("file")});
}

// The check sees what the disk gives back; refused, the write fails with its reason and the
// name keeps what it had, a link the user chose included.
TEST(FileWriterTest, AFileThatDoesNotReadBackAsMeantNeverTakesTheName)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/checked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plain = writeWithMode(folder + QStringLiteral("/file"), "old", 0600);
    const QString target = writeWithMode(folder + QStringLiteral("/target"), "linked", 0600);
    const QString linked = folder + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(target, linked));
    const QByteArray data = QByteArray("new data, ") + QByteArray(300000, 'x');
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "through a link" : "a plain file");
        const QString path = follow ? linked : plain;
        const QByteArray before = contents(path);
        const QStringList entries = entriesOf(folder);
        FileWriter::Options options;
        options.links = follow ? FileWriter::Links::FollowToRegularFile : FileWriter::Links::Replace;
        QByteArray seen;
        options.check = [&seen](const QByteArray& readBack) {
            seen = readBack;
            return QStringLiteral("not what was meant");
        };
        const FileWriter::Result refused = FileWriter::write(path, data, options);
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.reason, QStringLiteral("not what was meant"));
        EXPECT_TRUE(refused.error.startsWith(QStringLiteral("Cannot write ") + path))
            << refused.error.toStdString();
        EXPECT_TRUE(seen == data);
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(entriesOf(folder), entries) << "no temporary file is left";

        options.check = [&data](const QByteArray& readBack) {
            return readBack == data ? QString() : QStringLiteral("differs");
        };
        const FileWriter::Result written = FileWriter::write(path, data, options);
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_TRUE(contents(path) == data);
        EXPECT_EQ(entriesOf(folder), entries);
    }
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}

/// What another process that may write the folder puts at the temporary file's name.
struct SwappedCase
{
    const char* name;
    /// Puts the entry at `temporary`, in place of the file written; `data` is what was written.
    std::function<void(const QByteArray& temporary, const QByteArray& data)> put;
};

void PrintTo(const SwappedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterSwappedTest : public ::testing::TestWithParam<SwappedCase>
{};

// Whatever is put at the temporary name after the write, the check reads the file written and
// nothing else (never blocked by a FIFO nor sized by a huge sparse file), and the write is
// refused unless the name still holds that file right before the rename: the target keeps
// what it had and the entry put there is left alone.
TEST_P(FileWriterSwappedTest, OnlyTheFileWrittenIsReadAndTakesTheName)
{
    const QByteArray data = QByteArray("new data, ") + QByteArray(100000, 'n');
    for (const OwnTemporaryFile::Moment moment :
         {OwnTemporaryFile::Moment::Written, OwnTemporaryFile::Moment::Checked}) {
        for (const bool checked : {true, false}) {
            SCOPED_TRACE(moment == OwnTemporaryFile::Moment::Written ? "between the write and the check"
                                                                     : "between the check and the rename");
            SCOPED_TRACE(checked ? "checked" : "not checked");
            test::TempEnvironment env;
            const QString path = writeWithMode(env.filesDir() + QStringLiteral("/target"), "old", 0600);
            QByteArray swapped;
            test::TemporaryNameHook hook(moment, [&](const QByteArray& temporary) {
                swapped = temporary;
                ASSERT_EQ(::unlink(temporary.constData()), 0);
                GetParam().put(temporary, data);
            });
            FileWriter::Options options;
            if (checked) {
                options.check = FileWriter::readsBackAsWritten(data);
            }

            const FileWriter::Result written = FileWriter::write(path, data, options);

            EXPECT_EQ(hook.ran(), 1);
            EXPECT_FALSE(written.ok());
            EXPECT_TRUE(
                written.error.startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")))
                << written.error.toStdString();
            EXPECT_TRUE(written.reason.contains(QLatin1String("was replaced by another entry")))
                << written.reason.toStdString();
            EXPECT_EQ(contents(path), QByteArray("old"));
            struct stat st = {};
            EXPECT_EQ(::lstat(swapped.constData(), &st), 0) << "what was put there stays";
            // No temporary file of the write is left beside it: only what was put at its name.
            EXPECT_EQ(entriesOf(env.filesDir()).filter(QRegularExpression(QStringLiteral("^\\.target"))),
                      QStringList{QFile::decodeName(swapped.mid(swapped.lastIndexOf('/') + 1))});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterSwappedTest,
    ::testing::Values(SwappedCase{"AFifo",
                                  [](const QByteArray& temporary, const QByteArray&) {
                                      ASSERT_EQ(::mkfifo(temporary.constData(), 0600), 0);
                                  }},
                      SwappedCase{"ASparseFileFarLargerThanMemory",
                                  [](const QByteArray& temporary, const QByteArray&) {
                                      const int fd = ::open(temporary.constData(),
                                                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                                      ASSERT_GE(fd, 0);
                                      EXPECT_EQ(::ftruncate(fd, off_t(1) << 40), 0) << std::strerror(errno);
                                      ::close(fd);
                                  }},
                      SwappedCase{"AFileWithOtherBytes",
                                  [](const QByteArray& temporary, const QByteArray&) {
                                      ASSERT_TRUE(test::writeByteNamed(temporary, "other bytes"));
                                  }},
                      SwappedCase{"AnotherFileWithTheSameBytes",
                                  [](const QByteArray& temporary, const QByteArray& data) {
                                      ASSERT_TRUE(test::writeByteNamed(temporary, data));
                                  }},
                      SwappedCase{"ALinkToAFileWithTheSameBytes",
                                  [](const QByteArray& temporary, const QByteArray& data) {
                                      const QByteArray beside =
                                          temporary.left(temporary.lastIndexOf('/')) + "/same";
                                      ::unlink(beside.constData());
                                      ASSERT_TRUE(test::writeByteNamed(beside, data));
                                      ASSERT_EQ(::symlink("same", temporary.constData()), 0);
                                  }},
                      SwappedCase{"AFolder",
                                  [](const QByteArray& temporary, const QByteArray&) {
                                      ASSERT_EQ(::mkdir(temporary.constData(), 0700), 0);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

/// What happens between the swap back of a replace that refused the entry it displaced and the
/// exchange that gives the newest version the name.
struct NewestCase
{
    const char* name;
    /// Run at that moment, in `folder`; the file's name is "file".
    std::function<void(const QString& folder)> meanwhile;
    bool written; ///< the newest has the name in the end; otherwise the write fails saying where it is
};

void PrintTo(const NewestCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileWriterNewestTest : public ::testing::TestWithParam<NewestCase>
{};

// A replace that takes the name only from the version it looked at finds another version there
// (B) and exchanges it back; yet another one (C), renamed in while the two were exchanged, went
// to the temporary name in place of ours. C, the newest, gets the name by a second exchange, or
// alone when B went from the name meanwhile; when that fails the write says so and where C lies,
// never taking it for a plain conflict: no version is written over and C is not left unsaid.
TEST_P(FileWriterNewestTest, TheNewestVersionGetsTheNameOrTheWriteSaysWhereItIs)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir();
    const QString path = writeWithMode(folder + QStringLiteral("/file"), "version-a", 0600);
    struct stat looked = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &looked), 0);
    auto bringIn = [&](const QByteArray& bytes) {
        const QString staged = writeWithMode(folder + QStringLiteral("/incoming.part"), bytes, 0600);
        EXPECT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    };
    QByteArray temporary;
    OwnTemporaryFileTesting::setHook([&](OwnTemporaryFile::Moment at, const QByteArray& temporaryPath) {
        temporary = temporaryPath;
        if (at == OwnTemporaryFile::Moment::Checked) {
            bringIn("version-b");
        } else if (at == OwnTemporaryFile::Moment::Exchanged) {
            bringIn("version-c");
        } else if (at == OwnTemporaryFile::Moment::SwappedBack) {
            GetParam().meanwhile(folder);
        }
    });
    FileWriter::Options options;
    options.replacesOnly = [&looked](int fd) {
        struct stat st = {};
        return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_ino == looked.st_ino;
    };

    const FileWriter::Result written = FileWriter::write(path, "ours", options);
    OwnTemporaryFileTesting::setHook({});
    OwnTemporaryFileTesting::refuseExchanges(false);

    EXPECT_FALSE(written.ok());
    if (GetParam().written) {
        EXPECT_TRUE(written.refused) << written.error.toStdString();
        EXPECT_EQ(contents(path), QByteArray("version-c"));
        EXPECT_EQ(entriesOf(folder).filter(QRegularExpression(QStringLiteral("^\\.file"))), QStringList{});
    } else {
        EXPECT_FALSE(written.refused);
        EXPECT_TRUE(written.reason.contains(QLatin1String("could not be given it")))
            << written.reason.toStdString();
        EXPECT_TRUE(written.reason.endsWith(QFile::decodeName(temporary))) << written.reason.toStdString();
        EXPECT_EQ(contents(path), QByteArray("version-b"));
        EXPECT_EQ(contents(temporary), QByteArray("version-c"));
    }
    EXPECT_EQ(contents(folder + QStringLiteral("/moved")), GetParam().written ? QByteArray("version-b") : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWriterNewestTest,
    ::testing::Values(NewestCase{"TheOnePutBackGoesFromTheName",
                                 [](const QString& folder) {
                                     EXPECT_TRUE(QFile::rename(folder + QStringLiteral("/file"),
                                                               folder + QStringLiteral("/moved")));
                                 },
                                 true},
                      NewestCase{"TheFileSystemRefusesTheExchange",
                                 [](const QString&) { OwnTemporaryFileTesting::refuseExchanges(true); },
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The check is given what the disk holds of the file written, not what was meant to be
// written: bytes changed in that very file, or added to it, are refused by the check.
TEST(FileWriterTest, TheCheckIsGivenWhatTheDiskHoldsOfTheFileWritten)
{
    const QByteArray data = QByteArray("new data, ") + QByteArray(100000, 'n');
    struct InPlace
    {
        const char* name;
        std::function<void(const QByteArray& temporary)> change;
        qsizetype seenSize;
    };
    const InPlace cases[] = {
        {"other bytes", [](const QByteArray& t) { ASSERT_TRUE(test::overwriteInPlace(t, "OTHER")); },
         data.size()},
        {"grown",
         [&data](const QByteArray& t) {
             const int fd = ::open(t.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "more and more", 13), 13);
             ::close(fd);
         },
         data.size() + 1},
        {"cut short", [](const QByteArray& t) { ASSERT_EQ(::truncate(t.constData(), 10), 0); }, 10},
    };
    for (const InPlace& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempEnvironment env;
        const QString path = writeWithMode(env.filesDir() + QStringLiteral("/target"), "old", 0600);
        test::TemporaryNameHook hook(OwnTemporaryFile::Moment::Written, c.change);
        FileWriter::Options options;
        QByteArray seen;
        options.check = [&seen, &data](const QByteArray& readBack) {
            seen = readBack;
            return FileWriter::readsBackAsWritten(data)(readBack);
        };
        const FileWriter::Result written = FileWriter::write(path, data, options);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.reason, QStringLiteral("the copy written does not read back as it was"));
        EXPECT_EQ(seen.size(), c.seenSize);
        EXPECT_EQ(contents(path), QByteArray("old"));
        EXPECT_EQ(entriesOf(env.filesDir()), QStringList{QStringLiteral("target")});
    }
}

// The write happens in the folder the path led to when it began: a folder on the way put
// aside and replaced by a link meanwhile, as anyone who may write the folder above could do,
// leads it nowhere else.
TEST(FileWriterTest, AFolderSwappedForALinkMidWriteLeadsItNowhereElse)
{
    for (const FileWriter::Links links :
         {FileWriter::Links::Replace, FileWriter::Links::FollowToRegularFile}) {
        SCOPED_TRACE(links == FileWriter::Links::Replace ? "the name replaced" : "links followed");
        test::TempEnvironment env;
        const QString shared = env.filesDir() + QStringLiteral("/shared");
        const QString home = env.filesDir() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/dir")));
        ASSERT_TRUE(QDir().mkpath(home));
        writeWithMode(home + QStringLiteral("/victim.txt"), "mine", 0600);
        const QString path = shared + QStringLiteral("/dir/victim.txt");
        test::TemporaryNameHook hook(OwnTemporaryFile::Moment::Written, [&](const QByteArray&) {
            ASSERT_TRUE(QDir().rename(shared + QStringLiteral("/dir"), shared + QStringLiteral("/aside")));
            ASSERT_TRUE(QFile::link(home, shared + QStringLiteral("/dir")));
        });
        FileWriter::Options options;
        options.links = links;
        options.check = FileWriter::readsBackAsWritten("new data");

        const FileWriter::Result written = FileWriter::write(path, "new data", options);

        EXPECT_EQ(hook.ran(), 1);
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_EQ(contents(shared + QStringLiteral("/aside/victim.txt")), QByteArray("new data"));
        EXPECT_EQ(entriesOf(shared + QStringLiteral("/aside")), QStringList{QStringLiteral("victim.txt")});
        EXPECT_EQ(contents(home + QStringLiteral("/victim.txt")), QByteArray("mine"));
        EXPECT_EQ(entriesOf(home), QStringList{QStringLiteral("victim.txt")});
    }
}

TEST(FileWriterTest, NeverCreatesTheFolder)
{
    test::TempEnvironment env;
    const QString folder = env.filesDir() + QStringLiteral("/missing");
    const FileWriter::Result result = FileWriter::write(folder + QStringLiteral("/file"), "x");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(folder)) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
} // namespace fileWriterTest
} // namespace marbletray
