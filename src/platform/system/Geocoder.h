#pragma once

#include "platform/system/Location.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace marbletray {

/// One place a geocoder found.
struct Placemark
{
    std::optional<Coordinate> location;
    std::optional<QString> locality;           ///< town or city
    std::optional<QString> administrativeArea; ///< state or region
};

/// City names to coordinates and coordinates to place names. Completions run once, on the
/// main thread, never inside the call that started them.
class Geocoder
{
public:
    /// `error` is set when the lookup failed; otherwise the places found, best first.
    using Completion = std::function<void(std::vector<Placemark> places, std::optional<QString> error)>;

    virtual ~Geocoder() = default;
    /// Looks a place name up.
    virtual void geocodeAddressString(const QString& address, Completion completion) = 0;
    /// Names the place at a coordinate.
    virtual void reverseGeocodeLocation(const Coordinate& location, Completion completion) = 0;
};

} // namespace marbletray
