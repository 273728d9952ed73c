#pragma once

#include <QMetaType>
#include <QString>

namespace marbletray {

/// What identifies one version of a file without reading it: existence, kind, device,
/// inode, size and modification time in nanoseconds. Two versions compare equal only when
/// every field does; any difference counts as a change, whichever way the clock went.
struct FileStamp
{
    /// What the directory entry is. Only a regular file is ever read or replaced.
    enum class Kind : quint8
    {
        Regular,
        Directory,
        SymbolicLink,
        Fifo,
        Device,
        Socket,
        Other,
    };

    bool exists = false;
    Kind kind = Kind::Regular;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;

    /// The stamp of the entry at `path` itself: a symbolic link is not followed, so a link
    /// has its own stamp and the kind `SymbolicLink`. Absent when it cannot be looked at.
    static FileStamp ofPath(const QString& path);
    /// The stamp of an open descriptor; absent when `fstat` fails.
    static FileStamp ofDescriptor(int fd);

    /// An existing regular file.
    bool isRegular() const { return exists && kind == Kind::Regular; }

    bool operator==(const FileStamp&) const = default;
    /// For log lines.
    QString toString() const;
    /// The kind in words, for log lines and error texts ("symbolic link").
    static QString kindName(Kind kind);
};

} // namespace marbletray

Q_DECLARE_METATYPE(marbletray::FileStamp)
