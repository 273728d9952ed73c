/*
 * Builds a panel with a caption column only; it keeps no state and connects no signals.
 */
#include "settings/widgets/panels/NetworkPanel.h"

#include "settings/widgets/WidgetPanels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

NetworkPanel::NetworkPanel(QWidget* parent)
    : QWidget(parent)
{
    WidgetPanelParts::column(this, "networkPanel", "network.subtitle");
}

} // namespace marbletray
