#pragma once

#include <QString>
#include <QUrl>

namespace marbletray {

/// Why the desktop could not open an item or start an application, sorted by what the user
/// can do about it, with the desktop's own words beside.
struct OpenFailure
{
    enum class Cause
    {
        /// No application is set to take the address's scheme or the file's type.
        NoApplication,
        /// The application runs in a terminal, and no terminal program was found.
        NeedsTerminal,
        /// The file or folder is not there, or the application's entry is gone.
        Gone,
        /// We do not open this (a slot's address that is not http or https, or no address).
        Refused,
        /// A link's address is none we can open (not an address, no scheme, a script):
        /// `reason` says what is wrong with it.
        InvalidAddress,
        /// Anything else: `reason` says what.
        Other,
    };

    Cause cause = Cause::Other;
    /// What was opened; empty when an application was started on its own.
    QUrl url;
    /// The application that was to open it, or was started, when known (its name).
    QString application;
    /// The desktop's own words (or ours, for `Refused` and `InvalidAddress`): what the log says.
    QString reason;
    /// What could not be opened is a folder.
    bool folder = false;
};

} // namespace marbletray
