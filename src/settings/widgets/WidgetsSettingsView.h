#pragma once

#include "settings/widgets/WidgetServices.h"
#include "widgets/WidgetType.h"

#include <QParallelAnimationGroup>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QFrame;
class QLabel;
class QScrollArea;

namespace marbletray {

class LinkStore;
class SwitchButton;
class WidgetCard;
class WidgetReorderController;
class WidgetSidebarRow;

/// The settings pane of the menu's eight widgets, in one of three forms:
/// - the sidebar list: one compact row per widget in the user's order; a click selects the
///   widget, a switch turns it on or off, a drag reorders;
/// - the detail: the header (icon, title, switch), the widget's option panel and, while the
///   widget is on, its menu-bar-only switch; one instance follows `setFocused`;
/// - the card list: one card per widget, at most one open, also reordered by dragging.
/// It keeps no settings of its own: it reads and writes the widget services and follows
/// their signals in place (rows and cards are moved, never rebuilt). The option panels come
/// from a factory the host sets. Main thread only.
class WidgetsSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetsSettingsView)

public:
    enum class Form
    {
        Sidebar,
        Detail,
        Cards
    };
    /// Makes the option panel of a widget kind, or null when there is none.
    using PanelFactory = std::function<QWidget*(WidgetType kind, QWidget* parent)>;

    /// A pane on the shared widget services.
    WidgetsSettingsView(Form form, LinkStore& store, QWidget* parent = nullptr);
    WidgetsSettingsView(Form form, LinkStore& store, const WidgetServices& services,
                        QWidget* parent = nullptr);
    ~WidgetsSettingsView() override;

    /// How long a reorder slides the rows or cards to their new places.
    static constexpr int slideMs = 200;

    Form form() const { return m_form; }
    /// Whether rows or cards are still sliding to the places of a new order.
    bool isSliding() const { return m_slide.state() == QAbstractAnimation::Running; }
    LinkStore& store() const { return m_store; }
    const WidgetServices& services() const { return m_services; }
    /// Where the option panels come from; without one the detail and the cards show none.
    void setPanelFactory(PanelFactory factory);
    WidgetReorderController& reorder() const { return *m_reorder; }
    /// The kinds in the order their rows or cards stand.
    std::vector<WidgetType> shownOrder() const;

    // ---- Sidebar ---------------------------------------------------------------------------
    std::optional<WidgetType> selection() const { return m_selection; }
    /// The host's selection (marks the row; tells nobody).
    void setSelection(std::optional<WidgetType> selection);
    std::optional<WidgetType> hoveredWidget() const { return m_hovered; }
    WidgetSidebarRow* row(WidgetType kind) const;

    // ---- Detail ----------------------------------------------------------------------------
    std::optional<WidgetType> focused() const { return m_focused; }
    /// Shows another widget; the same widget again changes nothing (its panel stays).
    void setFocused(std::optional<WidgetType> kind);
    SwitchButton* detailSwitch() const { return m_detailSwitch; }
    SwitchButton* menuBarOnlySwitch() const { return m_menuBarOnlySwitch; }
    QWidget* menuBarOnlyRow() const { return m_menuBarOnlyRow; }
    QLabel* detailTitle() const { return m_detailTitle; }
    QWidget* detailPanel() const { return m_detailPanel; }

    // ---- Cards -----------------------------------------------------------------------------
    WidgetCard* card(WidgetType kind) const;
    std::optional<WidgetType> expandedWidget() const { return m_expanded; }
    /// Opens the card of `kind`, or closes it when it is the open one.
    void toggleExpanded(WidgetType kind);

Q_SIGNALS:
    /// A sidebar row was clicked; `selection()` already holds `kind`.
    void widgetSelected(WidgetType kind);
    /// A switch turned `kind` on (after the service's setting changed).
    void widgetActivated(WidgetType kind);

private:
    void buildList();
    void buildDetail();
    /// Moves the rows or cards into the service's order (no widget is rebuilt).
    void placeItems();
    /// Slides the items that moved from where they were (`before`) to their new places.
    void slideToPlaces(const std::map<QWidget*, QPoint>& before);
    void switchToggled(WidgetType kind, bool on);
    void hoverChanged(WidgetType kind, bool entered);
    void refreshDetail();
    QWidget* makePanel(WidgetType kind, QWidget* parent);

    Form m_form;
    LinkStore& m_store;
    WidgetServices m_services;
    WidgetReorderController* m_reorder;
    PanelFactory m_panelFactory;
    bool m_loggedMissingPanels = false;

    QBoxLayout* m_list = nullptr;
    std::map<WidgetType, QWidget*> m_items;
    QParallelAnimationGroup m_slide;
    std::optional<WidgetType> m_selection;
    std::optional<WidgetType> m_hovered;
    std::optional<WidgetType> m_expanded;

    std::optional<WidgetType> m_focused;
    QScrollArea* m_detailScroll = nullptr;
    QBoxLayout* m_detailColumn = nullptr;
    QLabel* m_detailIcon = nullptr;
    QLabel* m_detailTitle = nullptr;
    SwitchButton* m_detailSwitch = nullptr;
    QPointer<QWidget> m_detailPanel;
    QFrame* m_menuBarOnlyDivider = nullptr;
    QWidget* m_menuBarOnlyRow = nullptr;
    SwitchButton* m_menuBarOnlySwitch = nullptr;
};

} // namespace marbletray
