// libFuzzer target: the RTF text reader on arbitrary bytes (no crash, hang or sanitizer report).
#include "platform/RtfTextReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    marbletray::RtfTextReader::plainText(bytes);
    // Small limits reach the caps with small inputs.
    marbletray::RtfTextReader::Limits limits;
    limits.maxDepth = 4;
    limits.maxOutputChars = 64;
    marbletray::RtfTextReader::plainText(bytes, limits);
    return 0;
}
