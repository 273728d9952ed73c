#pragma once

#include "platform/Utf8Text.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace marbletray {

/// Strict typed reads of one member of a JSON object: a missing member, a null or a value of
/// another JSON type gives none. Numbers read as doubles whether written with or without a
/// fraction; integers must be integral and fit 64 bits.
namespace JsonFields {

template <typename Json> const Json* memberAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <typename Json> std::optional<double> asDouble(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.template get<double>();
}

template <typename Json> std::optional<qint64> asInt64(const Json& value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.template get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.template get<qint64>();
    }
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        // 2^63 itself is out of range; the float test must exclude it.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

template <typename Json> std::optional<double> doubleAt(const Json& object, const char* key)
{
    const Json* v = memberAt(object, key);
    return v ? asDouble(*v) : std::nullopt;
}

template <typename Json> std::optional<qint64> int64At(const Json& object, const char* key)
{
    const Json* v = memberAt(object, key);
    return v ? asInt64(*v) : std::nullopt;
}

template <typename Json> std::optional<bool> boolAt(const Json& object, const char* key)
{
    const Json* v = memberAt(object, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->template get<bool>();
}

template <typename Json> std::optional<QString> stringAt(const Json& object, const char* key)
{
    const Json* v = memberAt(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return Utf8Text::decode(v->template get_ref<const std::string&>());
}

} // namespace JsonFields
} // namespace marbletray
