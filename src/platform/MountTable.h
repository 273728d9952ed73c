#pragma once

#include <QString>
#include <QUrl>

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
        QString mountPoint;   ///< path where the volume (or the gvfs share) is mounted
        bool isLocal = true;  ///< false for network file systems
        QUrl remountUrl;      ///< the share's address (smb://, nfs://, sftp://); empty when local
    };

    /// Reads the current process's mount table.
    static MountTable current();
    /// Parses mountinfo text (for tests). `gvfsRoots` lists gvfs fuse roots' share folders
    /// found under a gvfs mount; callers normally leave it to `current()`.
    static MountTable fromMountInfo(const QByteArray& mountInfo);

    /// The volume holding `path` (longest mount-point prefix, per path component), if any.
    std::optional<Volume> volumeFor(const QString& path) const;

    const std::vector<Volume>& volumes() const { return m_volumes; }

private:
    std::vector<Volume> m_volumes;
};

} // namespace marbletray
