#include "sync/ExportLimit.h"

#include "platform/Strings.h"
#include "platform/look/Sentence.h"

#include <algorithm>
#include <utility>

namespace marbletray::ExportLimit {
namespace {

constexpr qint64 mebibyte = 1024 * 1024;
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

QString advice(const std::vector<LinkItem>* links)
{
    if (!links) {
        return Strings::text(QStringLiteral("export.tooLarge.anyNotes"));
    }
    const QStringList notes = largestNotes(*links);
    switch (notes.size()) {
    case 0:
        return Strings::text(QStringLiteral("export.tooLarge.links"));
    case 1:
        return Sentence::text("export.tooLarge.oneNote %@", notes.at(0));
    case 2:
        return Sentence::text("export.tooLarge.twoNotes %@ %@", notes.at(0), notes.at(1));
    default:
        return Sentence::text("export.tooLarge.threeNotes %@ %@ %@", notes.at(0), notes.at(1), notes.at(2));
    }
}

} // namespace

qint64 mebibytes(qint64 bytes)
{
    return (bytes + mebibyte - 1) / mebibyte;
}

QStringList largestNotes(const std::vector<LinkItem>& links)
{
    std::vector<std::pair<qint64, const LinkItem*>> notes;
    forEachNode(links, [&notes](const LinkItem& link) {
        const qint64 bytes = noteBytes(link);
        if (bytes >= minimumNamedNoteBytes) {
            notes.emplace_back(bytes, &link);
        }
    });
    const size_t named = std::min(notes.size(), namedNotes);
    std::partial_sort(notes.begin(), notes.begin() + qsizetype(named), notes.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList names;
    for (size_t i = 0; i < named; ++i) {
        names << notes[i].second->name;
    }
    return names;
}

QString tooLargeText(const char* consequence, qint64 bytes, const std::vector<LinkItem>* links)
{
    const QString size = Sentence::text("export.tooLarge %lld %lld", mebibytes(bytes),
                                        mebibytes(ExportCoding::maxDocumentBytes));
    return Sentence::text(consequence, OwnWords(size), OwnWords(advice(links)));
}

QString fileTooLargeText(qint64 bytes)
{
    return Sentence::text("cloudSync.problem.fileTooLarge %lld %lld", mebibytes(bytes),
                          mebibytes(ExportCoding::maxDocumentBytes));
}

} // namespace marbletray::ExportLimit
