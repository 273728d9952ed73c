/*
 * Builds stamps from `stat` data and puts them into words for logs. `ofPath` and `ofDescriptor`
 * differ only in the call that fills the `stat`; both convert through `fromStat`, so stamps of the
 * same unchanged file can be compared whichever way they were taken. A failed lookup gives a
 * default stamp, so absent stamps are equal to each other.
 */
#include "platform/files/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace marbletray {
namespace {

FileStamp::Kind kindOf(mode_t mode)
{
    // The mask drops the permission bits (0100644 becomes 0100000, a regular file), so a change of
    // mode alone leaves the stamp equal.
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileStamp::Kind::Regular;
    case S_IFDIR:
        return FileStamp::Kind::Directory;
    case S_IFLNK:
        return FileStamp::Kind::SymbolicLink;
    case S_IFIFO:
        return FileStamp::Kind::Fifo;
    case S_IFCHR:
    case S_IFBLK:
        return FileStamp::Kind::Device;
    case S_IFSOCK:
        return FileStamp::Kind::Socket;
    default:
        return FileStamp::Kind::Other;
    }
}

FileStamp fromStat(const struct stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.kind = kindOf(st.st_mode);
    stamp.device = static_cast<quint64>(st.st_dev);
    stamp.inode = static_cast<quint64>(st.st_ino);
    stamp.size = static_cast<qint64>(st.st_size);
    // Widened to 64 bits before multiplying, so the product does not overflow a 32-bit time: 5 s
    // and 20 ns give 5000000020.
    stamp.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp FileStamp::ofPath(const QString& path)
{
    struct stat st = {};
    const QByteArray encoded = QFile::encodeName(path);
    // Any failure counts as absent, so a caller cannot tell a missing file from one in a folder it
    // may not search.
    if (path.isEmpty() || ::lstat(encoded.constData(), &st) != 0) {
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
    QString text = QStringLiteral("%1:%2 %3 o %4 ns")
                       .arg(QString::number(device), QString::number(inode), QString::number(size),
                            QString::number(mtimeNs));
    // Only an unusual kind is named: the text for a FIFO ends in " (FIFO)".
    if (kind != Kind::Regular) {
        text += QStringLiteral(" (%1)").arg(kindName(kind));
    }
    return text;
}

QString FileStamp::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Regular:
        return QStringLiteral("regular file");
    case Kind::Directory:
        return QStringLiteral("folder");
    case Kind::SymbolicLink:
        return QStringLiteral("symbolic link");
    case Kind::Fifo:
        return QStringLiteral("FIFO");
    case Kind::Device:
        return QStringLiteral("device");
    case Kind::Socket:
        return QStringLiteral("socket");
    // Listed instead of a `default`, so that compilers can warn when a new kind has no case.
    case Kind::Other:
        break;
    }
    return QStringLiteral("special file");
}

} // namespace marbletray
