#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>

class QTextCursor;
class QTextDocument;

namespace marbletray {

/// How much text a note editor takes, and the measure of a note's text against it. Qt's
/// rich-text layout of a large text slows down sharply past a few megabytes at a narrow
/// width, and lays out a whole paragraph again at every key typed in it and at every blink
/// of the caret: a note is held well under the first, and its paragraphs short enough for
/// the second to stay within a frame.
///
/// Sizes are bytes of the note's plain text in UTF-8, as the note stores it: paragraphs
/// joined by one "\n", characters a note drops counting nothing. Kept below the editor, so
/// that what sync says of large notes holds to the same measure.
namespace NoteSize {

/// The most text the note editor takes.
inline constexpr qint64 maxTextBytes = 1024 * 1024;
/// The longest paragraph it takes.
inline constexpr qint64 maxParagraphBytes = 8 * 1024;
/// The most text, and the longest paragraph, that a note larger than the editor takes is
/// shown with, read-only, in a view laid out line by line (where nothing is typed, a
/// paragraph is laid out only as it comes into sight); past them it is not shown at all.
inline constexpr qint64 maxShownBytes = 8 * 1024 * 1024;
inline constexpr qint64 maxShownParagraphBytes = 64 * 1024;

struct Measure
{
    /// The whole text.
    qint64 bytes = 0;
    /// Its longest paragraph, without the break that ends it.
    qint64 longestParagraphBytes = 0;

    bool fitsEditor() const { return bytes <= maxTextBytes && longestParagraphBytes <= maxParagraphBytes; }
    /// Whether the read-only view can lay it out.
    bool fitsShown() const
    {
        return bytes <= maxShownBytes && longestParagraphBytes <= maxShownParagraphBytes;
    }
    bool operator==(const Measure&) const = default;
};

/// A text to be put into a note, measured once: its size, and the sizes of its first, last and
/// longest other paragraph, which decide the paragraphs it makes where it goes.
struct Insertion
{
    qint64 bytes = 0;
    qint64 first = 0;
    qint64 last = 0;
    qint64 longestBetween = 0;
    qsizetype paragraphs = 0;
    /// Its first and last characters, which may join a surrogate half beside it.
    bool hasText = false;
    QChar head;
    QChar tail;

    Measure measure() const;
};

/// The plain text `text` as a paste or a drop puts it, paragraphs ending as in `ofText`.
Insertion insertionOf(QStringView text);
/// The text of `document`, as a note keeps it.
Insertion insertionOf(const QTextDocument& document);

/// The text of the document a note editor makes of the plain text `text` (a stored note
/// without rich text): its paragraphs end where the editor's do, at "\n", "\r\n", "\r" and
/// U+2029. Counted here rather than by Qt, which would first make the document: that takes
/// seconds for a text of tens of megabytes, which is what is measured to be refused. The
/// fuzz target note_size holds it to the document Qt makes.
Measure ofText(QStringView text);

/// The text of `document` as a note stores it.
Measure ofDocument(const QTextDocument& document);

/// The text of `cursor`'s document once `inserted` has taken the place of the cursor's
/// selection (or been put at its position), as a paste or a drop puts it.
Measure afterInsertion(const QTextCursor& cursor, const QTextDocument& inserted);

/// The same for the plain text `inserted`.
Measure afterInsertion(const QTextCursor& cursor, QStringView inserted);

/// The same for a text measured beforehand.
Measure afterInsertion(const QTextCursor& cursor, const Insertion& inserted);

/// The same for `typed`, in a document whose text measures `documentBytes` (`ofDocument`):
/// only the paragraphs it touches are read, so the longest paragraph is the longest of those
/// the typing leaves. For each key, where the others are within the limit already.
Measure afterTyping(const QTextCursor& cursor, QStringView typed, qint64 documentBytes);
/// The same for a text measured beforehand (a drop, at each place the pointer passes).
Measure afterTyping(const QTextCursor& cursor, const Insertion& inserted, qint64 documentBytes);

/// `bytes` in whole MiB or KiB, rounded up: a size past a limit never reads as the limit.
qint64 mebibytes(qint64 bytes);
qint64 kibibytes(qint64 bytes);

} // namespace NoteSize
} // namespace marbletray
