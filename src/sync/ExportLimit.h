#pragma once

#include "model/LinkItem.h"
#include "sync/ExportCoding.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace marbletray {

/// The size every machine reads of an export or sync file (`ExportCoding::maxDocumentBytes`),
/// as the writers hold to it and as the user is told of it: a document past it is never
/// written, since no machine, this one included, could read it back.
namespace ExportLimit {

/// Whether a document of `bytes` bytes is read by every machine: up to the limit itself.
constexpr bool fits(qint64 bytes)
{
    return bytes <= ExportCoding::maxDocumentBytes;
}

/// The largest sync file of which "Sync now" keeps a copy before replacing it: a file put in
/// the folder from outside may be larger than any export, and the copy is read whole.
inline constexpr qint64 maxKeptCopyBytes = 4 * ExportCoding::maxDocumentBytes;

/// Whether a copy is kept of a sync file of `bytes` bytes, so that it may be replaced.
constexpr bool keepsCopyOf(qint64 bytes)
{
    return bytes <= maxKeptCopyBytes;
}

/// `bytes` in words, rounded up so that a size past a limit never reads as the limit: whole
/// MiB below 1 GiB, then GiB, then TiB, with one decimal where it is not whole. Every size
/// these limits are said with goes through here.
QString sizeText(qint64 bytes);

/// A note named for the room it takes in an export.
struct LargeNote
{
    QString name;
    /// The note editor opens it read-only (`NoteSize::opening`: its text, or a paragraph of
    /// it, larger than the editor takes, or rich text it cannot take whole), so it cannot be
    /// shortened in the program, only saved as a file and deleted.
    bool readOnly = false;
};

/// The notes of `links`, at any depth, that take the most room in an export, largest first:
/// at most three, each taking at least 64 KiB (smaller ones are not worth shortening). Any
/// thread.
std::vector<LargeNote> largestNotes(const std::vector<LinkItem>& links);

/// This computer's links and notes that encode to `bytes`, past the limit, in words: that
/// they are larger than what any machine reads, `consequence` (the key of a sentence of the
/// place that refused them, with "%1" for that and "%2" for the advice), then what to do
/// with the largest notes of `links`, by name: save the text of those too large to edit as
/// a file and delete them, shorten or remove the others; or else remove links. A whole text
/// of ours: set into another sentence, it goes in as `OwnWords`, so that the names in it
/// keep their isolation.
QString tooLargeText(const char* consequence, qint64 bytes, const std::vector<LinkItem>& links);

/// A sync file of `bytes` bytes, past the limit, in words: no machine reads it, automatic
/// sync leaves it alone, and "Sync now" can replace it after keeping a copy; past
/// `maxKeptCopyBytes`, that no copy of it is kept, so it is never replaced and is to be
/// moved out by hand.
QString fileTooLargeText(qint64 bytes);

/// The same for a load of that file: it cannot be loaded, and nothing was changed.
QString fileTooLargeToLoadText(qint64 bytes);

/// The same for a merge of that file: it cannot be merged, and nothing was changed.
QString fileTooLargeToMergeText(qint64 bytes);

} // namespace ExportLimit
} // namespace marbletray
