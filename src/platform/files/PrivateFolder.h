#pragma once

#include <QString>

namespace marbletray {

/// A folder that only this user may enter: what holds the user's data outside the settings
/// document (backups of the link tree) and what holds sockets and locks.
class PrivateFolder final
{
public:
    enum class Links
    {
        Follow, ///< a symbolic link to a folder of ours will do (a folder the user moved)
        Refuse, ///< in a shared place (the temporary directory) a link is never ours
    };

    /// Makes `path` private: creates it (and its missing parents) with mode 0700, or
    /// tightens an existing folder of ours to 0700. False, with `error` set when given,
    /// when it is not a folder, belongs to another user or cannot be made private.
    static bool ensure(const QString& path, Links links = Links::Follow, QString* error = nullptr);

    /// Whether `path` is a folder of this user that nobody else may enter: owned by the
    /// user, mode 0700 (the rule of the XDG runtime folder).
    static bool isPrivate(const QString& path);
};

} // namespace marbletray
