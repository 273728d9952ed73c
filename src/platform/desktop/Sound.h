#pragma once

#include <QString>

namespace marbletray {

/// Event sounds of the desktop's sound theme (freedesktop sound naming), played without
/// waiting. Where no sound can play (no sound server, no theme) the failure is logged once
/// and nothing else happens.
class Sound
{
public:
    virtual ~Sound() = default;
    /// Plays the theme sound named `eventId` (e.g. "alarm-clock-elapsed"); returns at once.
    virtual void playEvent(const QString& eventId) = 0;

    /// The desktop's sound player (libcanberra).
    static Sound& desktop();
};

} // namespace marbletray
