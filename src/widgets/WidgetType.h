#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace marbletray {

/// The eight widget kinds of the menu. The enumerator order is the declaration order, which
/// is also the default widget order; the raw string (the case name) is the stored form.
enum class WidgetType
{
    clipboard,
    briskLaunch,
    calendar,
    weather,
    systemInfo,
    network,
    wifi,
    timer
};

namespace WidgetTypes {

/// The raw string of `type`, e.g. "briskLaunch". Also its identifier in view lists.
QString rawValue(WidgetType type);
/// The kind whose raw string is exactly `raw` (case-sensitive), or none.
std::optional<WidgetType> fromRawValue(const QString& raw);
/// The eight kinds in declaration order.
const std::vector<WidgetType>& allCases();
/// The order used when nothing valid is stored: `allCases()`.
const std::vector<WidgetType>& defaultOrder();

/// A stored or imported list of raw strings made into a complete order: strings that name no
/// kind and repeated kinds are dropped, then every missing kind is appended in default order.
std::vector<WidgetType> sanitizedOrder(const QStringList& raw);
/// The raw strings of `order`, in list order.
QStringList rawValues(const std::vector<WidgetType>& order);

} // namespace WidgetTypes
} // namespace marbletray
