/*
 * Extracts single facts about a network interface from kernel text files and from Qt's interface
 * list. defaultRouteInterface() only loads the route table and leaves the choice to
 * fromRouteTable(), which works on text alone, while linkSpeedMbps() reads a one-number file and
 * ipv4Address() asks Qt. Nothing is kept between calls, and input that is missing or malformed
 * gives none.
 */
#include "platform/system/PrimaryInterface.h"

#include "platform/system/SystemSampler.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>

#include <charconv>
#include <limits>

namespace marbletray::PrimaryInterface {
namespace {

// Succeeds only when the whole field is a number: "0003" gives 3, while "00G3", "0x3" and an empty
// field fail. `value` may have changed after a partial match, so use it only on true.
bool parseHex(QByteArrayView text, quint64& value)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.isEmpty();
}

// Signed, so that "-1" parses and the caller can reject it by value.
bool parseDecimal(QByteArrayView text, qint64& value)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.isEmpty();
}

// Splits at runs of blanks, so "eth0\t\t0000" gives two fields. The views point into the caller's
// text and must not outlive it.
QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> out;
    qsizetype start = -1;
    // Runs one step past the end, where the end counts as a blank and closes the last field.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i] == '\t' || line[i] == ' ' || line[i] == '\r';
        if (blank && start >= 0) {
            out.append(line.sliced(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

} // namespace

std::optional<QString> fromRouteTable(QByteArrayView table)
{
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT", hex fields.
    constexpr quint64 routeUp = 0x1;
    std::optional<QString> best;
    qint64 bestMetric = std::numeric_limits<qint64>::max();
    qsizetype start = 0;
    bool header = true;
    while (start < table.size()) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QByteArrayView line = table.sliced(start, end - start);
        start = end + 1;
        if (header) {
            header = false;
            continue;
        }
        const QList<QByteArrayView> f = fields(line);
        // The mask, at index 7, is the last field needed.
        if (f.size() < 8)
            continue;
        quint64 destination = 1;
        quint64 flags = 0;
        quint64 mask = 1;
        qint64 metric = 0;
        if (!parseHex(f[1], destination) || !parseHex(f[3], flags) || !parseDecimal(f[6], metric) ||
            !parseHex(f[7], mask))
            continue;
        // A default route has both destination and mask zero. Linux interface names have at most
        // 15 characters.
        if (destination != 0 || mask != 0 || !(flags & routeUp) || f[0].isEmpty() || f[0].size() > 15)
            continue;
        // Metrics of 600 for wlan0 and 100 for eth0 pick eth0; on a tie the earlier line stays.
        if (metric < bestMetric) {
            bestMetric = metric;
            best = QString::fromUtf8(f[0]);
        }
    }
    return best;
}

std::optional<QString> defaultRouteInterface(const QString& procRoot)
{
    const std::optional<QByteArray> table = readSmallFile(procRoot + QStringLiteral("/net/route"), 64 * 1024);
    if (!table)
        return std::nullopt;
    return fromRouteTable(*table);
}

std::optional<qint64> linkSpeedMbps(const QString& name, const QString& classNetRoot)
{
    // A name with a slash would leave the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const std::optional<QByteArray> text =
        readSmallFile(classNetRoot + QLatin1Char('/') + name + QStringLiteral("/speed"), 32);
    if (!text)
        return std::nullopt;
    qint64 speed = 0;
    // The file's text ends in a newline, which parseDecimal() would refuse: "1000\n" is trimmed
    // and gives 1000. Zero and negative values count as unknown.
    if (!parseDecimal(text->trimmed(), speed) || speed <= 0)
        return std::nullopt;
    return speed;
}

std::optional<QString> ipv4Address(const QString& name)
{
    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(name);
    if (!interface.isValid() || !(interface.flags() & QNetworkInterface::IsUp) ||
        (interface.flags() & QNetworkInterface::IsLoopBack))
        return std::nullopt;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip().toString();
    }
    return std::nullopt;
}

} // namespace marbletray::PrimaryInterface
