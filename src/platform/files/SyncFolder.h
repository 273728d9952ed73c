#pragma once

#include <QString>

#include <optional>

namespace marbletray {

class Defaults;

/// The folder the user chose for the sync file, kept in step between machines by a
/// file-sync tool or a network share. There is no default: sync is unavailable until a
/// folder is chosen. The folder is never created, so an unmounted share never gets a local
/// stand-in that would later hide the real one.
class SyncFolder final
{
public:
    /// Plain key (the same folder serves both data sets; the file name differs).
    static constexpr const char* pathKey = "marbleTray_syncFolderPath";

    explicit SyncFolder(Defaults& defaults);

    /// The chosen folder, or none.
    std::optional<QString> path() const;
    /// Stores the choice; an absent or empty path removes it.
    void setPath(const std::optional<QString>& path);
    /// Whether the chosen folder is an existing, writable directory, looked at on every call
    /// (a stat and an access): a share unmounted or made read-only since is unavailable at
    /// once, so that sync waits for it instead of failing its writes.
    bool isAvailable();
    /// `fileName` inside the folder when it is available, else none.
    std::optional<QString> filePath(const QString& fileName);

private:
    Defaults& m_defaults;
};

} // namespace marbletray
