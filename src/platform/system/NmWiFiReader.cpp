/*
 * Works out which network link is in use by asking NetworkManager over D-Bus, in a chain of
 * asynchronous calls that ends in one reading for the caller's completion. read() fetches the
 * service's properties, readDevices() asks about the devices and the primary connection in
 * parallel, and choosePrimary() decides once the last answer is in. A wired link is finished
 * there, while Wi-Fi goes on through readAccessPoint() and readStation(). A shared Job travels
 * through the callbacks with the partial results, and the lambdas that capture it keep it alive
 * between answers.
 */
#include "platform/system/NmWiFiReader.h"

#include "platform/Dispatch.h"
#include "platform/system/Nl80211Station.h"
#include "platform/system/PrimaryInterface.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <vector>

namespace marbletray {
namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString rootPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString accessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// NetworkManager reports "no such object" as the path "/", so it has to be tested for as well as
// an empty path.
const QString noObject = QStringLiteral("/");

constexpr uint deviceTypeEthernet = 1;
constexpr uint deviceTypeWifi = 2;

// An array of object paths inside a variant normally arrives still packed as a QDBusArgument and
// must be unpacked by the cast. A variant that already holds the list goes through the second
// return, and a missing property gives an empty list.
QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

// A missing property gives an empty string here, not noObject.
QString objectPath(const QVariant& value)
{
    return value.value<QDBusObjectPath>().path();
}

} // namespace

// State of one read() call. Each call gets its own, so overlapping reads do not mix their answers.
struct NmWiFiReader::Job
{
    struct Device
    {
        QString path;
        QString interfaceName;
        uint type = 0;
    };

    Completion completion;
    // Empty or "/" when NetworkManager has no primary connection.
    QString primaryConnection;
    QList<QDBusObjectPath> devicePaths;
    // Filled in the order the answers arrive; a device whose query failed is left out.
    std::vector<Device> devices;
    // Stays empty when there is no primary connection or its query failed, and then the default
    // route decides.
    QList<QDBusObjectPath> primaryDevices;
    // Answers still due before choosePrimary() may run.
    int pending = 0;
    bool done = false;
};

NmWiFiReader::NmWiFiReader(QDBusConnection bus, QString procRoot, QString classNetRoot, QObject* parent)
    : WiFiReader(parent)
    , m_bus(std::move(bus))
    , m_procRoot(std::move(procRoot))
    , m_classNetRoot(std::move(classNetRoot))
{
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

NmWiFiReader::~NmWiFiReader() = default;

// Returns at once. A call without an answer within callTimeoutMs finishes as an error, so the
// handler still runs and the count of pending answers still goes down.
QDBusPendingCall NmWiFiReader::getAll(const QString& path, const QString& interface)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("GetAll"));
    message << interface;
    return m_bus.asyncCall(message, callTimeoutMs);
}

// The reply carries a single wrapped variant rather than getAll()'s map, so handlers read it as
// QDBusVariant and unwrap it with variant().
QDBusPendingCall NmWiFiReader::get(const QString& path, const QString& interface, const QString& property)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    message << interface << property;
    return m_bus.asyncCall(message, callTimeoutMs);
}

// Runs `handler` when the call has finished, with a reply or with an error; the handler must check
// which. The watcher is a child of the reader and the reader is also the connection's context, so
// destroying the reader drops the calls still open and their handlers do not run.
template <typename Handler> void NmWiFiReader::whenDone(const QDBusPendingCall& call, Handler handler)
{
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [handler = std::move(handler)](QDBusPendingCallWatcher* finished) mutable {
                // Deferred deletion, because the watcher is the sender of the signal being handled
                // and the handler still reads the reply from it.
                finished->deleteLater();
                handler(*finished);
            });
}

// The way out for a job: the first call delivers its reading, and a later one for the same job
// does nothing.
void NmWiFiReader::finish(const std::shared_ptr<Job>& job, ConnectionReading reading)
{
    if (job->done)
        return;
    job->done = true;
    job->completion(std::move(reading));
}

void NmWiFiReader::read(Completion completion)
{
    auto job = std::make_shared<Job>();
    job->completion = std::move(completion);
    if (!m_bus.isConnected()) {
        // Even this early end goes through Dispatch::later instead of running the completion
        // inside read().
        Dispatch::later(this, [this, job] { finish(job, {}); });
        return;
    }
    whenDone(getAll(rootPath, managerInterface), [this, job](const QDBusPendingCall& call) {
        const QDBusPendingReply<QVariantMap> reply = call;
        if (reply.isError()) {
            finish(job, {}); // no NetworkManager: nothing to tell
            return;
        }
        const QVariantMap properties = reply.value();
        job->primaryConnection = objectPath(properties.value(QStringLiteral("PrimaryConnection")));
        job->devicePaths = objectPaths(properties.value(QStringLiteral("Devices")));
        readDevices(job);
    });
}

void NmWiFiReader::readDevices(std::shared_ptr<Job> job)
{
    const bool hasPrimary = !job->primaryConnection.isEmpty() && job->primaryConnection != noObject;
    // The whole count is set before the first call goes out. With three devices and a primary
    // connection it is 4, and the fourth answer starts choosePrimary(), whichever one that is.
    job->pending = static_cast<int>(job->devicePaths.size()) + (hasPrimary ? 1 : 0);
    // With nothing to ask, no answer would ever bring the count to zero, so the job has to end
    // here.
    if (job->pending == 0) {
        finish(job, {});
        return;
    }
    // Must be called once per answer, failed ones included; a skipped call would leave the job
    // waiting for good.
    const auto oneDone = [this, job] {
        if (--job->pending == 0)
            choosePrimary(job);
    };
    for (const QDBusObjectPath& path : std::as_const(job->devicePaths)) {
        whenDone(getAll(path.path(), deviceInterface), [job, oneDone,
                                                        path = path.path()](const QDBusPendingCall& call) {
            const QDBusPendingReply<QVariantMap> reply = call;
            if (!reply.isError()) {
                const QVariantMap properties = reply.value();
                // IpInterface is the interface that carries the IP traffic, which is the name the
                // route table and the address lookup use. It can be empty, for example on an
                // inactive device, and then the device's own name serves.
                QString name = properties.value(QStringLiteral("IpInterface")).toString();
                if (name.isEmpty())
                    name = properties.value(QStringLiteral("Interface")).toString();
                job->devices.push_back({path, name, properties.value(QStringLiteral("DeviceType")).toUInt()});
            }
            oneDone();
        });
    }
    if (hasPrimary) {
        whenDone(get(job->primaryConnection, activeInterface, QStringLiteral("Devices")),
                 [job, oneDone](const QDBusPendingCall& call) {
                     const QDBusPendingReply<QDBusVariant> reply = call;
                     if (!reply.isError())
                         job->primaryDevices = objectPaths(reply.value().variant());
                     oneDone();
                 });
    }
}

// Runs once all answers are in. A wired primary device wins, then a Wi-Fi primary, then the first
// Wi-Fi device in the list, else the reading is empty. If the primary is a tunnel and wlan0 is
// also listed, the primary matches neither type and wlan0 is read.
void NmWiFiReader::choosePrimary(std::shared_ptr<Job> job)
{
    // Keep NetworkManager's own device order whatever order the answers came in.
    std::vector<Job::Device> devices;
    for (const QDBusObjectPath& path : std::as_const(job->devicePaths)) {
        const auto it = std::find_if(job->devices.begin(), job->devices.end(),
                                     [&](const Job::Device& d) { return d.path == path.path(); });
        if (it != job->devices.end())
            devices.push_back(*it);
    }
    // Points into the local `devices`, which must not grow or be reordered from here on.
    const Job::Device* primary = nullptr;
    // The first device of the primary connection stands for all of it. The route table is
    // consulted only when that list is empty.
    if (!job->primaryDevices.isEmpty()) {
        const QString path = job->primaryDevices.first().path();
        for (const Job::Device& device : devices) {
            if (device.path == path)
                primary = &device;
        }
    } else if (const std::optional<QString> routed = PrimaryInterface::defaultRouteInterface(m_procRoot)) {
        for (const Job::Device& device : devices) {
            if (device.interfaceName == *routed)
                primary = &device;
        }
    }

    if (primary != nullptr && primary->type == deviceTypeEthernet) {
        WiredReading wired;
        wired.interfaceName = primary->interfaceName;
        // Speed and address are both optional: a wired reading is delivered even when neither can
        // be found.
        wired.speedMbps = PrimaryInterface::linkSpeedMbps(primary->interfaceName, m_classNetRoot);
        wired.ipv4 = PrimaryInterface::ipv4Address(primary->interfaceName);
        finish(job, ConnectionReading{std::move(wired), std::nullopt});
        return;
    }
    const Job::Device* wifi = (primary != nullptr && primary->type == deviceTypeWifi) ? primary : nullptr;
    // The null test makes the first Wi-Fi device stick and leaves a Wi-Fi primary untouched.
    for (const Job::Device& device : devices) {
        if (wifi == nullptr && device.type == deviceTypeWifi)
            wifi = &device;
    }
    if (wifi == nullptr) {
        finish(job, {});
        return;
    }
    readAccessPoint(job, wifi->path, wifi->interfaceName);
}

// Two calls in sequence, since the second needs the access point's path from the first. A failure
// of either ends the job with an empty reading.
void NmWiFiReader::readAccessPoint(std::shared_ptr<Job> job, const QString& devicePath,
                                   const QString& interfaceName)
{
    whenDone(get(devicePath, wirelessInterface, QStringLiteral("ActiveAccessPoint")),
             [this, job, interfaceName](const QDBusPendingCall& call) {
                 const QDBusPendingReply<QDBusVariant> reply = call;
                 const QString accessPoint =
                     reply.isError() ? QString() : objectPath(reply.value().variant());
                 if (accessPoint.isEmpty() || accessPoint == noObject) {
                     finish(job, {}); // not associated
                     return;
                 }
                 whenDone(getAll(accessPoint, accessPointInterface),
                          [this, job, interfaceName](const QDBusPendingCall& apCall) {
                              const QDBusPendingReply<QVariantMap> apReply = apCall;
                              if (apReply.isError()) {
                                  finish(job, {});
                                  return;
                              }
                              const QVariantMap properties = apReply.value();
                              WirelessReading reading;
                              reading.interfaceName = interfaceName;
                              // An SSID is a string of bytes with no guaranteed text encoding, so
                              // it stays a QByteArray. An empty one leaves the field unset.
                              const QByteArray ssid = properties.value(QStringLiteral("Ssid")).toByteArray();
                              if (!ssid.isEmpty())
                                  reading.ssid = ssid;
                              const QString bssid = properties.value(QStringLiteral("HwAddress")).toString();
                              if (!bssid.isEmpty())
                                  reading.bssid = bssid;
                              reading.frequencyMHz = properties.value(QStringLiteral("Frequency")).toUInt();
                              // A missing strength counts as 0.
                              reading.strengthPercent =
                                  std::clamp(properties.value(QStringLiteral("Strength")).toInt(), 0, 100);
                              readStation(job, std::move(reading));
                          });
             });
}

// Last step for Wi-Fi. The worker changes only its own copy of the reading and touches neither the
// reader nor the job; the second function receives the result and finishes the job.
void NmWiFiReader::readStation(std::shared_ptr<Job> job, WirelessReading reading)
{
    // nl80211 and the address list are kernel calls: off the main thread, like every wait.
    Dispatch::background(
        this,
        [reading]() mutable {
            // Without a BSSID or an answer from the driver, the signal in dBm and the PHY mode are
            // not filled in, and NetworkManager's percentage still describes the signal.
            if (reading.bssid) {
                if (const auto station = Nl80211Station::query(
                        reading.interfaceName, reading.bssid->toLower(), reading.frequencyMHz)) {
                    reading.signalDbm = station->signalDbm;
                    reading.phyMode = station->phyMode;
                }
            }
            reading.ipv4 = PrimaryInterface::ipv4Address(reading.interfaceName);
            return reading;
        },
        [this, job](WirelessReading done) {
            finish(job, ConnectionReading{std::nullopt, std::move(done)});
        });
}

} // namespace marbletray
