// Forecast replies and the stored weather cache: outside bytes into the two weather decoders.

#include "widgets/OpenMeteoResponse.h"
#include "widgets/WeatherData.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto reply = marbletray::OpenMeteoResponse::decode(bytes))
        (void)reply->daily.temperature_2m_min.size();
    if (const auto weather = marbletray::WeatherData::decode(bytes)) {
        // What decodes must encode again, or be refused as not finite.
        (void)weather->encode();
        (void)weather->conditionIcon();
    }
    return 0;
}
