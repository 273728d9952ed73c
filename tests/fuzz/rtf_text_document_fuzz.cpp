// libFuzzer target: the RTF codec through the QTextDocument adapter. What reads into a
// document keeps the codec's text, says what the codec left out, measures as the codec's
// reading does (the note editor's rule asks either), writes RTF that reads back into the same
// text, and writes the same bytes again.
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTextDocument.h"
#include "model/NoteSize.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace marbletray;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "rtf_text_document: %s\n", what);
        std::abort();
    }
}

QGuiApplication& application()
{
    // Fonts and formats need a GUI application; no window is ever shown.
    static int argc = 1;
    static char name[] = "rtf_text_document_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    static QTextDocument first;
    static QTextDocument second;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<RtfDocument> codec = RtfReader::read(bytes);
    const RtfTextDocument::Read read = RtfTextDocument::read(bytes, &first);
    check(read.ok == codec.has_value(), "the adapter reads what the codec reads");
    if (!read.ok)
        return 0;
    check(read.leftOut == codec->leftOut, "the adapter says what the codec left out");
    const QString text = RtfTextDocument::plainText(&first);
    check(text == codec->plainText(), "the document holds the codec's text");
    check(NoteSize::ofDocument(*codec) == NoteSize::ofDocument(first),
          "the codec's reading measures as the document made of it");

    const QByteArray written = RtfTextDocument::write(&first);
    const RtfTextDocument::Read again = RtfTextDocument::read(written, &second);
    check(again.ok, "what is written reads as RTF");
    check(!again.leftOut, "what is written leaves nothing out");
    check(RtfTextDocument::plainText(&second) == text, "the text survives writing");
    check(RtfTextDocument::write(&second) == written, "writing is idempotent");
    return 0;
}
