/*
 * Converts widget kinds to and from their stored strings, and turns a stored list into a complete
 * order. One string table serves both directions and also yields the list of kinds, which doubles
 * as the default order, so the functions cannot disagree about which kinds exist.
 */
#include "widgets/WidgetType.h"

#include <algorithm>
#include <array>

namespace marbletray::WidgetTypes {
namespace {

// Indexed by the enumerator's value: "weather" sits at 3 because WidgetType::weather is 3. A kind
// added or moved in the enum needs the same change here.
constexpr std::array<const char*, 8> rawStrings{"clipboard",  "briskLaunch", "calendar", "weather",
                                                "systemInfo", "network",     "wifi",     "timer"};

} // namespace

QString rawValue(WidgetType type)
{
    return QString::fromLatin1(rawStrings.at(static_cast<std::size_t>(type)));
}

std::optional<WidgetType> fromRawValue(const QString& raw)
{
    for (std::size_t i = 0; i < rawStrings.size(); ++i) {
        if (raw == QLatin1String(rawStrings[i]))
            return static_cast<WidgetType>(i);
    }
    return std::nullopt;
}

const std::vector<WidgetType>& allCases()
{
    static const std::vector<WidgetType> cases = [] {
        std::vector<WidgetType> all;
        for (std::size_t i = 0; i < rawStrings.size(); ++i)
            all.push_back(static_cast<WidgetType>(i));
        return all;
    }();
    return cases;
}

const std::vector<WidgetType>& defaultOrder()
{
    return allCases();
}

std::vector<WidgetType> sanitizedOrder(const QStringList& raw)
{
    std::vector<WidgetType> order;
    auto contains = [&order](WidgetType type) {
        return std::find(order.begin(), order.end(), type) != order.end();
    };
    // {"wifi", "bogus", "wifi"} leaves only wifi here; the second loop then appends the other
    // seven, from clipboard to timer.
    for (const QString& string : raw) {
        const std::optional<WidgetType> type = fromRawValue(string);
        if (type && !contains(*type))
            order.push_back(*type);
    }
    for (WidgetType type : defaultOrder()) {
        if (!contains(type))
            order.push_back(type);
    }
    return order;
}

QStringList rawValues(const std::vector<WidgetType>& order)
{
    QStringList raw;
    raw.reserve(static_cast<qsizetype>(order.size()));
    for (WidgetType type : order)
        raw.append(rawValue(type));
    return raw;
}

} // namespace marbletray::WidgetTypes
