#pragma once

#include "widgets/SystemInfoManager.h"

#include <QWidget>

#include <map>

namespace marbletray {

class WidgetStyleCard;

/// The system meter's options: its caption and, while the meter is on, one card per display
/// style with a preview drawn from fixed sample values. Follows the service in place and
/// writes only a changed style.
class SystemInfoPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemInfoPanel)

public:
    explicit SystemInfoPanel(SystemInfoManager& manager, QWidget* parent = nullptr);

    /// The values every preview shows: 38 % load, 6.5 of 16 GB free, 200 of 500 GB free.
    static const SystemInfoData& sampleSystemInfo();
    /// The styles offered, in card order.
    static const std::vector<SystemInfoDisplayMode>& styles();

private:
    void refresh();
    void choose(SystemInfoDisplayMode mode);

    SystemInfoManager& m_manager;
    QWidget* m_options = nullptr;
    std::map<SystemInfoDisplayMode, WidgetStyleCard*> m_cards;
};

} // namespace marbletray
