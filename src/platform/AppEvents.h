#pragma once

#include <QObject>

namespace marbletray {

/// The application's notifications: one signal per notification name, emitted on the main
/// thread; connections are direct, so posting is synchronous. A poster that changes a
/// stored setting writes it first and emits afterwards.
class AppEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppEvents)

public:
    static AppEvents& instance();

Q_SIGNALS:
    /// The debug-mode switch has flipped; every debug-aware key now names the other data set.
    void debugModeChanged();
    /// A setting that travels in the export file changed.
    void syncableSettingsChanged();

private:
    AppEvents() = default;
};

} // namespace marbletray
