/*
 * Turns a socket's path into one short enough for a socket address. The constructor does all the
 * work and leaves either the path or an error; the folder's descriptor must stay open while the
 * short form is in use, because that form names it by number.
 */
#include "platform/files/SocketPath.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace marbletray {

SocketPath::SocketPath(const QString& path)
{
    const QByteArray whole = QFile::encodeName(path);
    if (whole.size() <= maxBytes) {
        m_native = whole;
        return;
    }
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    m_folderFd = ::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        const int error = errno;
        m_error = QStringLiteral("cannot open the folder of %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    // With descriptor 12 the prefix takes 17 bytes, which leaves 90 for the name.
    const QByteArray through = "/proc/self/fd/" + QByteArray::number(m_folderFd) + '/' + name;
    if (through.size() > maxBytes) {
        m_error = QStringLiteral("the name of %1 is too long for a socket").arg(path);
        return;
    }
    m_native = through;
}

SocketPath::~SocketPath()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

QString SocketPath::name() const
{
    return QFile::decodeName(m_native);
}

} // namespace marbletray
