#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

class QTextCursor;
class QTextDocument;

namespace marbletray {

struct RtfDocument;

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
/// The most paragraphs it takes. Qt 6.4 lays a document out block by block: opening a note in
/// the editor costs about 15 µs of the main thread for each paragraph of one letter or none
/// (reading it, making its block, laying it out), against 350 ms for 1 MiB in lines of 80
/// characters (13,000 paragraphs); so 32 Ki paragraphs cost about what the text limit already
/// allows, and a note at both limits opens within twice that. Past about 2^23 pixels of
/// height (Qt's largest fixed-point length, some 500,000 lines) each further paragraph costs
/// more than the one before it, and one step of Qt's layout after the first frame, which
/// nothing can cut short, then holds the program for minutes.
inline constexpr qint64 maxParagraphs = 32 * 1024;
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
    /// Its paragraphs: one at least, also for no text at all.
    qint64 paragraphs = 1;

    bool fitsEditor() const
    {
        return bytes <= maxTextBytes && longestParagraphBytes <= maxParagraphBytes &&
               paragraphs <= maxParagraphs;
    }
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

/// The text of a document the RTF reader read, as `ofDocument` measures the document a note
/// editor makes of it: paragraphs where the reader ends them, line breaks inside them.
Measure ofDocument(const RtfDocument& document);

/// What is read of a note's rich text: by the RTF reader alone, or into an editor's document.
struct RichTextRead
{
    /// It reads as RTF.
    bool read = false;
    /// The reader left out parts of it that carry content (pictures, footnotes…).
    bool leftOut = false;
    /// The text read, where it reads.
    Measure measure;
};

/// What `document`, the reader's reading of a rich text (none where it does not read), is.
RichTextRead richTextRead(const std::optional<RtfDocument>& document);

/// How the note editor opens a note. A save from the editor is the whole note, so the editor
/// takes only a note it holds whole and can lay out; any other opens read-only, and why.
/// Sync and Export… ask the same, for the notes they name.
struct Opening
{
    enum class Reason : quint8
    {
        Editable,
        /// Its text is past what the editor takes.
        TooLarge,
        /// Its rich text does not read as RTF (past the reader's limits, or no RTF).
        RichTextUnread,
        /// Its rich text holds parts that carry content which the reader leaves out.
        RichTextLeftOut,
        /// Its rich text reads as less text than the plain text stored with it.
        RichTextShorter,
    };
    Reason reason = Reason::Editable;
    /// For `TooLarge`: the rich text's text is what is past the limits, not the plain text.
    bool richTextTooLarge = false;
    /// The rich text as stored holds all the note holds: it reads as no less text than the
    /// plain text beside it, or there is no plain text. Saved as a file, it keeps the note.
    bool richTextHoldsAll = false;

    bool editable() const { return reason == Reason::Editable; }
};

/// The rule: a note of the plain text `plainText` and of the rich text read as `richText`
/// (none where the note has none).
Opening opening(const Measure& plainText, const std::optional<RichTextRead>& richText);

/// The same for a stored note, its rich text read by the reader alone. Any thread.
Opening opening(const std::optional<QString>& plainText, const std::optional<QByteArray>& rtf);

/// The text of `cursor`'s document once `inserted` has taken the place of the cursor's
/// selection (or been put at its position), as a paste or a drop puts it.
Measure afterInsertion(const QTextCursor& cursor, const QTextDocument& inserted);

/// The same for the plain text `inserted`.
Measure afterInsertion(const QTextCursor& cursor, QStringView inserted);

/// The same for a text measured beforehand.
Measure afterInsertion(const QTextCursor& cursor, const Insertion& inserted);

/// The same for `typed`, in a document whose text measures `documentBytes` (`ofDocument`):
/// only the paragraphs it touches are read, so the longest paragraph is the longest of those
/// the typing leaves (its paragraphs are all of the document's). For each key, where the
/// others are within the limit already.
Measure afterTyping(const QTextCursor& cursor, QStringView typed, qint64 documentBytes);
/// The same for a text measured beforehand (a drop, at each place the pointer passes).
Measure afterTyping(const QTextCursor& cursor, const Insertion& inserted, qint64 documentBytes);

/// `bytes` in whole MiB or KiB, rounded up: a size past a limit never reads as the limit.
qint64 mebibytes(qint64 bytes);
qint64 kibibytes(qint64 bytes);

} // namespace NoteSize
} // namespace marbletray
