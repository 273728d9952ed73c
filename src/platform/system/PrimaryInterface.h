#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace marbletray {

/// Facts about network interfaces from the kernel's files: the default route's interface
/// (`/proc/net/route`), the link speed (`/sys/class/net/<if>/speed`) and the first IPv4
/// address. The roots are arguments so tests hand in copies. Any thread.
namespace PrimaryInterface {

/// The interface of the IPv4 default route with the lowest metric; none without one.
std::optional<QString> fromRouteTable(QByteArrayView table);
/// The same, read from `<procRoot>/net/route`.
std::optional<QString> defaultRouteInterface(const QString& procRoot = QStringLiteral("/proc"));
/// The link speed in Mb/s; none when unknown (the driver says -1, or the file is missing).
std::optional<qint64> linkSpeedMbps(const QString& name,
                                    const QString& classNetRoot = QStringLiteral("/sys/class/net"));
/// The interface's first IPv4 address in dotted decimal; none when it has none or is down.
std::optional<QString> ipv4Address(const QString& name);

} // namespace PrimaryInterface
} // namespace marbletray
