/*
 * Shows the widgets in one of three forms fixed at construction: sidebar rows, expandable cards,
 * or the details of one focused widget. Rows and cards are made once and kept by kind; when the
 * order service reports a new order they are moved within the layout and slide to their places.
 * Switch flips from each form meet in switchToggled, which writes to the service and then shows
 * what the service holds. Option panels come from a factory set by the host, which may arrive
 * after a widget was focused or a card opened.
 */
#include "settings/widgets/WidgetsSettingsView.h"

#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "settings/SwitchButton.h"
#include "settings/widgets/WidgetCard.h"
#include "settings/widgets/WidgetLook.h"
#include "settings/widgets/WidgetReorderController.h"
#include "settings/widgets/WidgetSidebarRow.h"
#include "views/TextStyles.h"
#include "widgets/WidgetOrderManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace marbletray {
namespace {

const Log widgetsSettingsViewLog("Settings");

} // namespace

WidgetsSettingsView::WidgetsSettingsView(Form form, LinkStore& store, QWidget* parent)
    : WidgetsSettingsView(form, store, WidgetServices::shared(), parent)
{}

// The reorder controller is made before the lists because each row and card takes a reference to
// it. It works on the same order service that buildList listens to, so a new order set there comes
// back through placeItems.
WidgetsSettingsView::WidgetsSettingsView(Form form, LinkStore& store, const WidgetServices& services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_form(form)
    , m_store(store)
    , m_services(services)
    , m_reorder(new WidgetReorderController(services.order, this))
{
    // Just one branch runs, so the parts of the other forms are not built. Methods meant for one
    // form therefore check m_form or m_list before they touch anything.
    switch (form) {
    case Form::Sidebar:
        setObjectName(QStringLiteral("widgetsSidebarView"));
        buildList();
        break;
    case Form::Cards:
        setObjectName(QStringLiteral("widgetsCardsView"));
        buildList();
        break;
    case Form::Detail:
        setObjectName(QStringLiteral("widgetsDetailView"));
        buildDetail();
        break;
    }
}

WidgetsSettingsView::~WidgetsSettingsView()
{
    // The animations act on the rows and cards, so they are stopped and deleted before their
    // targets.
    m_slide.stop();
    m_slide.clear();
    // The rows and cards refer to the reorder controller: they go first.
    for (const auto& [kind, item] : m_items)
        delete item;
    // Emptied so that nothing running during the rest of the destruction finds a deleted item.
    m_items.clear();
}

// Also makes up for panels that could not be made earlier. Panels that already exist are kept,
// even if they came from a previous factory.
void WidgetsSettingsView::setPanelFactory(PanelFactory factory)
{
    m_panelFactory = std::move(factory);
    if (m_form == Form::Detail && m_focused && !m_detailPanel) {
        m_detailPanel = makePanel(*m_focused, m_detailScroll->widget());
        if (m_detailPanel) {
            // Index 0 is the header, so index 1 puts the panel below it and above the
            // menu-bar-only row.
            m_detailColumn->insertWidget(1, m_detailPanel);
            // Made after the pane was shown: a new child stays hidden until told.
            m_detailPanel->show();
        }
    }
    if (m_form == Form::Cards && m_expanded) {
        WidgetCard* open = card(*m_expanded);
        // A closed card needs nothing here: toggleExpanded asks for its panel when it opens.
        if (!open->panel())
            open->setPanel(makePanel(*m_expanded, open));
    }
}

// Gives null when there is no factory or when the factory has no panel for the kind, so callers
// must accept a widget without options.
QWidget* WidgetsSettingsView::makePanel(WidgetType kind, QWidget* parent)
{
    if (!m_panelFactory) {
        // Logged once for each view; otherwise every opened card or focused widget would repeat
        // the message.
        if (!m_loggedMissingPanels) {
            m_loggedMissingPanels = true;
            widgetsSettingsViewLog.notice(
                "Widget option panels are not available; showing %{public}s without options",
                WidgetTypes::rawValue(kind));
        }
        return nullptr;
    }
    QWidget* panel = m_panelFactory(kind, parent);
    // A name chosen by the factory is kept; the name made from the kind fills in for an empty one.
    if (panel)
        panel->setObjectName(panel->objectName().isEmpty()
                                 ? WidgetTypes::rawValue(kind) + QStringLiteral("Panel")
                                 : panel->objectName());
    return panel;
}

// ---- Lists ---------------------------------------------------------------------------------

void WidgetsSettingsView::buildList()
{
    const bool sidebar = m_form == Form::Sidebar;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sidebar ? 2 : 12);
    m_list = column;
    // The order should name each kind once, since m_items holds one item for each kind.
    for (WidgetType kind : m_services.order.order()) {
        if (sidebar) {
            auto* row = new WidgetSidebarRow(kind, m_services, *m_reorder, this);
            // The selection is updated before the signal goes out, so a listener already finds the
            // clicked row selected.
            connect(row, &WidgetSidebarRow::clicked, this, [this](WidgetType clicked) {
                setSelection(clicked);
                Q_EMIT widgetSelected(clicked);
            });
            // Hovering goes through the view rather than staying in the row, because just one row
            // at a time may show its handle.
            connect(row, &WidgetSidebarRow::hoverChanged, this, &WidgetsSettingsView::hoverChanged);
            connect(row, &WidgetSidebarRow::enableToggled, this, &WidgetsSettingsView::switchToggled);
            m_items[kind] = row;
            column->addWidget(row);
        } else {
            auto* card = new WidgetCard(kind, m_services, *m_reorder, this);
            connect(card, &WidgetCard::toggleRequested, this, &WidgetsSettingsView::toggleExpanded);
            connect(card, &WidgetCard::enableToggled, this, &WidgetsSettingsView::switchToggled);
            m_items[kind] = card;
            column->addWidget(card);
        }
    }
    // Takes up the spare height, so the items keep their own height at the top of the column.
    column->addStretch(1);
    connect(&m_services.order, &WidgetOrderManager::orderChanged, this, &WidgetsSettingsView::placeItems);
}

void WidgetsSettingsView::placeItems()
{
    if (!m_list)
        return;
    const std::vector<WidgetType> wanted = m_services.order.order();
    // An announcement that changes nothing on screen ends here and does not disturb a slide that
    // is still running.
    if (wanted == shownOrder())
        return;
    // Moved, not rebuilt: the row being dragged must live through its drag.
    std::map<QWidget*, QPoint> before;
    // Recorded before the layout changes. During a slide these are the positions in mid-movement,
    // so the next slide continues from where each item is seen.
    for (const auto& [kind, item] : m_items) {
        before.emplace(item, item->pos());
    }
    int index = 0;
    // After each step the items up to index are in their wanted places. From A B C to C A B, C is
    // found at 2 and moved to 0; A and B are then already at 1 and 2 and are not touched. A kind
    // without an item would make at throw.
    for (WidgetType kind : wanted) {
        QWidget* item = m_items.at(kind);
        if (m_list->indexOf(item) != index) {
            m_list->removeWidget(item);
            m_list->insertWidget(index, item);
        }
        ++index;
    }
    slideToPlaces(before);
}

void WidgetsSettingsView::slideToPlaces(const std::map<QWidget*, QPoint>& before)
{
    // Stopping leaves the items where they are, and clearing deletes the old animations, so two
    // slides never pull at the same item.
    m_slide.stop();
    m_slide.clear();
    const int duration = Motion::duration(slideMs);
    // Without motion, or while the view is not visible, the layout places the items by itself on
    // its next pass.
    if (duration <= 0 || !isVisible()) {
        return;
    }
    // The layout puts each item in its new place; each slides there from the old one.
    m_list->activate();
    for (const auto& [item, from] : before) {
        const QPoint to = item->pos();
        // Items that keep their place get no animation.
        if (from == to) {
            continue;
        }
        auto* slide = new QPropertyAnimation(item, "pos", &m_slide);
        slide->setStartValue(from);
        slide->setEndValue(to);
        slide->setDuration(duration);
        slide->setEasingCurve(QEasingCurve::InOutCubic);
        // The group owns the animation from here on and deletes it at the next clear.
        m_slide.addAnimation(slide);
        // Put back before the start, so the item is not seen at its goal first. An item going from
        // y 0 to y 80 is set to 80 by the layout, moved back to 0 here, and then slides to 80,
        // where the layout wants it.
        item->move(from);
    }
    m_slide.start();
}

// Reads the order from the layout itself, so it tells what is shown and not what the service
// wants. In the detail form there is no list and the result is empty.
std::vector<WidgetType> WidgetsSettingsView::shownOrder() const
{
    std::vector<WidgetType> shown;
    if (!m_list)
        return shown;
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget* item = m_list->itemAt(i)->widget();
        // The stretch at the end has no widget; its null matches no item and adds nothing.
        for (const auto& [kind, widget] : m_items) {
            if (widget == item)
                shown.push_back(kind);
        }
    }
    return shown;
}

// Null outside the sidebar form. The cast holds because buildList fills m_items with rows alone in
// that form; a kind without an item makes at throw.
WidgetSidebarRow* WidgetsSettingsView::row(WidgetType kind) const
{
    if (m_form != Form::Sidebar)
        return nullptr;
    return static_cast<WidgetSidebarRow*>(m_items.at(kind));
}

// The counterpart of row for the cards form, with the same conditions.
WidgetCard* WidgetsSettingsView::card(WidgetType kind) const
{
    if (m_form != Form::Cards)
        return nullptr;
    return static_cast<WidgetCard*>(m_items.at(kind));
}

// The value is stored in every form but drawn just in the sidebar. An empty selection equals no
// kind, so it clears all rows. No signal is sent; widgetSelected is kept for clicks by the user.
void WidgetsSettingsView::setSelection(std::optional<WidgetType> selection)
{
    m_selection = selection;
    if (m_form != Form::Sidebar)
        return;
    for (const auto& [kind, item] : m_items)
        static_cast<WidgetSidebarRow*>(item)->setSelected(selection == kind);
}

void WidgetsSettingsView::hoverChanged(WidgetType kind, bool entered)
{
    if (entered) {
        m_hovered = kind;
    } else if (m_hovered == kind) {
        // Another row may already have claimed the pointer: its enter came first.
        m_hovered.reset();
    }
    // Every row is told, and at most one matches. Rows whose state stays the same return at once,
    // so their fade is not restarted.
    for (const auto& [k, item] : m_items)
        static_cast<WidgetSidebarRow*>(item)->setHandleVisible(m_hovered == k);
}

void WidgetsSettingsView::toggleExpanded(WidgetType kind)
{
    if (m_form != Form::Cards)
        return;
    const std::optional<WidgetType> previous = m_expanded;
    // At most one card is open. With weather open, a toggle of weather closes it and leaves none;
    // a toggle of timer closes weather and opens timer.
    m_expanded = previous == kind ? std::nullopt : std::optional<WidgetType>(kind);
    if (previous)
        card(*previous)->setExpanded(false);
    if (m_expanded) {
        WidgetCard* open = card(*m_expanded);
        // The panel is made at the first opening and then stays with its card. If none could be
        // made, the next opening tries again.
        if (!open->panel())
            open->setPanel(makePanel(*m_expanded, open));
        open->setExpanded(true);
    }
}

void WidgetsSettingsView::switchToggled(WidgetType kind, bool on)
{
    // The result is not needed: when the service already had this value nothing is written, and
    // the refresh below still brings the switch in line.
    m_services.setEnabled(kind, on);
    // The switches show the service's value, whether or not it changed.
    if (m_form == Form::Sidebar)
        row(kind)->refresh();
    else if (m_form == Form::Cards)
        card(kind)->refresh();
    else
        refreshDetail();
    // Sent for every flip to on, even if the service was on already; a flip to off sends nothing.
    if (on)
        Q_EMIT widgetActivated(kind);
}

// ---- Detail --------------------------------------------------------------------------------

void WidgetsSettingsView::buildDetail()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_detailScroll = new QScrollArea(this);
    m_detailScroll->setObjectName(QStringLiteral("widgetDetailScrollArea"));
    // Lets the content follow the width of the area, so the wrapping label adapts instead of
    // causing sideways scrolling.
    m_detailScroll->setWidgetResizable(true);
    m_detailScroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_detailScroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("widgetDetailContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Kept because panels are inserted into this column later, each time at index 1.
    m_detailColumn = column;

    auto* header = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    m_detailIcon = new QLabel(header);
    headerRow->addWidget(m_detailIcon);
    m_detailTitle = new QLabel(header);
    m_detailTitle->setObjectName(QStringLiteral("detailTitleLabel"));
    m_detailTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = TextStyles::font(TextStyles::Style::Title2);
    titleFont.setWeight(QFont::DemiBold);
    m_detailTitle->setFont(titleFont);
    headerRow->addWidget(m_detailTitle);
    headerRow->addStretch(1);
    m_detailSwitch = new SwitchButton(header);
    m_detailSwitch->setObjectName(QStringLiteral("detailEnableSwitchButton"));
    headerRow->addWidget(m_detailSwitch);
    column->addWidget(header);

    m_menuBarOnlyDivider = new QFrame(content);
    m_menuBarOnlyDivider->setObjectName(QStringLiteral("menuBarOnlyDivider"));
    m_menuBarOnlyDivider->setFrameShape(QFrame::HLine);
    m_menuBarOnlyDivider->setFrameShadow(QFrame::Plain);
    m_menuBarOnlyDivider->setContentsMargins(0, 2, 0, 2);
    column->addWidget(m_menuBarOnlyDivider);
    m_menuBarOnlyRow = new QWidget(content);
    m_menuBarOnlyRow->setObjectName(QStringLiteral("menuBarOnlyRow"));
    auto* menuBarOnly = new QHBoxLayout(m_menuBarOnlyRow);
    menuBarOnly->setContentsMargins(0, 0, 0, 0);
    auto* menuBarOnlyLabel =
        new QLabel(Strings::text(QStringLiteral("widget.menuBarOnly")), m_menuBarOnlyRow);
    menuBarOnlyLabel->setWordWrap(true);
    menuBarOnly->addWidget(menuBarOnlyLabel, 1);
    m_menuBarOnlySwitch = new SwitchButton(m_menuBarOnlyRow);
    m_menuBarOnlySwitch->setObjectName(QStringLiteral("menuBarOnlySwitchButton"));
    m_menuBarOnlySwitch->setAccessibleName(menuBarOnlyLabel->text());
    menuBarOnly->addWidget(m_menuBarOnlySwitch);
    column->addWidget(m_menuBarOnlyRow);
    column->addStretch(1);
    // The area takes ownership of the content, which was made without a parent. QScrollArea wants
    // the layout to be in place before this call.
    m_detailScroll->setWidget(content);

    connect(m_detailSwitch, &SwitchButton::clicked, this, [this](bool on) {
        if (m_focused)
            switchToggled(*m_focused, on);
    });
    connect(m_menuBarOnlySwitch, &SwitchButton::clicked, this, [this](bool on) {
        if (m_focused)
            m_services.setMenuBarOnly(*m_focused, on);
        // Called even when nothing was written: the service then sends no signal, and the switch
        // has to return to the stored value.
        refreshDetail();
    });
    // All kinds are connected once and filtered when a signal arrives, so setFocused never has to
    // connect or disconnect.
    for (WidgetType kind : WidgetTypes::allCases()) {
        m_services.connectLook(kind, this, [this, kind] {
            if (m_focused == kind)
                refreshDetail();
        });
    }
    // Nothing is focused yet, so this puts the pane into its empty state.
    refreshDetail();
}

void WidgetsSettingsView::setFocused(std::optional<WidgetType> kind)
{
    // Focusing the same kind again returns early, which keeps its panel and whatever the user has
    // open in it.
    if (m_form != Form::Detail || m_focused == kind)
        return;
    m_focused = kind;
    // The old panel goes before the new one is made, so the column never holds two.
    delete m_detailPanel;
    if (kind) {
        m_detailPanel = makePanel(*kind, m_detailScroll->widget());
        // Right below the header, whether the widget is on or off.
        if (m_detailPanel) {
            m_detailColumn->insertWidget(1, m_detailPanel);
            // Made after the pane was shown: a new child stays hidden until told.
            m_detailPanel->show();
        }
    }
    refreshDetail();
}

void WidgetsSettingsView::refreshDetail()
{
    if (m_form != Form::Detail)
        return;
    // Without a focused widget the icon and title are emptied and the controls hidden, so no
    // switch is left that acts on nothing.
    if (!m_focused) {
        m_detailIcon->clear();
        m_detailTitle->clear();
        m_detailSwitch->setVisible(false);
        m_menuBarOnlyDivider->setVisible(false);
        m_menuBarOnlyRow->setVisible(false);
        return;
    }
    const WidgetType kind = *m_focused;
    m_detailIcon->setPixmap(QPixmap::fromImage(Symbols::image(
        WidgetLook::symbolName(kind), 20, WidgetLook::iconColor(kind, m_services), devicePixelRatioF())));
    m_detailTitle->setText(WidgetLook::title(kind));
    m_detailSwitch->setAccessibleName(WidgetLook::title(kind));
    m_detailSwitch->setVisible(true);
    // Read once, so the switch and the visibility of the row below it agree.
    const bool enabled = m_services.isEnabled(kind);
    m_detailSwitch->setChecked(enabled);
    m_menuBarOnlyDivider->setVisible(enabled);
    m_menuBarOnlyRow->setVisible(enabled);
    // Set even while the row is hidden, so the right value is there when the widget is switched
    // on.
    m_menuBarOnlySwitch->setChecked(m_services.menuBarOnly(kind));
}

} // namespace marbletray
