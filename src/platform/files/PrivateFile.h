#pragma once

#include <QByteArray>
#include <QString>

namespace marbletray {

/// A file that only this user may read: copies of the user's data written where the user
/// chose.
class PrivateFile final
{
public:
    /// Replaces the file at `path` whole with `data`, mode 0600, or leaves it as it was.
    /// An empty text on success, else what failed, naming the path.
    static QString write(const QString& path, const QByteArray& data);
};

} // namespace marbletray
