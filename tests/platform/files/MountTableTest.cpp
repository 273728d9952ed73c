/*
 * Feeds mount table text in the mountinfo layout to MountTable and checks the volumes that come
 * out: mount point, local or not, and the URL for mounting again. Single lines are checked first,
 * then whole tables in which volumeFor() has to pick the volume a path lies on. Gvfs folder names
 * are turned into URLs on their own, and then through a lister callback that adds them to a table
 * as volumes. The final test reads the running system's table, so it expects no more than a root
 * file system.
 */
#include "platform/files/MountTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace marbletray {
namespace {

// One mountinfo line and the volume expected from it. The fourth field is the folder inside the
// file system that is mounted, the fifth the mount point; after the lone hyphen come type, source
// and options.
struct MountCase
{
    const char* line;
    const char* mountPoint;
    bool isLocal;
    const char* remountUrl; // empty: no address
};

// GoogleTest finds this overload through the argument's namespace and shows the line in its
// messages instead of the raw bytes of the struct.
void PrintTo(const MountCase& c, std::ostream* os)
{
    *os << c.line;
}

class MountInfoLineTest : public ::testing::TestWithParam<MountCase>
{};

TEST_P(MountInfoLineTest, GivesVolume)
{
    const MountCase& c = GetParam();
    // The cases hold no line end, so it is added here. A last line without one is covered by
    // SkipsMalformedLines.
    const MountTable table = MountTable::fromMountInfo(QByteArray(c.line) + '\n');
    ASSERT_EQ(table.volumes().size(), 1u);
    const MountTable::Volume& volume = table.volumes().front();
    EXPECT_EQ(volume.mountPoint, QString::fromUtf8(c.mountPoint));
    EXPECT_EQ(volume.isLocal, c.isLocal);
    // The fully encoded form keeps %20 visible; the default form of toString() would show a space
    // and hide an encoding mistake.
    EXPECT_EQ(volume.remountUrl.toString(QUrl::FullyEncoded), QString::fromUtf8(c.remountUrl));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MountInfoLineTest,
    ::testing::Values(
        MountCase{"25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro", "/", true, ""},
        MountCase{"30 25 0:40 / /mnt/my\\040share rw,relatime shared:5 - cifs //nas.local/Public\\040Docs "
                  "rw,vers=3.0,addr=192.168.1.5",
                  "/mnt/my share", false, "smb://nas.local/Public%20Docs"},
        MountCase{"31 25 0:41 / /mnt/sub rw - cifs //NAS/share/sub/dir/ rw", "/mnt/sub", false,
                  "smb://nas/share/sub/dir"},
        MountCase{"32 25 0:41 /projects/2024 /srv/bound rw - smb3 //nas/share rw", "/srv/bound", false,
                  "smb://nas/share/projects/2024"},
        MountCase{"33 25 0:42 / /mnt/tab\\011and\\134slash rw - cifs \\134\\134nas\\134media rw",
                  "/mnt/tab\tand\\slash", false, "smb://nas/media"},
        MountCase{"40 25 0:50 / /mnt/nfs rw,relatime shared:7 - nfs4 server.example:/export/home "
                  "rw,vers=4.2,addr=10.0.0.2",
                  "/mnt/nfs", false, "nfs://server.example/export/home"},
        MountCase{"41 25 0:51 / /mnt/nfsroot rw - nfs srv:/ rw", "/mnt/nfsroot", false, "nfs://srv"},
        MountCase{"42 25 0:52 / /mnt/v6 rw - nfs [fe80::1]:/data rw", "/mnt/v6", false,
                  "nfs://[fe80::1]/data"},
        MountCase{"43 25 0:53 / /mnt/bad rw - nfs no-colon rw", "/mnt/bad", false, ""},
        MountCase{
            "50 25 0:60 / /home/u/remote rw,nosuid,nodev shared:9 - fuse.sshfs bob@host.example:/srv/data "
            "rw,user_id=1000,group_id=1000",
            "/home/u/remote", false, "sftp://bob@host.example/srv/data"},
        MountCase{"51 25 0:61 / /home/u/h rw - fuse.sshfs host: rw", "/home/u/h", false, "sftp://host/~"},
        MountCase{"52 25 0:62 / /home/u/p rw - fuse.sshfs alice@host:projects/web rw", "/home/u/p", false,
                  "sftp://alice@host/~/projects/web"},
        MountCase{"53 25 0:63 / /home/u/r rw - fuse.sshfs host:/ rw", "/home/u/r", false, "sftp://host"},
        MountCase{"60 25 0:70 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:300 - fuse.gvfsd-fuse "
                  "gvfsd-fuse rw,user_id=1000,group_id=1000",
                  "/run/user/1000/gvfs", true, ""},
        MountCase{"70 25 0:80 / /tmp rw,nosuid - tmpfs tmpfs rw,size=800k", "/tmp", true, ""},
        MountCase{"71 25 0:81 / /var/lib/docker/x rw - overlay overlay rw,lowerdir=/a", "/var/lib/docker/x",
                  true, ""},
        MountCase{"72 25 0:82 /@home /home rw master:3 master:4 - btrfs /dev/nvme0n1p2 rw,subvol=/@home",
                  "/home", true, ""},
        MountCase{"73 25 0:83 / /home/u/cloud rw - fuse.rclone drive: rw", "/home/u/cloud", true, ""},
        MountCase{"74 25 0:84 / /mnt/ceph rw - ceph 10.0.0.1:6789:/ rw", "/mnt/ceph", false, ""}));

// Each bad line fails in its own way: too few fields, nothing at all, no separator, a mount point
// that is not absolute, nothing after the separator. The one good line stands last and has no line
// end, so a parser that stops at the first bad line or needs a final newline fails here.
TEST(MountTableTest, SkipsMalformedLines)
{
    const QByteArray text = "garbage\n"
                            "\n"
                            "1 2 3:4 / /missing-separator rw ext4 /dev/x rw\n"
                            "5 6 7:8 / relative rw - ext4 /dev/y rw\n"
                            "9 10 11:12 / /short rw -\n"
                            "25 1 8:1 / /ok rw - ext4 /dev/sda1 rw";
    const MountTable table = MountTable::fromMountInfo(text);
    ASSERT_EQ(table.volumes().size(), 1u);
    EXPECT_EQ(table.volumes().front().mountPoint, QStringLiteral("/ok"));
    EXPECT_TRUE(MountTable::fromMountInfo(QByteArray()).volumes().empty());
}

TEST(MountTableTest, VolumeForMatchesWholeComponents)
{
    // The mount points are chosen to collide: /mnt/share is a text prefix of /mnt/shared, and
    // /mnt/stack is mounted twice, first from a local disk and then over NFS.
    const MountTable table = MountTable::fromMountInfo("25 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                       "30 25 0:40 / /mnt/share rw - cifs //nas/share rw\n"
                                                       "31 25 8:2 / /mnt/shared rw - ext4 /dev/sdb1 rw\n"
                                                       "32 25 0:41 / /mnt/stack rw - ext4 /dev/sdc1 rw\n"
                                                       "33 32 0:42 / /mnt/stack rw - nfs srv:/top rw\n");
    // The deepest mount point that matches by whole folder names wins. So /mnt/sharefile falls
    // back to / although its text starts with /mnt/share, and /mnt/share/../shared/y is cleaned
    // before the search and ends up on /mnt/shared.
    const struct
    {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        {"/", "/"},
        {"/home/u/file", "/"},
        {"/mnt/share", "/mnt/share"},
        {"/mnt/share/", "/mnt/share"},
        {"/mnt/share/dir/file.txt", "/mnt/share"},
        {"/mnt/shared", "/mnt/shared"},
        {"/mnt/shared/x", "/mnt/shared"},
        {"/mnt/sharefile", "/"},
        {"/mnt/share/../shared/y", "/mnt/shared"},
        {"/mnt/stack/z", "/mnt/stack"},
    };
    for (const auto& c : cases) {
        const std::optional<MountTable::Volume> volume = table.volumeFor(QString::fromUtf8(c.path));
        // Has to stop the test, because the next line dereferences the optional.
        ASSERT_TRUE(volume.has_value()) << c.path;
        EXPECT_EQ(volume->mountPoint, QString::fromUtf8(c.mountPoint)) << c.path;
    }
    EXPECT_FALSE(table.volumeFor(QStringLiteral("/mnt/share")).value().isLocal);
    EXPECT_EQ(table.volumeFor(QStringLiteral("/mnt/share/a")).value().remountUrl,
              QUrl(QStringLiteral("smb://nas/share")));
    // The later of two mounts at one place is the one visible.
    EXPECT_EQ(table.volumeFor(QStringLiteral("/mnt/stack/z")).value().remountUrl,
              QUrl(QStringLiteral("nfs://srv/top")));
    // Only an absolute path can lie on a volume; an empty or relative one gets no answer, not even
    // the root volume.
    EXPECT_FALSE(table.volumeFor(QString()).has_value());
    EXPECT_FALSE(table.volumeFor(QStringLiteral("relative/path")).has_value());

    // With no root line there is nothing to fall back on, so a path outside /mnt/share has no
    // volume.
    const MountTable noRoot = MountTable::fromMountInfo("30 25 0:40 / /mnt/share rw - cifs //nas/share rw\n");
    EXPECT_FALSE(noRoot.volumeFor(QStringLiteral("/home")).has_value());
}

// A folder name as gvfs forms it, a kind followed by key=value pairs, and the URL expected for it.
struct GvfsCase
{
    const char* folder;
    const char* url; // empty: not a share we address
};

void PrintTo(const GvfsCase& c, std::ostream* os)
{
    *os << c.folder;
}

class GvfsFolderTest : public ::testing::TestWithParam<GvfsCase>
{};

// Calls the static conversion directly, so no mount table or lister takes part.
TEST_P(GvfsFolderTest, GivesAddress)
{
    const GvfsCase& c = GetParam();
    EXPECT_EQ(MountTable::gvfsShareUrl(QString::fromUtf8(c.folder)).toString(QUrl::FullyEncoded),
              QString::fromUtf8(c.url));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, GvfsFolderTest,
    ::testing::Values(
        GvfsCase{"smb-share:server=nas,share=public", "smb://nas/public"},
        GvfsCase{"smb-share:server=nas.local,share=my%20docs,user=bob", "smb://bob@nas.local/my%20docs"},
        GvfsCase{"smb-share:domain=WORK,server=nas,share=data,user=bob", "smb://WORK;bob@nas/data"},
        GvfsCase{"smb-share:port=1445,server=nas,share=data", "smb://nas:1445/data"},
        GvfsCase{"smb-server:server=nas", "smb://nas"},
        GvfsCase{"sftp:host=example.org", "sftp://example.org"},
        GvfsCase{"sftp:host=example.org,port=2222,user=alice", "sftp://alice@example.org:2222"},
        GvfsCase{"ftp:host=ftp.example.org", "ftp://ftp.example.org"},
        GvfsCase{"afp-volume:host=mac.local,user=u,volume=Data", "afp://u@mac.local/Data"},
        GvfsCase{"afp-server:host=mac.local", "afp://mac.local"},
        GvfsCase{"dav:host=cloud.example,ssl=true,user=me,prefix=%2Fremote.php%2Fwebdav",
                 "davs://me@cloud.example/remote.php/webdav"},
        GvfsCase{"dav:host=h,port=8080", "dav://h:8080"},
        GvfsCase{"nfs:host=srv,prefix=%2Fexport%2Fdata", "nfs://srv/export/data"},
        GvfsCase{"smb-share:server=nas", ""}, GvfsCase{"sftp:user=bob", ""},
        GvfsCase{"mtp:host=Phone_123", ""}, GvfsCase{"gphoto2:host=%5Busb%3A001%2C004%5D", ""},
        GvfsCase{"trash:", ""}, GvfsCase{"no colon here", ""}, GvfsCase{"", ""}));

TEST(MountTableTest, GvfsSharesBecomeVolumes)
{
    const QByteArray text = "25 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "60 25 0:70 / /run/user/1000/gvfs rw,nosuid,nodev shared:300 - fuse.gvfsd-fuse "
                            "gvfsd-fuse rw,user_id=1000,group_id=1000\n";
    // Records which folders the lister is asked for. The lambda holds it by reference, so it is
    // declared ahead of the call.
    QStringList listed;
    const MountTable table = MountTable::fromMountInfo(text, [&listed](const QString& root) {
        listed.append(root);
        return QStringList{QStringLiteral("smb-share:server=nas,share=public"),
                           QStringLiteral("mtp:host=Phone"),
                           QStringLiteral("sftp:host=example.org,user=bob")};
    });
    // The lister is asked once, for the gvfs mount alone; the ext4 line must not trigger a call.
    EXPECT_EQ(listed, QStringList{QStringLiteral("/run/user/1000/gvfs")});
    // Two volumes come from the text and two from the smb and sftp folders. The mtp folder adds
    // none.
    ASSERT_EQ(table.volumes().size(), 4u);

    const auto share =
        table.volumeFor(QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=public/dir/file.txt"));
    ASSERT_TRUE(share.has_value());
    // A share's mount point is the gvfs root plus the folder name. Being deeper than the root, it
    // wins for paths inside the share.
    EXPECT_EQ(share->mountPoint, QStringLiteral("/run/user/1000/gvfs/smb-share:server=nas,share=public"));
    EXPECT_FALSE(share->isLocal);
    EXPECT_EQ(share->remountUrl, QUrl(QStringLiteral("smb://nas/public")));

    const auto sftp =
        table.volumeFor(QStringLiteral("/run/user/1000/gvfs/sftp:host=example.org,user=bob/etc"));
    ASSERT_TRUE(sftp.has_value());
    // The URL names the share itself: the /etc asked for lies below the mount point and does not
    // enter it.
    EXPECT_EQ(sftp->remountUrl, QUrl(QStringLiteral("sftp://bob@example.org")));

    // A device is no share: the gvfs root itself answers, local and without an address.
    const auto phone = table.volumeFor(QStringLiteral("/run/user/1000/gvfs/mtp:host=Phone/DCIM"));
    ASSERT_TRUE(phone.has_value());
    EXPECT_EQ(phone->mountPoint, QStringLiteral("/run/user/1000/gvfs"));
    EXPECT_TRUE(phone->isLocal);
    EXPECT_TRUE(phone->remountUrl.isEmpty());

    // Without a lister the text alone is parsed.
    EXPECT_EQ(MountTable::fromMountInfo(text).volumes().size(), 2u);
}

TEST(MountTableTest, CurrentTableHasTheRootFileSystem)
{
    // Other mounts differ from machine to machine, so only the root is looked up.
    const MountTable table = MountTable::current();
    ASSERT_FALSE(table.volumes().empty());
    const auto root = table.volumeFor(QStringLiteral("/"));
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->mountPoint, QStringLiteral("/"));
}

} // namespace
} // namespace marbletray
