#pragma once

#include <QByteArray>
#include <QString>

namespace marbletray {

/// Reads a document the user named (a calendar file, an export file) without ever waiting on
/// a special file: a symbolic link is followed, since such documents are often links to
/// regular files, but only a regular file is read. A FIFO, device or socket in its place (or
/// at the end of the link) is refused before a byte is read, and opening it never blocks.
class OutsideFile final
{
public:
    struct Read
    {
        QByteArray data;
        /// Why nothing was read, naming the path; empty on success.
        QString error;
        /// The file holds more than was allowed (`data` is then empty).
        bool tooLarge = false;
        /// The path names no regular file (a FIFO, device, socket or folder).
        bool notRegular = false;

        bool ok() const { return error.isEmpty(); }
    };

    /// The whole file at `path` when it is a regular file of at most `maxBytes` bytes.
    static Read read(const QString& path, qint64 maxBytes);
    /// The same for a path given as the file system's bytes (`NativePath`), opened by these
    /// very bytes whether or not they are UTF-8; the errors show them as text.
    static Read read(const QByteArray& path, qint64 maxBytes);
};

} // namespace marbletray
