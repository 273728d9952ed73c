// libFuzzer target: the note's size as the note editor measures it without making a document
// of a text, beside the document Qt makes of it. The input is UTF-16 (lone surrogate halves,
// controls and every kind of break included): a text, the place of an insertion in it, and
// what is inserted there. The measure of the text, of the insertion and of typing it must be
// what the note would store of the document that results, to the byte.
#include "formats/rtf/RtfTextDocument.h"
#include "model/NoteSize.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace marbletray;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "note_size: %s\n", what);
        std::abort();
    }
}

QGuiApplication& application()
{
    // Documents need a GUI application; no window is ever shown.
    static int argc = 1;
    static char name[] = "note_size_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

/// What a note stores of `document`, measured the plain way: its plain text in UTF-8, and
/// each paragraph (block) alone.
NoteSize::Measure stored(const QTextDocument& document)
{
    NoteSize::Measure measure{RtfTextDocument::plainText(&document).toUtf8().size(), 0,
                              document.blockCount()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextDocument one;
        QTextCursor(&one).insertText(block.text());
        measure.longestParagraphBytes =
            std::max<qint64>(measure.longestParagraphBytes, RtfTextDocument::plainText(&one).toUtf8().size());
    }
    return measure;
}

/// `position` moved past the low half of a surrogate pair it would stand inside: a user's
/// cursor never stands there.
int outOfPair(const QString& raw, int position)
{
    return position > 0 && position < raw.size() && raw.at(position - 1).isHighSurrogate() &&
                   raw.at(position).isLowSurrogate()
               ? position + 1
               : position;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    // Three bytes place the insertion; the rest is UTF-16, the text, then what is inserted.
    if (size < 3 || size > 8192) {
        return 0;
    }
    const QString units(reinterpret_cast<const QChar*>(data + 3), qsizetype((size - 3) / 2));
    const qsizetype split = units.isEmpty() ? 0 : data[0] % (units.size() + 1);
    const QString text = units.first(split);
    const QString inserted = units.sliced(split);

    QTextDocument document;
    document.setPlainText(text);
    check(NoteSize::ofText(text) == stored(document), "a text is measured as the document made of it");
    check(NoteSize::ofDocument(document) == stored(document), "a document is measured as it is stored");

    const QString raw = document.toRawText();
    int from = outOfPair(raw, data[1] % int(raw.size() + 1));
    int to = outOfPair(raw, data[2] % int(raw.size() + 1));
    if (from > to) {
        std::swap(from, to);
    }
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    const qint64 before = NoteSize::ofDocument(document).bytes;
    const NoteSize::Measure insertion = NoteSize::afterInsertion(cursor, QStringView(inserted));
    const NoteSize::Measure typing = NoteSize::afterTyping(cursor, QStringView(inserted), before);
    QTextDocument insertedDocument;
    insertedDocument.setPlainText(inserted);
    const NoteSize::Measure pasted = NoteSize::afterInsertion(cursor, insertedDocument);

    const int firstBlock = document.findBlock(from).blockNumber();
    const int insertedBlocks = insertedDocument.blockCount();
    QTextCursor(cursor).insertText(inserted);
    const NoteSize::Measure made = stored(document);
    check(insertion == made, "an insertion is measured as the document it makes");
    check(pasted == made, "an inserted document is measured as the document it makes");
    check(typing.bytes == made.bytes, "typing is measured as the document it makes");
    check(typing.paragraphs == made.paragraphs, "typing counts the paragraphs of the document it makes");
    // Typing reads only the paragraphs it touches: its longest is the longest of those.
    qint64 longest = 0;
    for (int n = firstBlock; n < firstBlock + insertedBlocks; ++n) {
        QTextDocument one;
        QTextCursor(&one).insertText(document.findBlockByNumber(n).text());
        longest = std::max<qint64>(longest, RtfTextDocument::plainText(&one).toUtf8().size());
    }
    check(typing.longestParagraphBytes == longest, "typing measures the paragraphs it leaves");
    return 0;
}
