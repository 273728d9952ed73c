#include "settings/NetworkPanel.h"

#include "settings/WidgetPanels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

NetworkPanel::NetworkPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("networkPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* subtitle = WidgetPanelParts::captionLabel("network.subtitle", this);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    layout->addWidget(subtitle);
}

} // namespace marbletray
