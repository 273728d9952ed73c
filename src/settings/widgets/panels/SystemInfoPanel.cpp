/*
 * Lists the system meter's display styles as cards under a title, inside one block that is shown
 * or hidden as a whole. The cards get the manager themselves, so this class writes no style.
 */
#include "settings/widgets/panels/SystemInfoPanel.h"

#include "settings/widgets/WidgetPanels.h"
#include "settings/widgets/WidgetPreviews.h"
#include "settings/widgets/WidgetStyleCard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

SystemInfoPanel::SystemInfoPanel(SystemInfoManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QVBoxLayout* layout = WidgetPanelParts::column(this, "systemInfoPanel", "systemInfo.subtitle");

    // optionsBlock() returns the block and hands its layout back through this pointer, which the
    // title and cards need.
    QVBoxLayout* options = nullptr;
    m_options = WidgetPanelParts::optionsBlock(this, 8, &options);
    auto* title = new QLabel(qtTrId("widget.displayLabel"), m_options);
    title->setTextFormat(Qt::PlainText);
    options->addWidget(title);
    for (SystemInfoDisplayMode mode : WidgetPreviews::systemInfoStyleOrder()) {
        options->addWidget(WidgetPreviews::systemInfoStyleCard(mode, m_manager, m_options));
    }
    layout->addWidget(m_options);
    // Sets the starting visibility, before any signal has arrived.
    refresh();
    connect(&m_manager, &SystemInfoManager::displayModeChanged, this, &SystemInfoPanel::refresh);
}

void SystemInfoPanel::refresh()
{
    m_options->setVisible(m_manager.isEnabled());
}

} // namespace marbletray
