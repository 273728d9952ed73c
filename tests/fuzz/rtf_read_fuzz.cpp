// libFuzzer target: the RTF codec on arbitrary bytes. What reads as RTF writes RTF that
// reads back with the same text, nothing left out, and writes the same bytes again, and
// reading the text alone (the clipboard's preview) agrees with reading the document.
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace marbletray;

namespace {

// Aborts instead of returning, so libFuzzer stops and reports the input that broke the rule;
// unlike assert, it still works when NDEBUG is defined.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "rtf_read: %s\n", what);
        std::abort();
    }
}

void checkShape(const RtfDocument& document)
{
    check(!document.paragraphs.isEmpty(), "a document has a paragraph");
    qsizetype expected = 0;
    for (const RtfDocument::Paragraph& paragraph : document.paragraphs) {
        check(paragraph.start == expected, "paragraphs follow each other");
        const QStringView text = QStringView(document.text).sliced(paragraph.start, paragraph.length);
        check(!text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(0x2029)),
              "no paragraph break inside a paragraph");
        // The 1 steps over the separator between two paragraphs, which belongs to neither. With
        // "ab", a break and "cd", the starts are 0 and 3, and expected ends at 6.
        expected = paragraph.start + paragraph.length + 1;
    }
    // The loop also stepped over a separator after the last paragraph, which the text does not
    // have: 6 - 1 gives the 5 characters.
    check(expected - 1 == document.text.size(), "paragraphs cover the text");
    for (qsizetype i = 0; i < document.spans.size(); ++i) {
        check(i > 0 ? document.spans[i].start > document.spans[i - 1].start : document.spans[i].start == 0,
              "spans are sorted from 0");
        check(i == 0 || document.spans[i].format != document.spans[i - 1].format, "spans are merged");
    }
}

void roundTrip(QByteArrayView bytes, const RtfReader::Limits& limits)
{
    const std::optional<RtfDocument> first = RtfReader::read(bytes, limits);
    // The cap grows with the input because a text cut short would fail the comparison with the
    // document's text below.
    const std::optional<QString> text = RtfReader::plainText(bytes, bytes.size() + 16, limits);
    check(first.has_value() == text.has_value(), "both readings accept the same bytes");
    if (!first)
        return;
    checkShape(*first);
    check(*text == first->plainText(), "the text alone is the document's text");

    const QByteArray written = RtfWriter::write(*first);
    // Read with the default limits even when the first reading had small ones, since the written
    // form need not fit within those.
    const std::optional<RtfDocument> second = RtfReader::read(written);
    check(second.has_value(), "what is written reads as RTF");
    check(!second->leftOut, "what is written leaves nothing out");
    checkShape(*second);
    check(second->text == first->text, "the text survives writing");
    // Comparing bytes also covers the formatting, which the text comparison above cannot see.
    check(RtfWriter::write(*second) == written, "writing is idempotent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(bytes, RtfReader::Limits{});
    // Small limits reach the caps with small inputs.
    RtfReader::Limits small;
    small.maxBytes = 2048;
    small.maxDepth = 6;
    small.maxTableEntries = 4;
    roundTrip(bytes, small);
    // A cap of 8 reaches the early stop that roundTrip's roomier cap is there to avoid; the result
    // is not compared.
    RtfReader::plainText(bytes, 8, small);
    return 0;
}
