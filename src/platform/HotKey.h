#pragma once

#include "platform/KeyCodes.h"

#include <QObject>

namespace marbletray {

/// A system-wide key combination. Registering replaces any earlier registration.
class HotKey : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Grabs `shortcut` for the whole desktop. False (logged) when it cannot be grabbed:
    /// refused combination, key held by another program, or no X11 display.
    virtual bool registerShortcut(const Shortcut& shortcut) = 0;
    /// Releases the grab; harmless when nothing is registered.
    virtual void unregisterShortcut() = 0;
    virtual bool isRegistered() const = 0;

Q_SIGNALS:
    /// The registered combination was pressed.
    void fired();
};

} // namespace marbletray
