/*
 * Adaptors that hold D-Bus properties, and the class that ties them into one service. QtDBus
 * answers property reads straight from the public members, so a test changes what a client sees by
 * assigning to them or by calling setPrimary and associate. A client can walk from the manager's
 * primary connection to its devices, and from the Wi-Fi device to its access point. No change
 * signal is declared, so a new value shows only at the next read.
 */
#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>

namespace marbletray::test {

// A stand-in for the desktop's NetworkManager service on a private bus: the properties
// the Wi-Fi reader asks for, on the objects where NetworkManager keeps them.

class ManagerAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QDBusObjectPath PrimaryConnection MEMBER primaryConnection)
    Q_PROPERTY(QList<QDBusObjectPath> Devices MEMBER devices)

public:
    explicit ManagerAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    // The path "/" stands for no object, so there is no primary connection until setPrimary runs.
    QDBusObjectPath primaryConnection{QStringLiteral("/")};
    QList<QDBusObjectPath> devices;
};

class ActiveAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(QList<QDBusObjectPath> Devices MEMBER devices)

public:
    explicit ActiveAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QList<QDBusObjectPath> devices;
};

class DeviceAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(QString Interface MEMBER interface)
    Q_PROPERTY(QString IpInterface MEMBER ipInterface)
    Q_PROPERTY(uint DeviceType MEMBER deviceType)

public:
    explicit DeviceAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QString interface;
    // Stays empty unless a test sets it, since the fixture's constructor fills in only the name
    // and the type.
    QString ipInterface;
    uint deviceType = 0;
};

class WirelessAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device.Wireless")
    Q_PROPERTY(QDBusObjectPath ActiveAccessPoint MEMBER activeAccessPoint)

public:
    explicit WirelessAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    QDBusObjectPath activeAccessPoint{QStringLiteral("/")};
};

class AccessPointAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.AccessPoint")
    Q_PROPERTY(QByteArray Ssid MEMBER ssid)
    Q_PROPERTY(QString HwAddress MEMBER hwAddress)
    Q_PROPERTY(uint Frequency MEMBER frequency)
    Q_PROPERTY(uchar Strength MEMBER strength)

public:
    explicit AccessPointAdaptor(QObject* parent)
        : QDBusAbstractAdaptor(parent)
    {}
    // Bytes rather than a QString, so that D-Bus carries it as a byte array and not as a string.
    QByteArray ssid;
    QString hwAddress;
    uint frequency = 0;
    // The uchar type makes this a single D-Bus byte; a wider type would change the signature that
    // clients read.
    uchar strength = 0;
};

/// One wired device (eth0) and one Wi-Fi device (wlan0) with an access point.
class FakeNetworkManager
{
public:
    explicit FakeNetworkManager(QDBusConnection bus);
    ~FakeNetworkManager();

    // Sets both hops of the walk: with wifiPath, PrimaryConnection leads to ActiveConnection/1,
    // whose Devices then holds just Devices/2.
    void setPrimary(const QString& devicePath)
    {
        manager->primaryConnection = QDBusObjectPath(activePath);
        active->devices = {QDBusObjectPath(devicePath)};
    }
    // Passing false puts "/" back, which is also the state before the first call.
    void associate(bool on)
    {
        wireless->activeAccessPoint = QDBusObjectPath(on ? accessPointPath : QStringLiteral("/"));
    }

    const QString activePath = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/1");
    const QString wiredPath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/1");
    const QString wifiPath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/2");
    const QString accessPointPath = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/7");

    // False when an object or the service name could not be registered, so check it before using
    // the bus.
    bool registered = false;
    // The adaptors are children of the QObjects below, which delete them; don't delete them
    // through these pointers.
    ManagerAdaptor* manager = nullptr;
    ActiveAdaptor* active = nullptr;
    DeviceAdaptor* wired = nullptr;
    DeviceAdaptor* wifi = nullptr;
    WirelessAdaptor* wireless = nullptr;
    AccessPointAdaptor* accessPoint = nullptr;

private:
    QDBusConnection m_bus;
    QObject m_root;
    QObject m_active;
    QObject m_wired;
    QObject m_wifi;
    QObject m_accessPoint;
};

} // namespace marbletray::test
