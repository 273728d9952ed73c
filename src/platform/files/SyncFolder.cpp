/*
 * Keeps the chosen sync folder in the settings and checks it afresh. Nothing is cached here: each
 * call of path reads the stored value again, and filePath hands out a name only after isAvailable
 * has passed.
 */
#include "platform/files/SyncFolder.h"

#include "platform/settings/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace marbletray {

SyncFolder::SyncFolder(Defaults& defaults)
    : m_defaults(defaults)
{}

std::optional<QString> SyncFolder::path() const
{
    const auto value = m_defaults.stringValue(QString::fromLatin1(pathKey));
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    return QDir::cleanPath(*value);
}

void SyncFolder::setPath(const std::optional<QString>& path)
{
    const QString key = QString::fromLatin1(pathKey);
    if (!path || path->isEmpty()) {
        m_defaults.remove(key);
    } else {
        // A relative choice is fixed against the working folder of this moment, so a later start
        // elsewhere still finds the same folder.
        m_defaults.setValue(key, QDir::cleanPath(QFileInfo(*path).absoluteFilePath()));
    }
}

bool SyncFolder::isAvailable()
{
    const auto folder = path();
    if (!folder) {
        return false;
    }
    const QByteArray encoded = QFile::encodeName(*folder);
    // access() rather than the permission bits: it accounts for read-only mounts.
    return QFileInfo(*folder).isDir() && ::access(encoded.constData(), W_OK | X_OK) == 0;
}

std::optional<QString> SyncFolder::filePath(const QString& fileName)
{
    if (!isAvailable()) {
        return std::nullopt;
    }
    return *path() + QLatin1Char('/') + fileName;
}

} // namespace marbletray
