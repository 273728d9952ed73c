/*
 * Builds a small tree of D-Bus objects and then claims the service name over it. The adaptors hang
 * on plain QObjects, one per object path, and start with fixed device and access point values that
 * a test can change later.
 */
#include "support/FakeNetworkManager.h"

namespace marbletray::test {
namespace {
const QString nmService = QStringLiteral("org.freedesktop.NetworkManager");
} // namespace

FakeNetworkManager::FakeNetworkManager(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    manager = new ManagerAdaptor(&m_root);
    active = new ActiveAdaptor(&m_active);
    wired = new DeviceAdaptor(&m_wired);
    wired->interface = QStringLiteral("eth0");
    wired->deviceType = 1;
    wifi = new DeviceAdaptor(&m_wifi);
    wifi->interface = QStringLiteral("wlan0");
    wifi->deviceType = 2;
    // A second adaptor on the same QObject, so the Wi-Fi path answers for both the Device and the
    // Wireless interface.
    wireless = new WirelessAdaptor(&m_wifi);
    accessPoint = new AccessPointAdaptor(&m_accessPoint);
    accessPoint->ssid = "Maison";
    accessPoint->hwAddress = QStringLiteral("AA:BB:CC:DD:EE:01");
    accessPoint->frequency = 2437;
    accessPoint->strength = 80;
    manager->devices = {QDBusObjectPath(wiredPath), QDBusObjectPath(wifiPath)};
    const auto options = QDBusConnection::ExportAdaptors;
    // The chain stops at the first failure, and the name comes last so that no client finds the
    // service before its objects.
    registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &m_root, options) &&
                 m_bus.registerObject(activePath, &m_active, options) &&
                 m_bus.registerObject(wiredPath, &m_wired, options) &&
                 m_bus.registerObject(wifiPath, &m_wifi, options) &&
                 m_bus.registerObject(accessPointPath, &m_accessPoint, options) &&
                 m_bus.registerService(nmService);
}

FakeNetworkManager::~FakeNetworkManager()
{
    m_bus.unregisterService(nmService);
}

} // namespace marbletray::test
