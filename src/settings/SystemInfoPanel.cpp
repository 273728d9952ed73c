/*
 * Builds a column of style cards for the system meter and keeps their marks in step with the
 * manager. A click goes through choose to the manager, and the marks are set in refresh, which
 * runs once at construction and again on displayModeChanged. The manager is held by reference and
 * must outlive the panel.
 */
#include "settings/SystemInfoPanel.h"

#include "menu/SystemInfoRowView.h"
#include "settings/WidgetPanels.h"
#include "settings/WidgetStyleCard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {

SystemInfoPanel::SystemInfoPanel(SystemInfoManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("systemInfoPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* subtitle = WidgetPanelParts::captionLabel("systemInfo.subtitle", this);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    layout->addWidget(subtitle);

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("optionsWidget"));
    auto* options = new QVBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    auto* title = new QLabel(qtTrId("widget.displayLabel"), m_options);
    title->setTextFormat(Qt::PlainText);
    options->addWidget(title);
    // A mode must appear once in styles(): the map would refuse a second card for it, and refresh
    // would then never mark that card.
    for (SystemInfoDisplayMode mode : styles()) {
        auto* preview = new SystemInfoRowView(m_manager, mode, sampleSystemInfo());
        // The card reparents the preview into its own frame, so the preview needs no parent here.
        auto* card = new WidgetStyleCard(preview, false, m_options);
        card->setObjectName(QStringLiteral("systemInfoStyleCard_") + rawValue(mode));
        connect(card, &QAbstractButton::clicked, this, [this, mode] { choose(mode); });
        options->addWidget(card);
        m_cards.emplace(mode, card);
    }
    layout->addWidget(m_options);
    // Needed before any signal arrives, to set the first visibility and mark.
    refresh();
    connect(&m_manager, &SystemInfoManager::displayModeChanged, this, &SystemInfoPanel::refresh);
}

const SystemInfoData& SystemInfoPanel::sampleSystemInfo()
{
    static const SystemInfoData sample{38.0, 6500000000ULL, 16000000000ULL, 200000000000ULL, 500000000000ULL};
    return sample;
}

const std::vector<SystemInfoDisplayMode>& SystemInfoPanel::styles()
{
    static const std::vector<SystemInfoDisplayMode> order{SystemInfoDisplayMode::Discreet,
                                                          SystemInfoDisplayMode::Terminal};
    return order;
}

void SystemInfoPanel::refresh()
{
    m_options->setVisible(m_manager.isEnabled());
    // Goes over all cards so that the old mark is cleared in the same pass that sets the new one.
    for (const auto& [mode, card] : m_cards)
        card->setSelected(mode == m_manager.displayMode());
}

void SystemInfoPanel::choose(SystemInfoDisplayMode mode)
{
    // The marked card clicked again stores nothing and schedules no sync.
    if (mode == m_manager.displayMode())
        return;
    // No card is marked here, so the marks follow what the manager reports and not the click.
    m_manager.setDisplayMode(mode);
}

} // namespace marbletray
