#include "capture/NoteSize.h"

#include "formats/rtf/RtfDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace marbletray::NoteSize {
namespace {

/// Bytes of `text` in the note's plain text: what the codec keeps of each character, in
/// UTF-8 (a line break is one "\n", a lone surrogate half a U+FFFD).
qint64 plainBytes(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7F) {
            ++bytes;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c)) {
            bytes += 3;
            continue;
        }
        switch (RtfDocument::classify(c)) {
        case RtfDocument::CharClass::Dropped:
            break;
        case RtfDocument::CharClass::LineBreak:
            ++bytes;
            break;
        case RtfDocument::CharClass::Text:
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            break;
        }
    }
    return bytes;
}

/// A text seen as its paragraphs: the first, the last and the longest of those between.
struct Paragraphs
{
    qint64 bytes = 0;
    qint64 first = 0;
    qint64 last = 0;
    qint64 longestBetween = 0;
    qsizetype count = 0;
    /// The first and last characters of the text, which may join a surrogate half beside it.
    bool hasText = false;
    QChar head;
    QChar tail;

    void add(qint64 paragraph)
    {
        if (count == 0) {
            bytes = first = last = paragraph;
        } else {
            // The paragraphs are joined by one break each.
            bytes += 1 + paragraph;
            if (count > 1) {
                longestBetween = std::max(longestBetween, last);
            }
            last = paragraph;
        }
        ++count;
    }

    Measure measure() const { return Measure{bytes, std::max({first, last, longestBetween})}; }
};

Paragraphs paragraphsOfText(QStringView text)
{
    Paragraphs paragraphs;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        // The breaks where the editor's plain-text insertion starts a paragraph.
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) ||
            c == QChar(0xFDD1)) {
            paragraphs.add(plainBytes(text.sliced(start, i - start)));
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    paragraphs.add(plainBytes(text.sliced(start)));
    if (!text.isEmpty()) {
        paragraphs.hasText = true;
        paragraphs.head = text.front();
        paragraphs.tail = text.back();
    }
    return paragraphs;
}

Paragraphs paragraphsOfDocument(const QTextDocument& document)
{
    Paragraphs paragraphs;
    const QString raw = document.toRawText();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        paragraphs.add(
            plainBytes(QStringView(raw).sliced(block.position(), std::max(0, block.length() - 1))));
    }
    if (!raw.isEmpty()) {
        paragraphs.hasText = true;
        paragraphs.head = raw.front();
        paragraphs.tail = raw.back();
    }
    return paragraphs;
}

Measure afterInsertion(const QTextCursor& cursor, const Paragraphs& inserted)
{
    const QTextDocument& document = *cursor.document();
    const QString raw = document.toRawText();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock startBlock = document.findBlock(start);
    const QTextBlock endBlock = document.findBlock(end);
    // The paragraphs the insertion leaves as they are.
    qint64 bytes = 0;
    qint64 longest = 0;
    bool firstParagraph = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qint64 paragraph =
            plainBytes(QStringView(raw).sliced(block.position(), std::max(0, block.length() - 1)));
        bytes += paragraph + (firstParagraph ? 0 : 1);
        firstParagraph = false;
        if (block.position() < startBlock.position() || block.position() > endBlock.position()) {
            longest = std::max(longest, paragraph);
        }
    }
    // The paragraph the insertion starts in, up to it, and the one it ends in, from its end.
    const qint64 before =
        plainBytes(QStringView(raw).sliced(startBlock.position(), start - startBlock.position()));
    const qint64 after = plainBytes(
        QStringView(raw).sliced(end, std::max(0, endBlock.position() + endBlock.length() - 1 - end)));
    bytes += inserted.bytes - plainBytes(QStringView(raw).sliced(start, end - start));
    // Two lone surrogate halves that the insertion sets side by side are one character of 4
    // bytes, no longer two replacement characters of 3 (a cursor never stands inside a pair).
    const QChar left = start > 0 ? raw.at(start - 1) : QChar();
    const QChar right = end < raw.size() ? raw.at(end) : QChar();
    const bool empty = !inserted.hasText;
    const qint64 joinedLeft = !empty && left.isHighSurrogate() && inserted.head.isLowSurrogate() ? 2 : 0;
    const qint64 joinedRight = (!empty && inserted.tail.isHighSurrogate() && right.isLowSurrogate()) ||
                                       (empty && left.isHighSurrogate() && right.isLowSurrogate())
                                   ? 2
                                   : 0;
    bytes -= joinedLeft + joinedRight;
    if (inserted.count <= 1) {
        longest = std::max(longest, before + inserted.first + after - joinedLeft - joinedRight);
    } else {
        longest = std::max({longest, before + inserted.first - joinedLeft,
                            inserted.last + after - joinedRight, inserted.longestBetween});
    }
    return Measure{bytes, longest};
}

} // namespace

Measure ofText(QStringView text)
{
    return paragraphsOfText(text).measure();
}

Measure ofDocument(const QTextDocument& document)
{
    return paragraphsOfDocument(document).measure();
}

Measure afterInsertion(const QTextCursor& cursor, const QTextDocument& inserted)
{
    return afterInsertion(cursor, paragraphsOfDocument(inserted));
}

Measure afterInsertion(const QTextCursor& cursor, QStringView inserted)
{
    return afterInsertion(cursor, paragraphsOfText(inserted));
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
