#include "platform/files/PrivateFile.h"

#include <QSaveFile>

namespace marbletray {

QString PrivateFile::write(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    // Set on the new file before it takes the name: the data is never readable by others,
    // whatever the mode of a file it replaces.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return error;
    }
    if (file.write(data) != data.size()) {
        const QString error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    return QString();
}

} // namespace marbletray
