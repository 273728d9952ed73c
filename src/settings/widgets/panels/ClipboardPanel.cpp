/*
 * Shows the clipboard widget's colour picker and keeps it level with the service. A picked key
 * goes through chooseColor() to the manager, and the mark follows the manager's iconColorChanged.
 */
#include "settings/widgets/panels/ClipboardPanel.h"

#include "settings/widgets/WidgetColorPicker.h"
#include "settings/widgets/WidgetPanels.h"
#include "widgets/ClipboardManager.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

ClipboardPanel::ClipboardPanel(ClipboardManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QVBoxLayout* layout = WidgetPanelParts::column(this, "clipboardPanel", "clipboard.subtitle");

    m_picker = new WidgetColorPicker(
        m_manager.iconColor(), [this](const QString& key) { chooseColor(key); }, this);
    layout->addWidget(m_picker);
    // The signals below report changes only, so the starting visibility is read here.
    m_picker->setVisible(m_manager.isEnabled());

    connect(&m_manager, &ClipboardManager::isEnabledChanged, m_picker, &QWidget::setVisible);
    connect(&m_manager, &ClipboardManager::iconColorChanged, m_picker, &WidgetColorPicker::setSelectedKey);
}

// Runs as the picker's callback; the key is compared with the service's current colour, not with
// the picker's mark.
void ClipboardPanel::chooseColor(const QString& key)
{
    // The marked swatch clicked again is no change: nothing is stored, no sync is scheduled.
    if (key == m_manager.iconColor())
        return;
    m_manager.setIconColor(key);
}

} // namespace marbletray
