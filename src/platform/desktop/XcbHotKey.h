#pragma once

#include "platform/desktop/HotKey.h"

#include <memory>

namespace marbletray {

/// The global hot key on X11: a passive grab of the key on the root window (with the
/// NumLock and CapsLock variants), `BadAccess` checked. When the keyboard layout changes
/// the combination asked for is grabbed again on its new keys (`statusChanged`).
/// Where the application does not run on X11 nothing can be grabbed: registering fails and
/// says so in the log once.
class XcbHotKey final : public HotKey
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(XcbHotKey)

public:
    explicit XcbHotKey(QObject* parent = nullptr);
    ~XcbHotKey() override;

    bool registerShortcut(const Shortcut& shortcut) override;
    void unregisterShortcut() override;
    bool isRegistered() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace marbletray
