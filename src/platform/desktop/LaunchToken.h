#pragma once

#include <QString>

#include <optional>

namespace marbletray {

/// What the desktop hands a program it starts, so that the program's window may come to the
/// front although the user was last in another one (window managers refuse that to a
/// program without proof of a recent user action): the X11 startup notification id
/// (`DESKTOP_STARTUP_ID`, which ends in "_TIME" and the X server time of the user's click)
/// and the Wayland activation token (`XDG_ACTIVATION_TOKEN`). Either or both may be empty.
struct LaunchToken
{
    /// No id or token is longer: a longer one is not taken (it would not fit the messages
    /// that carry it).
    static constexpr qsizetype maxLength = 1024;

    QString startupId;
    QString activationToken;

    bool isEmpty() const { return startupId.isEmpty() && activationToken.isEmpty(); }

    /// The tokens this process was started with. Read it before the application object
    /// exists: Qt's platform plugin takes them out of the environment for its own first
    /// window.
    static LaunchToken fromEnvironment();
    /// `value` when it can be a token: not empty, at most `maxLength` long, no control
    /// characters; else empty.
    static QString accepted(const QString& value);

    /// The X server time of the user's action in the startup id ("…_TIME<decimal>"); none
    /// when it has none.
    std::optional<quint32> userTime() const;
};

} // namespace marbletray
