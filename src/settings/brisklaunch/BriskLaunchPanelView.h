#pragma once

#include "launch/BriskLaunchApp.h"
#include "settings/brisklaunch/BriskLaunchAddWebView.h"
#include "settings/brisklaunch/BriskLaunchLinkSection.h"
#include "settings/brisklaunch/BriskLaunchWebSheet.h"
#include "settings/brisklaunch/DesktopAppChooser.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;

namespace marbletray {

class BriskLaunchManager;
class BriskLaunchSlotView;
class LinkStore;
struct DesktopAppEntry;

/// The option panel of the brisk-launch widget: the five slot tiles and, for one slot at a
/// time, the web-link sheet or the application chooser. It keeps no data: each gesture on a
/// tile becomes one call of the brisk-launch manager, and the tiles follow the manager's
/// slots in place.
class BriskLaunchPanelView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchPanelView)

public:
    explicit BriskLaunchPanelView(LinkStore& store, QWidget* parent = nullptr);
    ~BriskLaunchPanelView() override;

    /// The web links of `links`, one section per group that holds some directly, depth-first
    /// in tree order, top level first. Only http and https links are offered.
    static std::vector<BriskLaunchLinkSection> groupedURLLinks(const std::vector<LinkItem>& links);

    BriskLaunchSlotView* tile(int index) const;
    /// The open web-link sheet and the slot it works on, if any.
    BriskLaunchAddWebView* webSheet() const { return m_webSheet; }
    const std::optional<BriskLaunchWebSheet>& webSheetSlot() const { return m_webSheetSlot; }
    /// The open application chooser, if any.
    DesktopAppChooser* appChooser() const { return m_appChooser; }

    /// Opens the web-link sheet for `index`: adding when the slot is empty, else editing it.
    void openWebSheet(int index);
    /// Opens the application chooser for `index`.
    void openAppChooser(int index);

private:
    void refreshSlots();
    void refreshEnabled();
    void commitWebSheet(const BriskLaunchAddWebView::Values& values);
    void commitApp(int index, const std::optional<BriskLaunchApp>& openedWith, const DesktopAppEntry& entry);

    LinkStore& m_store;
    BriskLaunchManager& m_manager;
    QLabel* m_subtitle = nullptr;
    QWidget* m_row = nullptr;
    QLabel* m_hint = nullptr;
    std::array<BriskLaunchSlotView*, 5> m_tiles{};
    QPointer<BriskLaunchAddWebView> m_webSheet;
    std::optional<BriskLaunchWebSheet> m_webSheetSlot;
    QPointer<DesktopAppChooser> m_appChooser;
};

} // namespace marbletray
