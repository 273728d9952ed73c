/*
 * The constructor leaves its whole set-up to one shared helper, given a name and a subtitle key.
 */
#include "settings/NetworkPanel.h"

#include "settings/WidgetPanels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

NetworkPanel::NetworkPanel(QWidget* parent)
    : QWidget(parent)
{
    WidgetPanelParts::column(this, "networkPanel", "network.subtitle");
}

} // namespace marbletray
