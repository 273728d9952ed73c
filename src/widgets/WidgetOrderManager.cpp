#include "widgets/WidgetOrderManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"

#include <QMetaType>

#include <algorithm>

namespace marbletray {
namespace {

WidgetOrderManager*& sharedWidgetOrderManager()
{
    static WidgetOrderManager* instance = nullptr;
    return instance;
}

} // namespace

WidgetOrderManager& WidgetOrderManager::shared()
{
    WidgetOrderManager*& instance = sharedWidgetOrderManager();
    if (!instance)
        instance = new WidgetOrderManager(Defaults::instance());
    return *instance;
}

void WidgetOrderManager::resetForTesting()
{
    delete sharedWidgetOrderManager();
    sharedWidgetOrderManager() = nullptr;
}

WidgetOrderManager::WidgetOrderManager(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    // Debug mode is off at every launch: the plain key is the current one.
    , m_order(loadOrder(defaults, QLatin1String(baseOrderKey)))
{
    connect(&AppEvents::instance(), &AppEvents::debugModeChanged, this,
            &WidgetOrderManager::reloadForDebugMode);
}

WidgetOrderManager::~WidgetOrderManager() = default;

QString WidgetOrderManager::orderKey() const
{
    return DebugModeManager::shared().key(QLatin1String(baseOrderKey));
}

std::vector<WidgetType> WidgetOrderManager::loadOrder(const Defaults& defaults, const QString& key)
{
    const std::optional<QVariantList> stored = defaults.arrayValue(key);
    if (!stored)
        return WidgetTypes::defaultOrder();
    QStringList raw;
    for (const QVariant& element : *stored) {
        // The stored form is an array of strings; any other array is not one.
        if (element.typeId() != QMetaType::QString)
            return WidgetTypes::defaultOrder();
        raw.append(element.toString());
    }
    return WidgetTypes::sanitizedOrder(raw);
}

void WidgetOrderManager::setOrder(std::vector<WidgetType> order)
{
    // Whatever is assigned (an import, the settings pane), the menu must see every kind once.
    assign(WidgetTypes::sanitizedOrder(WidgetTypes::rawValues(order)));
}

void WidgetOrderManager::assign(std::vector<WidgetType> order)
{
    const bool changed = m_order != order;
    m_order = std::move(order);
    m_defaults.setValue(orderKey(), WidgetTypes::rawValues(m_order));
    Q_EMIT orderChanged();
    Q_EMIT AppEvents::instance().widgetOrderChanged();
    if (changed)
        Q_EMIT AppEvents::instance().syncableSettingsChanged();
}

void WidgetOrderManager::move(WidgetType from, WidgetType to)
{
    const auto fromIt = std::find(m_order.begin(), m_order.end(), from);
    const auto toIt = std::find(m_order.begin(), m_order.end(), to);
    if (fromIt == m_order.end() || toIt == m_order.end() || fromIt == toIt)
        return;
    std::vector<WidgetType> moved = m_order;
    moved.erase(moved.begin() + std::distance(m_order.begin(), fromIt));
    moved.insert(std::find(moved.begin(), moved.end(), to), from);
    // One assignment: observers never see (nor is stored) an order that lacks a kind. A kind
    // already standing right before its target stays, and nothing is stored or announced.
    if (moved == m_order)
        return;
    assign(std::move(moved));
}

void WidgetOrderManager::reloadForDebugMode()
{
    assign(loadOrder(m_defaults, orderKey()));
}

} // namespace marbletray
