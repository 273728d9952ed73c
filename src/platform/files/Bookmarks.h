#pragma once

#include <QByteArray>
#include <QString>

namespace marbletray {

/// Bookmarks of files and folders: opaque bytes that remember a path and the identity of
/// the file there (device, inode and birth time, or change time where the file system keeps
/// no birth time), so that a file renamed within its folder is found again and a new file
/// that got a deleted file's inode is not. There is no sandbox on this platform: starting access only checks
/// that the item can be reached, and stopping access does nothing.
namespace Bookmarks {

struct Created
{
    QByteArray data; ///< empty on failure
    QString error;   ///< why creation failed (names the path)
    bool ok() const { return !data.isEmpty(); }
};

struct Resolved
{
    QString path;       ///< the item's current path; empty on failure
    bool stale = false; ///< the bookmark no longer describes the item exactly: make a new one
    QString error;
    bool ok() const { return !path.isEmpty(); }
};

/// Makes a bookmark of an existing file or folder. Fails when the item does not exist.
Created create(const QString& path);
/// The bytes `create` makes, empty when it fails, without the text of why: for callers that
/// keep what they had on failure, where making that text for every missing path costs more
/// than the bookmarks themselves.
QByteArray createData(const QString& path);
/// Finds the item a bookmark names: at its path when the identity still matches there
/// (or the identity changed but an item is there, reported stale), else by its identity in
/// the same folder (reported stale). Bookmarks of the first format, without a birth time,
/// are found only at their path, always stale. Fails for bytes that are no bookmark of ours.
Resolved resolve(const QByteArray& data);
/// Whether the item at `path` exists and can be read (the nearest honest meaning of
/// "access started" without a sandbox).
bool startAccess(const QString& path);
/// Nothing to release without a sandbox.
inline void stopAccess(const QString&) {}

} // namespace Bookmarks
} // namespace marbletray
