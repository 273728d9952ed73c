#pragma once

#include "platform/files/FileStamp.h"

#include <QString>

namespace marbletray {

/// The error of every operation on the sync file. Its description is the message it
/// carries, or a fixed text for the two kinds without one.
struct CloudSyncError
{
    enum class Kind
    {
        WriteFailed,   ///< with a message
        ReadFailed,    ///< with a message
        ExportFailed,  ///< "Export failed"
        UserCancelled, ///< "Cancelled"
        FileUnusable,  ///< the sync file cannot be used and was left alone; with a message
        FileNewer,     ///< the sync file is of a newer format and was left alone; with a message
        /// nothing was merged or written: links of the sync file that the tree cannot hold
        /// could not be kept aside; with why not
        LinksNotKeptAside,
        /// nothing was written: this machine's links and notes are larger than any machine
        /// reads; the message says so in our own words, notes named
        TooLarge,
        /// the sync file is too large even to keep a copy of, so it is never replaced and was
        /// left alone; the message says so in our own words, with what to do
        FileTooLargeToKeep,
        /// the sync file is larger than any machine reads, so it was not read; the message
        /// says so in our own words, `fileBytes` is its size
        FileTooLargeToRead,
        /// nothing was replaced: the sync file the user agreed to replace changed since, so it
        /// may still be arriving; with a message
        FileChanging,
    };

    Kind kind = Kind::WriteFailed;
    QString message;
    /// The size of the file not read, for `FileTooLargeToRead`: a load or a merge says it in
    /// words of its own.
    qint64 fileBytes = 0;
    /// The version of the sync file found, for `FileUnusable` and `FileNewer`: the one the user
    /// is asked about, and the only one a replace agreed to then writes over.
    FileStamp stamp{};

    static CloudSyncError writeFailed(const QString& message) { return {Kind::WriteFailed, message}; }
    static CloudSyncError readFailed(const QString& message) { return {Kind::ReadFailed, message}; }
    static CloudSyncError exportFailed() { return {Kind::ExportFailed, {}}; }
    static CloudSyncError userCancelled() { return {Kind::UserCancelled, {}}; }
    static CloudSyncError fileUnusable(const QString& message, const FileStamp& found)
    {
        return {Kind::FileUnusable, message, 0, found};
    }
    static CloudSyncError fileNewer(const QString& message, const FileStamp& found)
    {
        return {Kind::FileNewer, message, 0, found};
    }
    static CloudSyncError fileChanging(const QString& message) { return {Kind::FileChanging, message}; }
    static CloudSyncError linksNotKeptAside(const QString& why) { return {Kind::LinksNotKeptAside, why}; }
    static CloudSyncError tooLarge(const QString& words) { return {Kind::TooLarge, words}; }
    static CloudSyncError fileTooLargeToKeep(const QString& words)
    {
        return {Kind::FileTooLargeToKeep, words};
    }
    static CloudSyncError fileTooLargeToRead(const QString& words, qint64 bytes)
    {
        return {Kind::FileTooLargeToRead, words, bytes};
    }

    /// Never empty: the message, or "Export failed" / "Cancelled".
    QString errorDescription() const
    {
        switch (kind) {
        case Kind::ExportFailed:
            return QStringLiteral("Export failed");
        case Kind::UserCancelled:
            return QStringLiteral("Cancelled");
        case Kind::WriteFailed:
        case Kind::ReadFailed:
        case Kind::FileUnusable:
        case Kind::FileNewer:
        case Kind::LinksNotKeptAside:
        case Kind::TooLarge:
        case Kind::FileTooLargeToKeep:
        case Kind::FileTooLargeToRead:
        case Kind::FileChanging:
            break;
        }
        return message;
    }

    bool operator==(const CloudSyncError&) const = default;
};

} // namespace marbletray
