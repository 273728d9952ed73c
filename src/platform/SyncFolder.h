#pragma once

#include <QSet>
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
    /// Whether the chosen folder is an existing, writable directory. A folder found
    /// available stays so for the rest of the process (later failures surface as write
    /// errors); an unavailable one is looked at again on every call.
    bool isAvailable();
    /// `fileName` inside the folder when it is available, else none.
    std::optional<QString> filePath(const QString& fileName);

private:
    Defaults& m_defaults;
    QSet<QString> m_availablePaths;
};

} // namespace marbletray
