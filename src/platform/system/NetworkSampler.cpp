/*
 * Lists a folder laid out like /sys/class/net, picks the physical interfaces by the entries in
 * their folders, and parses two counter files for each. One that cannot be read fully is dropped
 * without failing the whole reading.
 */
#include "platform/system/NetworkSampler.h"

#include "platform/system/SystemSampler.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <sys/stat.h>

namespace marbletray {
namespace {

bool exists(const QByteArray& path)
{
    struct stat info = {};
    // lstat: the `device` entry is a symbolic link, and its target need not be followed.
    return ::lstat(path.constData(), &info) == 0;
}

// Accepts a file only if it is one whole unsigned number: "1024\n" gives 1024, while "12x", an
// empty file or a value beyond 64 bits gives none. The trim is needed because from_chars would
// stop at the newline and fail the end check.
std::optional<quint64> readCounter(const QString& path)
{
    const std::optional<QByteArray> text = readSmallFile(path, 32);
    if (!text)
        return std::nullopt;
    const QByteArray trimmed = text->trimmed();
    quint64 value = 0;
    const auto [ptr, ec] = std::from_chars(trimmed.constData(), trimmed.constData() + trimmed.size(), value);
    if (ec != std::errc() || ptr != trimmed.constData() + trimmed.size() || trimmed.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

NetworkSampler::NetworkSampler(QString classNetRoot)
    : m_root(std::move(classNetRoot))
{}

std::optional<std::map<QString, InterfaceCounters>> NetworkSampler::read(int* error) const
{
    const QByteArray root = QFile::encodeName(m_root);
    DIR* dir = ::opendir(root.constData());
    if (dir == nullptr) {
        // errno is taken straight after opendir, before another call can overwrite it; on success
        // `error` is left untouched.
        if (error)
            *error = errno;
        return std::nullopt;
    }
    std::map<QString, InterfaceCounters> counters;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || name == "lo")
            continue;
        const QByteArray base = root + '/' + name;
        if (!exists(base + "/device") || exists(base + "/bridge"))
            continue;
        const QString interface = QFile::decodeName(name);
        const QString statistics = QFile::decodeName(base) + QStringLiteral("/statistics/");
        const std::optional<quint64> rx = readCounter(statistics + QStringLiteral("rx_bytes"));
        const std::optional<quint64> tx = readCounter(statistics + QStringLiteral("tx_bytes"));
        // Both directions or nothing: a lone counter would show the other as a false zero.
        if (rx && tx)
            counters.emplace(interface, InterfaceCounters{*rx, *tx});
    }
    ::closedir(dir);
    return counters;
}

} // namespace marbletray
