#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace marbletray {

/// The private folder of the clipboard history's images:
/// `$XDG_RUNTIME_DIR/marbletray/clipboard` (mode 0700, files 0600). Symbolic links are never
/// followed: a folder that is a link (or not ours) is refused and nothing is cached. Files
/// are written whole or not at all. Safe to use from several threads.
class ClipboardImageCache final
{
public:
    /// The largest image file read back.
    static constexpr qint64 maxFileBytes = 52428800;

    /// The default folder under the runtime directory.
    static QString defaultFolder();
    explicit ClipboardImageCache(QString folder = defaultFolder());

    QString folder() const { return m_folder; }
    /// Makes the folder (and its parent) as needed; false when it is refused or cannot be made.
    bool ensureFolder() const;
    /// Deletes every file in the folder (emptied at start and at quit).
    void reset() const;
    /// Writes `bytes` as a new file named by a fresh upper-case UUID and `extension`; its path,
    /// or none (logged) when writing failed.
    std::optional<QString> write(const QByteArray& bytes, const QString& extension) const;
    /// Reads a file of the folder back; none when it is missing, not a regular file, a link,
    /// outside the folder or larger than `maxFileBytes`.
    std::optional<QByteArray> read(const QString& path) const;
    /// Deletes a file of the folder (a missing one is no failure).
    void remove(const QString& path) const;
    /// The names of the files in the folder (for tests and checks).
    QStringList fileNames() const;

private:
    bool isInFolder(const QString& path) const;

    QString m_folder;
};

} // namespace marbletray
