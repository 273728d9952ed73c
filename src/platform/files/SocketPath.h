#pragma once

#include <QByteArray>
#include <QString>

namespace marbletray {

/// A name by which a local socket at a path can be bound or reached. A socket address holds
/// 107 bytes of path: a deeper folder (a long `$XDG_RUNTIME_DIR` or temporary folder) is
/// reached through a descriptor of it, held while this lives, as `/proc/self/fd/N/<name>`.
/// Only `bind` and `connect` need it: the file's own path serves every other call.
class SocketPath final
{
public:
    explicit SocketPath(const QString& path);
    ~SocketPath();
    SocketPath(const SocketPath&) = delete;
    SocketPath& operator=(const SocketPath&) = delete;

    /// The most bytes of path a socket address holds, its ending NUL left out.
    static constexpr int maxBytes = 107;

    /// The path to hand to `bind` or `connect` (or to `QLocalSocket`, `QLocalServer`): the
    /// path itself when it fits, else the one through the folder's descriptor; empty when
    /// neither fits or the folder cannot be opened (`error` says why).
    const QByteArray& native() const { return m_native; }
    /// The same as text.
    QString name() const;
    QString error() const { return m_error; }

private:
    int m_folderFd = -1;
    QByteArray m_native;
    QString m_error;
};

} // namespace marbletray
