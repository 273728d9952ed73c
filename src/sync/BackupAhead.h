#pragma once

#include "sync/ExportData.h"

#include <QString>

namespace marbletray {

class LinkStore;

/// The backup a replace import writes of the tree it replaces, written ahead while the
/// file is still being read: `take` holds the state (main thread, cheap), `write` encodes
/// it into a hidden temporary file in the backup folder (any thread), and a replace that
/// finds the store as it was only names that file (`keepIfCurrent`). Whatever is not kept
/// is removed by `discard`, or when the object goes.
class BackupAhead final
{
public:
    /// The tree and settings of `store` as they are now. Main thread.
    static BackupAhead take(const LinkStore& store);

    BackupAhead(BackupAhead&& other) noexcept;
    BackupAhead& operator=(BackupAhead&&) = delete;
    BackupAhead(const BackupAhead&) = delete;
    BackupAhead& operator=(const BackupAhead&) = delete;
    ~BackupAhead();

    /// Encodes the state taken and writes it to a temporary file in the backup folder (for
    /// this user alone, on disk before this returns). Any thread; once.
    void write();
    /// Why `write` failed; empty when it did not (or has not run).
    const QString& error() const { return m_error; }

    /// When `store` still holds what was taken and the file was written, gives the file its
    /// backup name and returns its path; none otherwise (the caller writes a backup anew).
    /// Main thread.
    std::optional<QString> keepIfCurrent(const LinkStore& store);

    /// Removes the file `write` made unless `keepIfCurrent` kept it. Main thread, after
    /// `write` has returned.
    void discard();

    /// The name the temporary files of `write` are made beside.
    static QString temporaryTargetName();

private:
    explicit BackupAhead(ExportData document);

    ExportData m_document;
    QString m_temporaryPath;
    QString m_error;
};

} // namespace marbletray
