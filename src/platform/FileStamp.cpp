/*
 * Turns stat results into comparable stamps, by path or by open descriptor. Both ways share one
 * conversion, so their stamps can be compared.
 */
#include "platform/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace marbletray {
namespace {

FileStamp fromStat(const struct stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<quint64>(st.st_dev);
    stamp.inode = static_cast<quint64>(st.st_ino);
    stamp.size = static_cast<qint64>(st.st_size);
    // Seconds and nanoseconds in one number: 5 s and 20 ns give 5000000020.
    stamp.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp FileStamp::ofPath(const QString& path)
{
    struct stat st = {};
    const QByteArray encoded = QFile::encodeName(path);
    // Any failure, not just a missing file, yields the default stamp with exists false.
    if (path.isEmpty() || ::stat(encoded.constData(), &st) != 0) {
        return {};
    }
    return fromStat(st);
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return {};
    }
    return fromStat(st);
}

QString FileStamp::toString() const
{
    if (!exists) {
        return QStringLiteral("(absent)");
    }
    return QStringLiteral("%1:%2 %3 o %4 ns").arg(device).arg(inode).arg(size).arg(mtimeNs);
}

} // namespace marbletray
