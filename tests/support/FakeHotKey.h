#pragma once

#include "platform/desktop/HotKey.h"

#include <optional>

namespace marbletray::test {

/// A hot key that another program may hold: registering fails with `Taken` while `held`
/// is true, as the X server refuses a grab another client has.
class FakeHotKey final : public HotKey
{
public:
    bool held = false;
    std::optional<Shortcut> registered;
    int attempts = 0;

    bool registerShortcut(const Shortcut& shortcut) override
    {
        ++attempts;
        registered.reset();
        if (held) {
            setFailure(Failure::Taken);
            return false;
        }
        registered = shortcut;
        setFailure(Failure::None);
        return true;
    }
    void unregisterShortcut() override
    {
        registered.reset();
        setFailure(Failure::None);
    }
    bool isRegistered() const override { return registered.has_value(); }
    /// The keyboard layout changed and the combination could not be had again there.
    void loseKey()
    {
        registered.reset();
        setFailure(Failure::NoSuchKey);
    }
};

} // namespace marbletray::test
