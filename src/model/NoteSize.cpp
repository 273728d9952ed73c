#include "model/NoteSize.h"

#include "formats/rtf/RtfDocument.h"
#include "formats/rtf/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace marbletray::NoteSize {
namespace {

/// Bytes in the note's plain text of the character at `text[*i]` (not a printable ASCII
/// one), moving `*i` past a surrogate pair: what the codec keeps of it, in UTF-8 (a line
/// break is one "\n", a lone surrogate half a U+FFFD).
qint64 otherBytes(QStringView text, qsizetype* i)
{
    const char16_t c = text[*i].unicode();
    if (QChar::isHighSurrogate(c) && *i + 1 < text.size() && QChar::isLowSurrogate(text[*i + 1].unicode())) {
        ++*i;
        return 4;
    }
    if (QChar::isSurrogate(c)) {
        return 3;
    }
    switch (RtfDocument::classify(c)) {
    case RtfDocument::CharClass::Dropped:
        return 0;
    case RtfDocument::CharClass::LineBreak:
        return 1;
    case RtfDocument::CharClass::Text:
        break;
    }
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

bool printableAscii(char16_t c)
{
    return char16_t(c - 0x20) < 0x5F;
}

/// Bytes of `text` in the note's plain text.
qint64 plainBytes(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bytes += printableAscii(text[i].unicode()) ? 1 : otherBytes(text, &i);
    }
    return bytes;
}

/// Adds a paragraph of `bytes` bytes to what `text` measures.
void add(Insertion& text, qint64 paragraph)
{
    if (text.paragraphs == 0) {
        text.bytes = text.first = text.last = paragraph;
    } else {
        // The paragraphs are joined by one break each.
        text.bytes += 1 + paragraph;
        if (text.paragraphs > 1) {
            text.longestBetween = std::max(text.longestBetween, text.last);
        }
        text.last = paragraph;
    }
    ++text.paragraphs;
}

/// Where a paragraph ends: in a plain text the editor takes, at "\n", "\r\n", "\r" and the
/// separators its documents keep; in a document's own text, at those separators alone.
enum class Breaks
{
    PlainText,
    Document,
};

Insertion paragraphsOf(QStringView text, Breaks breaks)
{
    Insertion paragraphs;
    qint64 paragraph = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // Printable ASCII, most of a note, in one step.
        if (printableAscii(c)) {
            ++paragraph;
            continue;
        }
        const bool separator = c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1;
        const bool lineEnd = breaks == Breaks::PlainText && (c == u'\n' || c == u'\r');
        if (!separator && !lineEnd) {
            paragraph += otherBytes(text, &i);
            continue;
        }
        add(paragraphs, paragraph);
        paragraph = 0;
        if (c == u'\r' && lineEnd && i + 1 < size && text[i + 1] == u'\n') {
            ++i;
        }
    }
    add(paragraphs, paragraph);
    if (!text.isEmpty()) {
        paragraphs.hasText = true;
        paragraphs.head = text.front();
        paragraphs.tail = text.back();
    }
    return paragraphs;
}

/// The change an insertion makes where it goes: `span` is the text of the paragraphs it
/// touches (from the start of the one it starts in to the end of the one it ends in), and
/// it replaces `span` from `start` to `end`.
struct Change
{
    /// Bytes added to the document, less those taken out.
    qint64 grows = 0;
    /// The longest of the paragraphs it leaves where it went.
    qint64 longest = 0;
};

Change change(QStringView span, qsizetype start, qsizetype end, const Insertion& inserted)
{
    const qint64 before = plainBytes(span.first(start));
    const qint64 after = plainBytes(span.sliced(end));
    Change made;
    made.grows = inserted.bytes - plainBytes(span.sliced(start, end - start));
    // Two lone surrogate halves that the insertion sets side by side are one character of 4
    // bytes, no longer two replacement characters of 3 (a cursor never stands inside a pair).
    const QChar left = start > 0 ? span[start - 1] : QChar();
    const QChar right = end < span.size() ? span[end] : QChar();
    const qint64 joinedLeft =
        inserted.hasText && left.isHighSurrogate() && inserted.head.isLowSurrogate() ? 2 : 0;
    const qint64 joinedRight =
        (inserted.hasText && inserted.tail.isHighSurrogate() && right.isLowSurrogate()) ||
                (!inserted.hasText && left.isHighSurrogate() && right.isLowSurrogate())
            ? 2
            : 0;
    made.grows -= joinedLeft + joinedRight;
    if (inserted.paragraphs <= 1) {
        made.longest = before + inserted.first + after - joinedLeft - joinedRight;
    } else {
        made.longest = std::max({before + inserted.first - joinedLeft, inserted.last + after - joinedRight,
                                 inserted.longestBetween});
    }
    return made;
}

/// The paragraphs of `cursor`'s document that an insertion over its selection touches, as in
/// `change`, and where in them the selection lies.
struct Touched
{
    QString span;
    qsizetype start = 0;
    qsizetype end = 0;
};

Touched touched(const QTextCursor& cursor)
{
    const QTextDocument& document = *cursor.document();
    const QTextBlock first = document.findBlock(cursor.selectionStart());
    const QTextBlock last = document.findBlock(cursor.selectionEnd());
    QTextCursor span(cursor.document());
    span.setPosition(first.position());
    span.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    // The selection's text keeps the block separators as U+2029.
    return Touched{span.selectedText(), cursor.selectionStart() - first.position(),
                   cursor.selectionEnd() - first.position()};
}

Measure measureAfterInsertion(const QTextCursor& cursor, const Insertion& inserted)
{
    const QTextDocument& document = *cursor.document();
    const QString raw = document.toRawText();
    const int firstTouched = document.findBlock(cursor.selectionStart()).position();
    const QTextBlock lastBlock = document.findBlock(cursor.selectionEnd());
    const int lastTouched = lastBlock.position() + lastBlock.length() - 1;
    // The paragraphs before and after those the insertion touches stay as they are.
    const Insertion before = paragraphsOf(QStringView(raw).first(firstTouched), Breaks::Document);
    const Insertion after = paragraphsOf(QStringView(raw).sliced(lastTouched), Breaks::Document);
    const Insertion span =
        paragraphsOf(QStringView(raw).sliced(firstTouched, lastTouched - firstTouched), Breaks::Document);
    const qint64 bytes = before.bytes + span.bytes + after.bytes;
    qint64 longest = 0;
    if (firstTouched > 0) {
        // Before ends with the separator of the paragraph it ends in; its last one is empty.
        longest = std::max({before.first, before.longestBetween});
    }
    if (lastTouched < raw.size()) {
        longest = std::max({longest, after.last, after.longestBetween});
    }
    const Change made =
        change(QStringView(raw).sliced(firstTouched, lastTouched - firstTouched),
               cursor.selectionStart() - firstTouched, cursor.selectionEnd() - firstTouched, inserted);
    // The paragraphs it touches become those it brings.
    const qint64 paragraphs = before.paragraphs + inserted.paragraphs + after.paragraphs - 2;
    return Measure{bytes + made.grows, std::max(longest, made.longest), paragraphs};
}

} // namespace

Measure Insertion::measure() const
{
    return Measure{bytes, std::max({first, last, longestBetween}), std::max<qint64>(paragraphs, 1)};
}

Insertion insertionOf(QStringView text)
{
    return paragraphsOf(text, Breaks::PlainText);
}

Insertion insertionOf(const QTextDocument& document)
{
    return paragraphsOf(document.toRawText(), Breaks::Document);
}

Measure ofText(QStringView text)
{
    return paragraphsOf(text, Breaks::PlainText).measure();
}

Measure ofDocument(const QTextDocument& document)
{
    return paragraphsOf(document.toRawText(), Breaks::Document).measure();
}

Measure ofDocument(const RtfDocument& document)
{
    Insertion paragraphs;
    for (const RtfDocument::Paragraph& paragraph : document.paragraphs) {
        add(paragraphs, plainBytes(QStringView(document.text).sliced(paragraph.start, paragraph.length)));
    }
    return paragraphs.measure();
}

RichTextRead richTextRead(const std::optional<RtfDocument>& document)
{
    if (!document) {
        return RichTextRead{};
    }
    return RichTextRead{true, document->leftOut, ofDocument(*document)};
}

Opening opening(const Measure& plainText, const std::optional<RichTextRead>& richText)
{
    using Reason = Opening::Reason;
    Opening opening;
    if (richText) {
        opening.richTextHoldsAll =
            plainText.bytes == 0 || (richText->read && richText->measure.bytes >= plainText.bytes);
        // What cannot be read whole comes first: the editor would save less than the note.
        if (!richText->read) {
            opening.reason = Reason::RichTextUnread;
        } else if (richText->leftOut) {
            opening.reason = Reason::RichTextLeftOut;
        } else if (richText->measure.bytes < plainText.bytes) {
            opening.reason = Reason::RichTextShorter;
        } else if (!richText->measure.fitsEditor()) {
            opening.reason = Reason::TooLarge;
            opening.richTextTooLarge = true;
        }
    }
    if (opening.editable() && !plainText.fitsEditor()) {
        opening.reason = Reason::TooLarge;
    }
    return opening;
}

Opening opening(const std::optional<QString>& plainText, const std::optional<QByteArray>& rtf)
{
    const Measure plain = ofText(plainText.value_or(QString()));
    if (!rtf) {
        return opening(plain, std::nullopt);
    }
    return opening(plain, richTextRead(RtfReader::read(*rtf)));
}

Measure afterInsertion(const QTextCursor& cursor, const QTextDocument& inserted)
{
    return measureAfterInsertion(cursor, insertionOf(inserted));
}

Measure afterInsertion(const QTextCursor& cursor, QStringView inserted)
{
    return measureAfterInsertion(cursor, insertionOf(inserted));
}

Measure afterInsertion(const QTextCursor& cursor, const Insertion& inserted)
{
    return measureAfterInsertion(cursor, inserted);
}

Measure afterTyping(const QTextCursor& cursor, QStringView typed, qint64 documentBytes)
{
    return afterTyping(cursor, insertionOf(typed), documentBytes);
}

Measure afterTyping(const QTextCursor& cursor, const Insertion& inserted, qint64 documentBytes)
{
    const Touched where = touched(cursor);
    const Change made = change(where.span, where.start, where.end, inserted);
    const QTextDocument& document = *cursor.document();
    const qint64 touchedBlocks = document.findBlock(cursor.selectionEnd()).blockNumber() -
                                 document.findBlock(cursor.selectionStart()).blockNumber() + 1;
    return Measure{documentBytes + made.grows, made.longest,
                   document.blockCount() - touchedBlocks + std::max<qint64>(inserted.paragraphs, 1)};
}

qint64 mebibytes(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    return (bytes + mebibyte - 1) / mebibyte;
}

qint64 kibibytes(qint64 bytes)
{
    return (bytes + 1023) / 1024;
}

} // namespace marbletray::NoteSize
