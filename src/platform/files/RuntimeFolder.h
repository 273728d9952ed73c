#pragma once

#include <QString>

namespace marbletray {

/// Where this user's sockets and locks live: `$XDG_RUNTIME_DIR` when it is what the XDG
/// rule says it must be (a folder owned by the user, mode 0700), else a private folder of
/// our own in the temporary directory, else (when someone else made that one first) a
/// private folder in the user's cache folder. A folder that others may enter is never
/// used: another user could hold our lock or answer on our socket there.
class RuntimeFolder final
{
public:
    /// The folder, or empty when no private one can be had; then `why` (when given) says
    /// what was tried and why each place would not do.
    static QString path(QString* why = nullptr);
};

} // namespace marbletray
