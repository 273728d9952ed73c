#pragma once

#include "widgets/SystemInfoManager.h"

#include <QWidget>

#include <optional>

namespace marbletray {

/// The system-load row: a processor gauge on the left, a memory gauge on the right, each a
/// label, a tick bar and a value. Repaints in place whenever its service publishes a
/// sample or a new display mode; blank before the first sample.
class SystemInfoRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemInfoRowView)

public:
    static constexpr int rowHeight = 28;

    /// The live row of `manager`.
    explicit SystemInfoRowView(SystemInfoManager& manager, QWidget* parent = nullptr);
    /// A preview: draws `previewMode` and `previewInfo` where given, the manager's otherwise.
    SystemInfoRowView(SystemInfoManager& manager, std::optional<SystemInfoDisplayMode> previewMode,
                      std::optional<SystemInfoData> previewInfo, QWidget* parent = nullptr);

    SystemInfoDisplayMode mode() const;
    std::optional<SystemInfoData> info() const;
    /// The tint of the processor bar at `cpuPercent` in `mode`.
    static QColor cpuTint(double cpuPercent, SystemInfoDisplayMode mode);
    /// Repaints counted since construction; for tests.
    int paintCount() const { return m_paintCount; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SystemInfoManager& m_manager;
    std::optional<SystemInfoDisplayMode> m_previewMode;
    std::optional<SystemInfoData> m_previewInfo;
    int m_paintCount = 0;
};

} // namespace marbletray
