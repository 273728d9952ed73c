// The export document reader and the import validator: no crash, no tree deeper than the
// limit, and a decoded document re-encodes, in both forms, to text that decodes to the same
// document.
#include "sync/ExportCoding.h"
#include "sync/ImportValidation.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace marbletray;

[[noreturn]] void fault(const char* what, const QByteArray& text)
{
    std::fprintf(stderr, "export_document: %s\n%s\n", what, text.left(2000).constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<ExportData> document = ExportCoding::decode(bytes, &error);
    if (!document) {
        if (error.isEmpty()) {
            fault("refused without a reason", bytes);
        }
        return 0;
    }
    for (const LinkItem& link : document->links) {
        (void)ImportValidation::isValidLink(link);
        // Deeper branches are left out: no machine reads a deeper tree.
        if (link.subtreeHeight() > LinkItem::maxTreeDepth) {
            fault("a tree deeper than the limit", bytes);
        }
    }
    for (const LinkCoding::Coder* coder : {&LinkCoding::exportEncoder(), &LinkCoding::checksumEncoder()}) {
        const QByteArray written = ExportCoding::encode(*document, *coder);
        const std::optional<ExportData> back = ExportCoding::decode(written, &error);
        if (!back) {
            fault("cannot read what it wrote", written);
        }
        if (*back != *document) {
            fault("reads back another document", written);
        }
    }
    return 0;
}
