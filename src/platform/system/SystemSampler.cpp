/*
 * Samples processor time, memory and disk space. The /proc readers load a file with
 * readSmallFile() and pass the text to a static parser that touches no files, while disk space and
 * physical memory come straight from system calls. A failed system call reports its errno, and
 * text that was read but not understood reports EINVAL; on success the error argument is left
 * alone. Processor ticks are running totals, so a load figure needs the difference between two
 * samples.
 */
#include "platform/system/SystemSampler.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <sys/statvfs.h>
#include <unistd.h>

namespace marbletray {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

/// Reads one unsigned decimal number at `pos`, skipping spaces before it.
std::optional<quint64> nextNumber(QByteArrayView text, qsizetype& pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    quint64 value = 0;
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr == begin)
        return std::nullopt;
    // Moves past the number only, so the next call carries on from there: in " 12 7" from position
    // 0 it returns 12 and leaves `pos` at 3.
    pos += ptr - begin;
    return value;
}

} // namespace

// Reads until end of file instead of asking for the size first, since files in /proc report a size
// of 0. A file longer than `max` is cut there without an error, so callers choose a limit that
// covers the part they need.
std::optional<QByteArray> readSmallFile(const QString& path, qsizetype max, int* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    QByteArray bytes(max, Qt::Uninitialized);
    qsizetype filled = 0;
    // One read may return less than was asked for, so it repeats until the buffer is full or the
    // file ends.
    while (filled < max) {
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(max - filled));
        if (n < 0) {
            // A signal arrived before any data did; the read is simply tried again.
            if (errno == EINTR)
                continue;
            // Saved before close(), which may overwrite errno.
            if (error)
                *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

SystemSampler::SystemSampler(QString procRoot, QString diskPath)
    : m_procRoot(std::move(procRoot))
    , m_diskPath(std::move(diskPath))
{}

std::optional<CpuTicks> SystemSampler::parseStat(QByteArrayView text)
{
    // The first line is the sum of all processors: "cpu  user nice system idle iowait irq
    // softirq steal guest guest_nice". Old kernels stop after idle or iowait.
    if (!text.startsWith("cpu "))
        return std::nullopt;
    const qsizetype lineEnd = text.indexOf('\n');
    const QByteArrayView line = lineEnd < 0 ? text : text.first(lineEnd);
    // Just behind "cpu"; nextNumber() skips the blanks that follow.
    qsizetype pos = 3;
    quint64 fields[8] = {};
    int count = 0;
    // Stops after steal. The kernel already counts guest time in user and nice, so adding the
    // guest fields would count it twice.
    for (; count < 8; ++count) {
        const std::optional<quint64> value = nextNumber(line, pos);
        if (!value)
            break;
        fields[count] = *value;
    }
    // The first four fields are required and later ones stay 0: "cpu  10 0 5 100" is accepted with
    // iowait to steal at 0, "cpu  10 0 5" is not.
    if (count < 4)
        return std::nullopt;
    return CpuTicks{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
}

// Finds the two lines by name, in either order, and stops reading once it has both.
std::optional<MemoryInfo> SystemSampler::parseMeminfo(QByteArrayView text)
{
    std::optional<quint64> total;
    std::optional<quint64> available;
    qsizetype start = 0;
    while (start < text.size() && !(total && available)) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView name = line.first(colon);
        std::optional<quint64>* target = name == "MemTotal"       ? &total
                                         : name == "MemAvailable" ? &available
                                                                  : nullptr;
        if (target == nullptr)
            continue;
        qsizetype pos = colon + 1;
        // Stops at the unit behind the number: "MemTotal:  16384 kB" gives 16384, stored below as
        // 16777216 bytes.
        const std::optional<quint64> kib = nextNumber(line, pos);
        // Values are in kiB; a number too large to be bytes is not a reading.
        if (!kib || *kib > std::numeric_limits<quint64>::max() / 1024)
            return std::nullopt;
        *target = *kib * 1024;
    }
    if (!total || !available)
        return std::nullopt;
    return MemoryInfo{*available, *total};
}

std::optional<CpuTicks> SystemSampler::readCpuTicks(int* error) const
{
    // The aggregate line comes first: a page is plenty however many processors there are.
    const std::optional<QByteArray> text = readSmallFile(m_procRoot + QStringLiteral("/stat"), 4096, error);
    if (!text)
        return std::nullopt;
    std::optional<CpuTicks> ticks = parseStat(*text);
    if (!ticks && error)
        *error = EINVAL;
    return ticks;
}

std::optional<MemoryInfo> SystemSampler::readMemory(int* error) const
{
    const std::optional<QByteArray> text =
        readSmallFile(m_procRoot + QStringLiteral("/meminfo"), 16384, error);
    if (!text)
        return std::nullopt;
    std::optional<MemoryInfo> memory = parseMeminfo(*text);
    if (!memory && error)
        *error = EINVAL;
    return memory;
}

std::optional<DiskSpace> SystemSampler::readDisk(int* error) const
{
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(m_diskPath).constData(), &fs) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    // statvfs counts blocks in units of f_frsize; f_bsize steps in when that is 0. With a unit of
    // 4096, 1000 blocks are 4096000 bytes.
    const quint64 unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    // f_bavail leaves out the blocks reserved for root, unlike f_bfree. The casts come before the
    // multiplication so that it is done in 64 bits.
    return DiskSpace{static_cast<quint64>(fs.f_bavail) * unit, static_cast<quint64>(fs.f_blocks) * unit};
}

quint64 SystemSampler::physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell, so 0 here means unknown.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<quint64>(pages) * static_cast<quint64>(pageSize);
}

} // namespace marbletray
