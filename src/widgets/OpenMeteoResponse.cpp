/*
 * Turns a forecast reply into typed values and builds the request that asks for one. Decoding is
 * all or nothing: one missing or unsuitable field rejects the whole reply, so a caller never gets
 * a half-filled response. The field names asked for in requestText() are the ones decode() looks
 * up, so the two must change together.
 */
#include "widgets/OpenMeteoResponse.h"

#include "model/LinkCoding.h"
#include "platform/json/JsonFields.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace marbletray {
namespace {

// One element that is not accepted as a number rejects the whole list. An empty array is accepted
// and gives an empty vector, so check the size before taking the first value.
std::optional<std::vector<double>> doubles(const nlohmann::ordered_json& object, const char* key)
{
    const nlohmann::ordered_json* array = JsonFields::memberAt(object, key);
    if (!array || !array->is_array())
        return std::nullopt;
    std::vector<double> values;
    values.reserve(array->size());
    for (const nlohmann::ordered_json& element : *array) {
        const std::optional<double> value = JsonFields::asDouble(element);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

} // namespace

std::optional<OpenMeteoResponse> OpenMeteoResponse::decode(const QByteArray& body)
{
    if (body.isEmpty())
        return std::nullopt;
    const std::optional<nlohmann::ordered_json> document = LinkCoding::parseJson(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const nlohmann::ordered_json* current = JsonFields::memberAt(*document, "current");
    const nlohmann::ordered_json* daily = JsonFields::memberAt(*document, "daily");
    if (!current || !daily || !current->is_object() || !daily->is_object())
        return std::nullopt;
    const auto temperature = JsonFields::doubleAt(*current, "temperature_2m");
    const auto code = JsonFields::int64At(*current, "weather_code");
    const auto isDay = JsonFields::int64At(*current, "is_day");
    auto minimum = doubles(*daily, "temperature_2m_min");
    auto maximum = doubles(*daily, "temperature_2m_max");
    // Everything is tested here because the lines below dereference without checking.
    if (!temperature || !code || !isDay || !minimum || !maximum)
        return std::nullopt;
    OpenMeteoResponse response;
    // Filled by position: the code and the day flag have the same type, so swapping them would
    // still compile. The same holds for minimum and maximum.
    response.current = {*temperature, *code, *isDay};
    response.daily = {std::move(*minimum), std::move(*maximum)};
    return response;
}

QString OpenMeteoResponse::formatNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
                                 : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    // Ample for the shortest form of a double: the longest plain text in the range below has 23
    // characters, as in a negative number just above 0.0001 with 17 digits.
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero needs its own test, as it would fail the lower bound and come out in exponent notation.
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (plain) {
        // The shortest form of a whole number has no point: 2 is written "2" and becomes "2.0".
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        return text;
    }
    // to_chars writes "1e-05" and "1.5e+16", as the request wants.
    return text;
}

// The path starts with a slash, so the base must not end with one.
QString OpenMeteoResponse::requestText(const QString& base, double latitude, double longitude)
{
    // Plain concatenation: the commas of the field lists go out as they are.
    return base + QStringLiteral("/v1/forecast?latitude=") + formatNumber(latitude) +
           QStringLiteral("&longitude=") + formatNumber(longitude) +
           QStringLiteral("&daily=temperature_2m_min,temperature_2m_max&current=temperature_2m,weather_code,"
                          "is_day&timezone=auto&forecast_days=1");
}

} // namespace marbletray
