#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace marbletray {

/// The temporary files our atomic replaces write beside the file they replace. Their name
/// is one no person or tool would choose — a dot, the file's name, ".marbletray-temp-" and
/// twelve hex digits — so that clearing up after a killed write can never take a file of
/// the user's ("defaults.json.backup", a link, a copy a sync tool made).
class OwnTemporaryFile final
{
public:
    /// Whether `fileName` is the name of one of our temporary files of `targetName`.
    static bool isOurs(const QString& fileName, const QString& targetName);

    /// Creates a new, empty temporary file beside `targetPath`, never through a link: for the
    /// user alone (0600, whatever the umask) unless other `permissions` are asked for, which
    /// the umask then narrows as for any new file. Returns the open descriptor and sets
    /// `temporaryPath`; -1 (errno set) when none could be made.
    static int create(const QString& targetPath, QString* temporaryPath, unsigned permissions = 0600);
    /// The same for a path as the file system's bytes (`NativePath`), which need not be UTF-8.
    static int create(const QByteArray& targetPath, QByteArray* temporaryPath, unsigned permissions = 0600);

    /// Writes all of `data` to `fd`; false (errno set) on failure.
    static bool writeAll(int fd, const QByteArray& data);

    /// What the temporary file `temporaryPath`, written through `fd` and flushed, holds on
    /// the disk: its pages are dropped from the cache, and it is opened afresh and read
    /// whole. None (errno set) when it cannot be read.
    static std::optional<QByteArray> readBack(int fd, const QString& temporaryPath);
    static std::optional<QByteArray> readBack(int fd, const QByteArray& temporaryPath);

    /// Removes from `folder` what writes of `targetName` killed before their rename left:
    /// regular files of this user with a single link that carry our name and have not
    /// changed for `maxAgeMs` (neither written nor made: a sync tool's fresh copy of
    /// another machine's write under way is kept, whatever that machine's clock says).
    /// Links, folders, files with other names or other links are never touched. Each
    /// removal is logged by name; returns the names removed.
    static QStringList removeLeftovers(const QString& folder, const QString& targetName, qint64 maxAgeMs);
    /// The same for the writes of every target name that `isTarget` accepts.
    static QStringList removeLeftovers(const QString& folder, const std::function<bool(const QString&)>& isTarget,
                                       qint64 maxAgeMs);
    /// The name of the file whose temporary file `fileName` is; none when it is no temporary
    /// file of ours.
    static std::optional<QString> targetOf(const QString& fileName);
};

} // namespace marbletray
