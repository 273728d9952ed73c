#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace marbletray {

/// A path as the file system holds it: bytes, which on Linux need not be UTF-8 (a name may
/// hold the byte 0xFF). Qt's QString paths decode a name with QFile::decodeName, which turns
/// bytes that are no UTF-8 into U+FFFD and cannot give them back: opened by its QString, such
/// a name reaches another file or none. A path on its way to the file it names (a command
/// line handed to the running instance, a folder's listing handed to its reader) travels as
/// these bytes and is opened by them; it becomes text only to be shown.
namespace NativePath {

/// The path as text for the user and the log: bytes that are no UTF-8 show as U+FFFD.
QString display(const QByteArray& path);
/// Whether a QString carries `path` whole: QFile::encodeName of `display(path)` gives back
/// these very bytes.
bool survivesText(const QByteArray& path);
/// What follows the last '/'.
QByteArray fileName(const QByteArray& path);
/// `name` in `folder`.
QByteArray join(const QByteArray& folder, const QByteArray& name);
/// `path` without "." segments and repeated or trailing separators, each ".." taking the
/// segment before it away, as QDir::cleanPath does with text.
QByteArray clean(const QByteArray& path);
/// `path` made absolute against the folder `base` (itself absolute), and cleaned.
QByteArray absolute(const QByteArray& path, const QByteArray& base);
/// The working folder of the process; empty when it cannot be had.
QByteArray workingFolder();
/// The local path of a `file:` URL, its percent-encoded bytes taken as bytes (QUrl keeps
/// "%FF" as it is): what QUrl::toLocalFile gives, without the loss. Empty for another URL.
QByteArray fromUrl(const QUrl& url);
/// A `file:` URL whose `fromUrl` gives `path` back, whatever its bytes.
QUrl toUrl(const QByteArray& path);
/// The names of the entries of `folder` but "." and "..", in the order of their bytes;
/// none when it cannot be listed.
QList<QByteArray> entries(const QByteArray& folder);

} // namespace NativePath
} // namespace marbletray
