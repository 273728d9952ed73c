#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace marbletray {

/// The mount table (`/proc/self/mountinfo`), for turning a path on a network share into
/// the share's address.
class MountTable
{
public:
    struct Volume
    {
        QString mountPoint;  ///< path where the volume (or the gvfs share) is mounted
        bool isLocal = true; ///< false for network file systems
        QUrl remountUrl;     ///< the share's address, no trailing slash (a path below the mount
                             ///< point is appended directly); empty when unknown or local
    };

    /// Lists the share folders (names only) inside a gvfs fuse root.
    using GvfsLister = std::function<QStringList(const QString& gvfsRoot)>;

    /// Reads the current process's mount table, with the shares inside gvfs fuse roots.
    static MountTable current();
    /// Parses mountinfo text (for tests). Without a lister, gvfs fuse roots are listed as
    /// single local volumes; with one, each share folder it names becomes a volume too.
    static MountTable fromMountInfo(const QByteArray& mountInfo, const GvfsLister& listGvfs = {});

    /// The address of a gvfs share from its folder name inside the gvfs fuse root
    /// (`smb-share:server=host,share=name`, `sftp:host=h,user=u` …); empty when the folder
    /// is no network share we can address (devices, archives, unknown kinds).
    static QUrl gvfsShareUrl(const QString& folderName);

    /// The volume holding `path` (longest mount-point prefix, per path component), if any.
    std::optional<Volume> volumeFor(const QString& path) const;

    const std::vector<Volume>& volumes() const { return m_volumes; }

private:
    std::vector<Volume> m_volumes;
};

} // namespace marbletray
