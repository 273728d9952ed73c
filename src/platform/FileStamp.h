#pragma once

#include <QMetaType>
#include <QString>

namespace marbletray {

/// What identifies one version of a file without reading it: existence, device, inode,
/// size and modification time in nanoseconds. Two versions compare equal only when every
/// field does; any difference counts as a change, whichever way the clock went.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;

    /// The stamp of the item at `path` (symlinks followed); absent when it cannot be stat'ed.
    static FileStamp ofPath(const QString& path);
    /// The stamp of an open descriptor; absent when `fstat` fails.
    static FileStamp ofDescriptor(int fd);

    bool operator==(const FileStamp&) const = default;
    /// For log lines.
    QString toString() const;
};

} // namespace marbletray

Q_DECLARE_METATYPE(marbletray::FileStamp)
