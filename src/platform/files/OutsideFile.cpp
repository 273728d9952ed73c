#include "platform/files/OutsideFile.h"

#include "platform/files/FileStamp.h"
#include "platform/files/NativePath.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace marbletray {
namespace {

QString outsideErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

/// Closes a descriptor when it goes.
struct OutsideDescriptor
{
    int fd = -1;
    ~OutsideDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

OutsideFile::Read outsideFailure(QString error)
{
    OutsideFile::Read result;
    result.error = std::move(error);
    return result;
}

OutsideFile::Read refusedOutside(const QString& path, const FileStamp& stamp)
{
    OutsideFile::Read result = outsideFailure(
        QStringLiteral("%1 is not a regular file (%2)").arg(path, FileStamp::kindName(stamp.kind)));
    result.notRegular = true;
    return result;
}

OutsideFile::Read oversizedOutside(const QString& path, qint64 maxBytes)
{
    OutsideFile::Read result =
        outsideFailure(QStringLiteral("%1: larger than %2 bytes").arg(path, QString::number(maxBytes)));
    result.tooLarge = true;
    return result;
}

} // namespace

OutsideFile::Read OutsideFile::read(const QString& path, qint64 maxBytes)
{
    return read(QFile::encodeName(path), maxBytes);
}

OutsideFile::Read OutsideFile::read(const QByteArray& encoded, qint64 maxBytes)
{
    const QString path = NativePath::display(encoded);
    // The system ends a path at its first NUL: it would open the file named by what comes before.
    if (encoded.contains('\0'))
        return outsideFailure(QStringLiteral("Cannot open %1: the name holds a NUL character").arg(path));
    // What the path leads to is looked at before it is opened (an O_PATH descriptor opens
    // nothing): opening a device can have effects of its own.
    {
        OutsideDescriptor target{::open(encoded.constData(), O_PATH | O_CLOEXEC)};
        if (target.fd < 0)
            return outsideFailure(QStringLiteral("Cannot open %1: %2").arg(path, outsideErrorText(errno)));
        const FileStamp stamp = FileStamp::ofDescriptor(target.fd);
        if (stamp.exists && !stamp.isRegular())
            return refusedOutside(path, stamp);
    }
    // Non-blocking, should a FIFO have taken the file's place since: its open would wait for
    // a writer. What was opened is looked at again on the descriptor.
    OutsideDescriptor file{::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0)
        return outsideFailure(QStringLiteral("Cannot open %1: %2").arg(path, outsideErrorText(errno)));
    const FileStamp stamp = FileStamp::ofDescriptor(file.fd);
    if (!stamp.exists)
        return outsideFailure(QStringLiteral("Cannot stat %1: %2").arg(path, outsideErrorText(errno)));
    if (!stamp.isRegular())
        return refusedOutside(path, stamp);
    if (stamp.size > maxBytes)
        return oversizedOutside(path, maxBytes);
    QByteArray bytes;
    bytes.reserve(qsizetype(stamp.size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return outsideFailure(QStringLiteral("Cannot read %1: %2").arg(path, outsideErrorText(errno)));
        }
        bytes.append(buffer, n);
        // The file may grow while it is read.
        if (bytes.size() > maxBytes)
            return oversizedOutside(path, maxBytes);
    }
    Read result;
    result.data = std::move(bytes);
    return result;
}

} // namespace marbletray
