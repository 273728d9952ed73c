// Kernel files read by the meters: /proc/stat, /proc/meminfo and /proc/net/route.

#include "platform/system/PrimaryInterface.h"
#include "platform/system/SystemSampler.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// The same bytes go to all three parsers, whatever they look like. The results are discarded, so
// only a crash, a hang or a sanitizer report counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)marbletray::SystemSampler::parseStat(bytes);
    (void)marbletray::SystemSampler::parseMeminfo(bytes);
    (void)marbletray::PrimaryInterface::fromRouteTable(bytes);
    return 0;
}
