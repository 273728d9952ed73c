/*
 * Derives display values from a Wi-Fi record: a clamped signal fraction and a short technical
 * text.
 */
#include "widgets/WiFiInfo.h"

#include "platform/look/Sentence.h"

#include <QStringList>

#include <algorithm>

namespace marbletray {

double WiFiInfo::signalFraction() const
{
    // -65 dBm gives (-65 + 90) / 50 = 0.5; the clamp holds values outside -90…-40 at 0 or 1.
    return std::min(1.0, std::max(0.0, (static_cast<double>(rssi) + 90.0) / 50.0));
}

std::optional<QString> WiFiInfo::technicalSummary() const
{
    QStringList parts;
    if (phyMode)
        parts.append(*phyMode);
    if (channelNumber) {
        //: %1 is the channel number
        QString channel = Sentence::text("wifi.channel %lld", *channelNumber);
        // An empty band would otherwise leave bare parentheses.
        if (band && !band->isEmpty())
            channel += QStringLiteral(" (") + *band + QLatin1Char(')');
        parts.append(channel);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00b7 "));
}

} // namespace marbletray
