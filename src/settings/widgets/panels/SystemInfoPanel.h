#pragma once

#include "widgets/SystemInfoManager.h"

#include <QWidget>

namespace marbletray {

/// The system meter's options: its caption and, while the meter is on, one card per display
/// style with a preview drawn from fixed sample values. Follows the service in place and
/// writes only a changed style.
class SystemInfoPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemInfoPanel)

public:
    explicit SystemInfoPanel(SystemInfoManager& manager, QWidget* parent = nullptr);

private:
    void refresh();

    SystemInfoManager& m_manager;
    QWidget* m_options = nullptr;
};

} // namespace marbletray
