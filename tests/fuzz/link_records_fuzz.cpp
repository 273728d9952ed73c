// The link-record decoders: the saved tree, import and sync files, dropped records. What a
// decoder reads, its encoders write, and that reads back to the same text; the direct record
// writer and the JSON document path write the same bytes; the compact text indented is the
// pretty text.
#include "model/LinkCoding.h"
#include "platform/json/JsonWriter.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace marbletray;
using namespace marbletray::LinkCoding;

[[noreturn]] void fault(const char* what, const QByteArray& text)
{
    std::fprintf(stderr, "link_records: %s\n%s\n", what, text.left(2000).constData());
    std::abort();
}

void roundTrip(const std::vector<LinkItem>& links, const Coder& encoder, const Coder& decoder)
{
    const QByteArray written = encodeLinks(links, encoder);
    if (written != dump(toJson(links, encoder.dates), encoder)) {
        fault("the record writer and the document path disagree", written);
    }
    const DecodedLinks back = decodeLinks(written, decoder);
    if (!back.links) {
        fault("cannot read what it wrote", written);
    }
    if (back.report.generatedIdentity) {
        fault("made up an identity for records it wrote", written);
    }
    if (encodeLinks(*back.links, encoder) != written) {
        fault("wrote other text the second time", written);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DecodedLinks saved = decodeLinks(bytes, userDefaultsDecoder());
    if (saved.links) {
        roundTrip(*saved.links, userDefaultsEncoder(), userDefaultsDecoder());
    } else if (saved.error.isEmpty()) {
        fault("refused without a reason", bytes);
    }
    // The saved tree skips what does not read: it changes nothing of a list that reads whole,
    // and a list that does not read whole has something counted as skipped.
    const DecodedLinks forgiving = decodeLinks(bytes, userDefaultsDecoder(), UnreadableRecords::SkipEach);
    if (saved.links) {
        if (!forgiving.links || forgiving.report.unreadableLinks != 0) {
            fault("skipping refused a list that reads whole", bytes);
        }
        if (!saved.report.generatedIdentity &&
            encodeLinks(*forgiving.links, userDefaultsEncoder()) != encodeLinks(*saved.links, userDefaultsEncoder())) {
            fault("skipping read a list that reads whole otherwise", bytes);
        }
    } else if (forgiving.links) {
        if (forgiving.report.unreadableLinks <= 0 || forgiving.report.firstUnreadableError.isEmpty()) {
            fault("the list did not read, yet nothing was skipped", bytes);
        }
        roundTrip(*forgiving.links, userDefaultsEncoder(), userDefaultsDecoder());
    }
    const DecodedLinks imported = decodeLinks(bytes, importDecoder());
    if (imported.links) {
        roundTrip(*imported.links, exportEncoder(), importDecoder());
        roundTrip(*imported.links, checksumEncoder(), importDecoder());
        // An export encodes its links once: the checksum's text, indented, is the file's.
        const QByteArray compact = encodeLinks(*imported.links, checksumEncoder());
        if (JsonWriter::indented(compact, 0) != encodeLinks(*imported.links, exportEncoder())) {
            fault("the indented checksum text is not the file's text", compact);
        }
    }
    if (const std::optional<LinkItem> dropped = decodeTransfer(bytes)) {
        const QByteArray written = encodeTransfer(*dropped);
        const std::optional<LinkItem> back = decodeTransfer(written);
        if (!back || encodeTransfer(*back) != written) {
            fault("a dropped record does not travel twice alike", written);
        }
    }
    return 0;
}
