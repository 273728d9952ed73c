#include "sync/ExportLimit.h"

#include "model/NoteSize.h"
#include "platform/look/Sentence.h"
#include "platform/look/SizeText.h"
#include "platform/Strings.h"

#include <algorithm>
#include <utility>

namespace marbletray::ExportLimit {
namespace {

constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 gibibyte = 1024 * mebibyte;
constexpr qint64 tebibyte = 1024 * gibibyte;
constexpr size_t namedNotes = 3;
constexpr qint64 minimumNamedNoteBytes = 64 * 1024;

// What a note adds to an export, near enough to rank notes: its text (as many bytes as
// characters for most text) and its rich text in Base64.
qint64 noteBytes(const LinkItem& note)
{
    qint64 bytes = note.noteContent ? note.noteContent->size() : 0;
    if (note.noteRTFData) {
        bytes += (note.noteRTFData->size() + 2) / 3 * 4;
    }
    return bytes;
}

// Whether the note editor opens `note` read-only, so that it cannot be shortened there: the
// editor's own rule.
bool opensReadOnly(const LinkItem& note)
{
    return !NoteSize::opening(note.noteContent, note.noteRTFData).editable();
}

QString advice(const std::vector<LinkItem>& links)
{
    const std::vector<LargeNote> notes = largestNotes(links);
    if (notes.empty()) {
        return Strings::text(QStringLiteral("export.tooLarge.links"));
    }
    QStringList readOnly;
    QStringList editable;
    for (const LargeNote& note : notes) {
        (note.readOnly ? readOnly : editable) << note.name;
    }
    if (readOnly.isEmpty()) {
        switch (editable.size()) {
        case 1:
            return Sentence::text("export.tooLarge.oneNote %@", editable.at(0));
        case 2:
            return Sentence::text("export.tooLarge.twoNotes %@ %@", editable.at(0), editable.at(1));
        default:
            return Sentence::text("export.tooLarge.threeNotes %@ %@ %@", editable.at(0), editable.at(1),
                                  editable.at(2));
        }
    }
    // Those the program cannot shorten come first: their text is larger than any other's.
    QString words;
    switch (readOnly.size()) {
    case 1:
        words = Sentence::text("export.tooLarge.oneReadOnlyNote %@", readOnly.at(0));
        break;
    case 2:
        words = Sentence::text("export.tooLarge.twoReadOnlyNotes %@ %@", readOnly.at(0), readOnly.at(1));
        break;
    default:
        words = Sentence::text("export.tooLarge.threeReadOnlyNotes %@ %@ %@", readOnly.at(0), readOnly.at(1),
                               readOnly.at(2));
        break;
    }
    // One or two others, at most three named in all.
    if (editable.size() == 1) {
        words += QLatin1Char(' ') + Sentence::text("export.tooLarge.nextNote %@", editable.at(0));
    } else if (editable.size() == 2) {
        words += QLatin1Char(' ') +
                 Sentence::text("export.tooLarge.nextTwoNotes %@ %@", editable.at(0), editable.at(1));
    }
    return words;
}

// `bytes` in whole units, rounded up.
qint64 wholeUnits(qint64 bytes, qint64 unit)
{
    return bytes / unit + (bytes % unit != 0 ? 1 : 0);
}

// `bytes` in tenths of `unit`, rounded up; no overflow for any size a file can have.
qint64 tenthsOf(qint64 bytes, qint64 unit)
{
    return bytes / unit * 10 + wholeUnits(bytes % unit * 10, unit);
}

} // namespace

QString sizeText(qint64 bytes)
{
    // Each unit up to 1023 of it, the next one from there: 1 TiB is not "1048576 MiB".
    const qint64 mebibytes = wholeUnits(bytes, mebibyte);
    if (mebibytes < 1024) {
        return SizeText::of(mebibytes * 10, SizeText::Unit::MiB);
    }
    if (const qint64 gibibytes = tenthsOf(bytes, gibibyte); gibibytes < 10240) {
        return SizeText::of(gibibytes, SizeText::Unit::GiB);
    }
    return SizeText::of(tenthsOf(bytes, tebibyte), SizeText::Unit::TiB);
}

std::vector<LargeNote> largestNotes(const std::vector<LinkItem>& links)
{
    std::vector<std::pair<qint64, const LinkItem*>> notes;
    forEachNode(links, [&notes](const LinkItem& link) {
        const qint64 bytes = noteBytes(link);
        if (bytes >= minimumNamedNoteBytes) {
            notes.emplace_back(bytes, &link);
        }
    });
    const size_t count = std::min(notes.size(), namedNotes);
    std::partial_sort(notes.begin(), notes.begin() + qsizetype(count), notes.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<LargeNote> named;
    for (size_t i = 0; i < count; ++i) {
        named.push_back({notes[i].second->name, opensReadOnly(*notes[i].second)});
    }
    return named;
}

QString tooLargeText(const char* consequence, qint64 bytes, const std::vector<LinkItem>& links)
{
    const QString size = Sentence::text("export.tooLarge %@ %@", OwnWords(sizeText(bytes)),
                                        OwnWords(sizeText(ExportCoding::maxDocumentBytes)));
    return Sentence::text(consequence, OwnWords(size), OwnWords(advice(links)));
}

QString fileTooLargeText(qint64 bytes)
{
    const OwnWords size(sizeText(bytes));
    const OwnWords limit(sizeText(ExportCoding::maxDocumentBytes));
    if (!keepsCopyOf(bytes)) {
        // Said from the start: a replace that keeps no copy is never offered.
        return Sentence::text("cloudSync.problem.fileTooLargeToKeep %@ %@ %@", size, limit,
                              OwnWords(sizeText(maxKeptCopyBytes)));
    }
    return Sentence::text("cloudSync.problem.fileTooLarge %@ %@", size, limit);
}

QString fileTooLargeToLoadText(qint64 bytes)
{
    return Sentence::text("cloudSync.loadTooLarge %@ %@", OwnWords(sizeText(bytes)),
                          OwnWords(sizeText(ExportCoding::maxDocumentBytes)));
}

QString fileTooLargeToMergeText(qint64 bytes)
{
    return Sentence::text("cloudSync.mergeTooLarge %@ %@", OwnWords(sizeText(bytes)),
                          OwnWords(sizeText(ExportCoding::maxDocumentBytes)));
}

} // namespace marbletray::ExportLimit
