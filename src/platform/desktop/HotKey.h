#pragma once

#include "platform/desktop/KeyCodes.h"

#include <QObject>

namespace marbletray {

/// A system-wide key combination. Registering replaces any earlier registration.
class HotKey : public QObject
{
    Q_OBJECT

public:
    /// Why the last registration did not take.
    enum class Failure
    {
        None,      ///< registered, or nothing asked for
        Refused,   ///< no Ctrl, Alt or Super, or a key we do not know
        Taken,     ///< another program holds the combination
        NoSuchKey, ///< the keyboard layout has no key for it
        NoDisplay, ///< no X11 display: nothing can be grabbed here
        Other,     ///< the display refused it for another reason
    };

    using QObject::QObject;

    /// Grabs `shortcut` for the whole desktop. False (logged, with `failure()` set) when it
    /// cannot be grabbed: refused combination, key held by another program, or no X11
    /// display.
    virtual bool registerShortcut(const Shortcut& shortcut) = 0;
    /// Releases the grab; harmless when nothing is registered.
    virtual void unregisterShortcut() = 0;
    virtual bool isRegistered() const = 0;
    /// Why the last `registerShortcut` failed; `None` after a success or an unregister.
    Failure failure() const { return m_failure; }

Q_SIGNALS:
    /// The registered combination was pressed.
    void fired();
    /// A registration was made, refused or dropped: `isRegistered()` and `failure()` may
    /// have changed. Also after a keyboard-layout change, when the combination is grabbed
    /// again on its new keys (or cannot be).
    void statusChanged();

protected:
    /// Records the outcome of a registration or an unregistration and tells.
    void setFailure(Failure failure)
    {
        m_failure = failure;
        Q_EMIT statusChanged();
    }

private:
    Failure m_failure = Failure::None;
};

} // namespace marbletray
