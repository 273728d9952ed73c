#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace marbletray {

/// The forecast service's reply: the conditions now and today's daily values. Every member
/// is required with its JSON type; members not listed are ignored.
struct OpenMeteoResponse
{
    struct Current
    {
        double temperature_2m = 0;
        qint64 weather_code = 0;
        qint64 is_day = 0;
    };
    struct Daily
    {
        std::vector<double> temperature_2m_min;
        std::vector<double> temperature_2m_max;
    };

    Current current;
    Daily daily;

    /// Reads a reply body; none when it is empty, not JSON or not of this shape.
    static std::optional<OpenMeteoResponse> decode(const QByteArray& body);

    /// The forecast request for a coordinate below `base` ("https://api.open-meteo.com"):
    /// "/v1/forecast?latitude=…&longitude=…&daily=…&current=…&timezone=auto&forecast_days=1".
    static QString requestText(const QString& base, double latitude, double longitude);

    /// A double as the request writes it: the shortest digits that read back as the same
    /// value, a full stop whatever the locale, at least one digit after it, and exponent
    /// notation below 0.0001 ("2.0", "-0.1276", "1e-05").
    static QString formatNumber(double value);
};

} // namespace marbletray
