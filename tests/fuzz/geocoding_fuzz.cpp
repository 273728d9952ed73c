// City search and reverse lookup replies from the geocoding services.

#include "widgets/WebGeocoder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)marbletray::WebGeocoder::parseSearchReply(bytes);
    (void)marbletray::WebGeocoder::parseReverseReply(bytes);
    return 0;
}
