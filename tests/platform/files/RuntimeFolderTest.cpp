/*
 * Checks where sockets and locks end up when the usual places are missing, shared or taken. A case
 * first arranges a scratch environment held by Place; the test body then asks RuntimeFolder for
 * its folder and runs FileCoordinator and SingleInstance, which depend on that folder, in the same
 * environment. Together the cases fix the order of choice: the runtime folder, then a per-user
 * folder in the temporary one, then one in the cache, then none. With none, both dependants must
 * fail with a reason instead of picking another place.
 */
#include "platform/files/RuntimeFolder.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/files/FileCoordinator.h"

#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace runtimeFolderTest {
namespace {

// Giving a folder to this uid takes root, so cases that use it set needsRoot.
constexpr uid_t otherUid = 65534;

/// Where the program looks for a private folder, and what stands in its way.
struct Place
{
    // Declared first because members are initialised in this order and the paths below are built
    // from env.filesDir().
    test::TempEnvironment env;
    QString runtime;   ///< XDG_RUNTIME_DIR
    QString temporary; ///< TMPDIR
    QString cache;     ///< XDG_CACHE_HOME

    // Starts from the plainest state: no runtime folder set, and a temporary folder that is open
    // to all but sticky, as /tmp is. The cache path is only named, not made, so a case can still
    // put a file there.
    Place()
        : runtime(env.filesDir() + QStringLiteral("/runtime"))
        , temporary(env.filesDir() + QStringLiteral("/tmp"))
        , cache(env.filesDir() + QStringLiteral("/cache"))
    {
        QDir().mkpath(runtime);
        QDir().mkpath(temporary);
        ::chmod(QFile::encodeName(temporary).constData(), 01777);
        env.setVar("XDG_RUNTIME_DIR", QString());
        env.setVar("TMPDIR", temporary);
        env.setVar("XDG_CACHE_HOME", cache);
    }
    // For uid 1000 this is <temporary>/marbletray-1000. The cases put their obstacles at exactly
    // this name, so it must match what RuntimeFolder builds.
    QString ownInTemporary() const { return temporary + QStringLiteral("/marbletray-%1").arg(::getuid()); }
    QString ownInCache() const { return cache + QStringLiteral("/marbletray/runtime"); }
};

struct RuntimeCase
{
    const char* name;
    bool needsRoot;
    std::function<void(Place&)> arrange;
    /// Where the folder must be; empty when no private place can be had.
    std::function<QString(const Place&)> expected;
};

// Uses lstat, so a link fails the S_ISDIR check even when its target is a private folder. The mask
// keeps the sticky and set-id bits too: 01700 does not pass for 0700.
bool isPrivateFolderOfOurs(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
}

// The mode is already the 0700 that is wanted, which leaves the owner as the one reason to refuse
// the folder.
void takenByAnotherUser(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), otherUid, otherUid), 0);
}

class RuntimeFolderTest : public ::testing::TestWithParam<RuntimeCase>
{};

TEST_P(RuntimeFolderTest, SocketsAndLocksGoToAPrivateFolderOrNowhere)
{
    const RuntimeCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "a folder of another user needs root to be made";
    }
    // The names that an empty base path or a TMPDIR of "/" would lead to.
    const QString atRoot[] = {QStringLiteral("/marbletray"),
                              QStringLiteral("/marbletray-%1").arg(::getuid())};
    // Noted before anything runs, so a folder that was already on the machine does not count as
    // made by the test.
    const bool rootHad[] = {QFileInfo::exists(atRoot[0]), QFileInfo::exists(atRoot[1])};
    Place place;
    c.arrange(place);
    // Asked after arrange, because a case may change the environment that the answer depends on.
    const QString expected = c.expected(place);

    QString why;
    const QString folder = RuntimeFolder::path(&why);
    EXPECT_EQ(folder, expected);
    const QString syncFolder = place.env.filesDir() + QStringLiteral("/sync");
    QDir().mkpath(syncFolder);
    const QString lock = FileCoordinator::lockFilePath(syncFolder);
    // The target does not exist yet, so a default stamp goes with it.
    const auto written = FileCoordinator::write(syncFolder + QStringLiteral("/file"), "ours", FileStamp{});
    SingleInstance instance;
    const SingleInstance::Role role = instance.start({});
    if (!expected.isEmpty()) {
        EXPECT_TRUE(isPrivateFolderOfOurs(folder)) << folder.toStdString();
        // The slash matters: without it, a lock under marbletray-1000 would pass for an expected
        // marbletray-100.
        EXPECT_TRUE(lock.startsWith(expected + QLatin1Char('/'))) << lock.toStdString();
        EXPECT_EQ(written.outcome, FileCoordinator::WriteOutcome::Written) << written.error.toStdString();
        EXPECT_EQ(role, SingleInstance::Role::Primary) << instance.failureReason().toStdString();
        EXPECT_EQ(SingleInstance::socketPath(), expected + QStringLiteral("/marbletray.socket"));
    } else {
        // Said plainly, and nothing is made elsewhere: never a folder at the root.
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(lock.isEmpty()) << lock.toStdString();
        EXPECT_EQ(written.outcome, FileCoordinator::WriteOutcome::Failed);
        EXPECT_TRUE(written.error.contains(QStringLiteral("no private folder for the sync lock")))
            << written.error.toStdString();
        // The failed write must leave no file behind, since it could not take the lock first.
        EXPECT_FALSE(QFileInfo::exists(syncFolder + QStringLiteral("/file")));
        EXPECT_EQ(role, SingleInstance::Role::Failed);
        EXPECT_TRUE(instance.failureReason().contains(QStringLiteral("no private folder")))
            << instance.failureReason().toStdString();
        EXPECT_TRUE(instance.lacksAPrivateFolder());
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(QFileInfo::exists(atRoot[i]), rootHad[i]) << atRoot[i].toStdString();
    }
}

QString inTemporary(const Place& place)
{
    return place.ownInTemporary();
}

QString inCache(const Place& place)
{
    return place.ownInCache();
}

// The empty string sends the test into its branch for "no private place".
QString nowhere(const Place&)
{
    return {};
}

void leaveAsIs(Place&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFolderTest,
    ::testing::Values(
        RuntimeCase{"PrivateRuntimeFolder", false,
                    [](Place& p) {
                        ::chmod(QFile::encodeName(p.runtime).constData(), 0700);
                        // Set only after the folder has been closed to 0700, so this case offers a
                        // runtime folder that qualifies, and it is then used directly, with no
                        // subfolder.
                        p.env.setVar("XDG_RUNTIME_DIR", p.runtime);
                    },
                    [](const Place& p) { return p.runtime; }},
        RuntimeCase{"NoRuntimeFolder", false, leaveAsIs, inTemporary},
        RuntimeCase{"NoRuntimeFolderAndTheTemporaryOneIsAnotherUsers", true,
                    [](Place& p) { takenByAnotherUser(p.ownInTemporary()); }, inCache},
        RuntimeCase{"SharedRuntimeFolderAndTheTemporaryOneIsAnotherUsers", true,
                    [](Place& p) {
                        ::chmod(QFile::encodeName(p.runtime).constData(), 01777);
                        // Open to everyone, so it must be passed over although the variable names
                        // it; the next choice is blocked as well, which leaves the cache.
                        p.env.setVar("XDG_RUNTIME_DIR", p.runtime);
                        takenByAnotherUser(p.ownInTemporary());
                    },
                    inCache},
        RuntimeCase{"TheTemporaryOneIsALink", false,
                    [](Place& p) {
                        // The target is the user's own and has mode 0700, so the link itself is
                        // the only thing to object to.
                        const QString elsewhere = p.env.filesDir() + QStringLiteral("/elsewhere");
                        QDir().mkpath(elsewhere);
                        ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
                        ASSERT_TRUE(QFile::link(elsewhere, p.ownInTemporary()));
                    },
                    inCache},
        // Others may have put something into it: what they put stays, so it is not used.
        RuntimeCase{"OthersMayWriteIntoTheTemporaryOne", false,
                    [](Place& p) {
                        ASSERT_TRUE(QDir().mkpath(p.ownInTemporary()));
                        // An explicit chmod, because the umask would take bits away from the mode
                        // mkpath gives.
                        ASSERT_EQ(::chmod(QFile::encodeName(p.ownInTemporary()).constData(), 0777), 0);
                    },
                    inCache},
        RuntimeCase{
            "TheTemporaryOneIsAFile", false,
            [](Place& p) { p.env.writeFile(QStringLiteral("tmp/marbletray-%1").arg(::getuid()), "x"); },
            inCache},
        RuntimeCase{"TheTemporaryFolderIsTheRoot", false,
                    [](Place& p) { p.env.setVar("TMPDIR", QStringLiteral("/")); }, inCache},
        RuntimeCase{
            "NoCacheFolderSetUsesTheHomes", false,
            [](Place& p) {
                // A plain file at the temporary name pushes the search on to the cache, where the
                // cleared variable then makes ~/.cache the base.
                p.env.writeFile(QStringLiteral("tmp/marbletray-%1").arg(::getuid()), "x");
                p.env.setVar("XDG_CACHE_HOME", QString());
            },
            [](const Place&) { return QDir::homePath() + QStringLiteral("/.cache/marbletray/runtime"); }},
        RuntimeCase{"NoPrivatePlaceAtAll", false,
                    [](Place& p) {
                        // Blocks the temporary choice; the file written next blocks the cache, so
                        // no candidate remains.
                        p.env.writeFile(QStringLiteral("tmp/marbletray-%1").arg(::getuid()), "x");
                        // A file where the cache folder should be: nothing can be made in it.
                        p.env.writeFile(QStringLiteral("cache"), "not a folder");
                    },
                    nowhere}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace runtimeFolderTest
} // namespace marbletray
