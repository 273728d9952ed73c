#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace marbletray {

/// Cumulative processor time of all processors, in clock ticks (the first line of /proc/stat).
struct CpuTicks
{
    quint64 user = 0;
    quint64 nice = 0;
    quint64 system = 0;
    quint64 idle = 0;
    quint64 iowait = 0;
    quint64 irq = 0;
    quint64 softirq = 0;
    quint64 steal = 0;
};

/// Memory in bytes: what programs can still get without swapping, and all of it.
struct MemoryInfo
{
    quint64 available = 0;
    quint64 total = 0;
};

/// A file system's free (for ordinary users) and total bytes.
struct DiskSpace
{
    quint64 free = 0;
    quint64 total = 0;
};

/// Reads the machine's processor, memory and disk figures: `/proc/stat`, `/proc/meminfo` and
/// `statvfs`. The /proc folder and the disk path are arguments so tests hand in copies.
/// A failed read gives none and an error number. Any thread; no state.
class SystemSampler
{
public:
    explicit SystemSampler(QString procRoot = QStringLiteral("/proc"),
                           QString diskPath = QStringLiteral("/"));

    std::optional<CpuTicks> readCpuTicks(int* error = nullptr) const;
    std::optional<MemoryInfo> readMemory(int* error = nullptr) const;
    std::optional<DiskSpace> readDisk(int* error = nullptr) const;
    /// The machine's physical memory (sysconf), for when /proc/meminfo cannot be read.
    static quint64 physicalMemory();

    /// The aggregate "cpu " line of /proc/stat's text; none when it is missing or short.
    static std::optional<CpuTicks> parseStat(QByteArrayView text);
    /// "MemAvailable" and "MemTotal" of /proc/meminfo's text; none when either is missing.
    static std::optional<MemoryInfo> parseMeminfo(QByteArrayView text);

private:
    QString m_procRoot;
    QString m_diskPath;
};

/// Reads a small file whole with plain system calls (no more than `max` bytes).
/// None and `error` set when it cannot be read.
std::optional<QByteArray> readSmallFile(const QString& path, qsizetype max, int* error = nullptr);

} // namespace marbletray
