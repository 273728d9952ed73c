#pragma once

#include <QString>

namespace marbletray {

/// The folders of this user that hold the user's data outside the settings document
/// (backups of the link tree) and sockets and locks; those the program makes only this user
/// may enter.
class PrivateFolder final
{
public:
    enum class Links
    {
        /// A folder of the user's data: a symbolic link at its name, to a folder of the
        /// user's (one they moved elsewhere), will do, and that folder keeps its mode: the
        /// files written into it are for the user alone anyway.
        Follow,
        /// Sockets and locks, in a shared place (the temporary directory): a link is never
        /// ours, and a folder that others may write into is refused, not tightened, since
        /// what they may have put into it meanwhile would stay.
        Refuse,
    };

    /// Makes sure `path` is a folder of this user: creates it (and its missing parents) with
    /// mode 0700, whatever the umask. An existing folder at `path` itself is made 0700 (a
    /// folder of ours left open by an earlier version), unless others may write into it
    /// (`Refuse`); a folder reached through a link keeps its mode. False, with `error` set
    /// when given, when it is not a folder, belongs to another user, may be written into by
    /// others (`Refuse`) or cannot be made private.
    static bool ensure(const QString& path, Links links = Links::Follow, QString* error = nullptr);

    /// Whether `path` is a folder of this user that nobody else may enter: owned by the
    /// user, mode 0700 (the rule of the XDG runtime folder).
    static bool isPrivate(const QString& path);
};

} // namespace marbletray
