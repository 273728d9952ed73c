#pragma once

#include "platform/desktop/LaunchToken.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace marbletray {

/// What one start of the program asks of the running instance, in the form it travels in
/// over the single-instance socket: a list of strings. "--popup", the absolute paths of the
/// files named, and the start's launch tokens as "--desktop-startup-id=…" and
/// "--xdg-activation-token=…" entries, which older versions skip as they skip every "--"
/// entry they do not know (and which their second starts never send).
///
/// A file's path is the file system's bytes, which need not be UTF-8. One that a string
/// carries whole (`NativePath::survivesText`) travels as that string, as it always did; any
/// other as a "--file-bytes=" entry, its bytes percent-encoded, so that the running instance
/// opens that very file and not one whose name holds U+FFFD instead (an older version skips
/// such an entry: it could not have opened the file).
struct StartRequest
{
    bool popup = false;
    /// Absolute paths, as the file system's bytes (`NativePath`). A relative one read from a
    /// message (no start of ours sends one) is refused where it would be opened.
    QList<QByteArray> files;
    LaunchToken token;

    /// Neither the menu nor a file: the program started again without arguments, which
    /// brings its settings window forward.
    bool asksForNothing() const { return !popup && files.isEmpty(); }

    /// The files as `file:` URLs that keep their bytes (`NativePath::toUrl`).
    QList<QUrl> fileUrls() const;

    QStringList toMessage() const;
    /// Reads a message of this or an older version; unknown "--" entries are skipped, and so
    /// are files of no bytes.
    static StartRequest fromMessage(const QStringList& message);
};

} // namespace marbletray
