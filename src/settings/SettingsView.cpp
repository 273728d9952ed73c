/*
 * Builds the content of a settings window: the preferences alone in one mode, the links editor in
 * the other. In the editor a SettingsController holds the state. User actions call it, its
 * stateChanged signal runs render(), and render() copies the state into the tree, the widget list,
 * the detail pages and the modal sheets. The tree writes its own edits into a shared
 * LinksEditorState, from which takeTreeState() carries them back to the controller; m_rendering
 * keeps these two directions from feeding each other. Pending inspector text has to be flushed
 * before its inspector goes.
 */
#include "settings/SettingsView.h"

#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "platform/look/WindowFit.h"
#include "platform/settings/Defaults.h"
#include "services/InfoView.h"
#include "services/TipManager.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsController.h"
#include "settings/brisklaunch/BriskLaunchPanelView.h"
#include "settings/links/LinkInspectorView.h"
#include "settings/links/UnreadableLinksNotice.h"
#include "settings/preferences/PreferencesView.h"
#include "settings/widgets/WidgetPanels.h"
#include "settings/widgets/WidgetSidebarRow.h"
#include "views/CapsuleButton.h"
#include "views/HierarchicalLinkRow.h"
#include "views/IconPopoverButton.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"
#include "views/NameEditButton.h"
#include "views/TextStyles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFocusFrame>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace marbletray {
namespace {

// The string is looked up first and put in capitals afterwards, so `key` must be the exact key of
// the string table. The label starts from its own palette and replaces only the text colour.
QLabel* sectionHeader(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(Strings::text(key).toUpper(), parent);
    QFont font = TextStyles::font(TextStyles::Style::Caption);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    label->setPalette(palette);
    label->setContentsMargins(14, 12, 14, 6);
    return label;
}

// A Plain frame is drawn in the palette's WindowText colour, so fading that one role is what turns
// the frame into a faint line. `shape` is HLine or VLine.
QFrame* divider(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Palette::withAlpha(palette.color(QPalette::WindowText), 0.15));
    line->setPalette(palette);
    return line;
}

} // namespace

// The controller and the tree state are children of this view and are made in both modes. The
// editor's widgets are not: their pointers keep the null defaults from the header until the
// Content part below creates them.
SettingsView::SettingsView(Mode mode, LinkStore& store, Workspace& workspace, QWidget* parent,
                           ExistenceChecker* checker, HotKey* hotKey)
    : QWidget(parent)
    , m_mode(mode)
    , m_store(store)
    , m_workspace(workspace)
    , m_checker(checker)
    , m_controller(new SettingsController(store, Defaults::instance(),
                                          SettingsState::initial(Defaults::instance(), false), this))
    , m_treeState(new LinksEditorState(this))
{
    setObjectName(QStringLiteral("settingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The welcome sheet belongs to both windows.
    connect(m_controller, &SettingsController::stateChanged, this, &SettingsView::presentInfoView);
    // The return below leaves m_tree, m_detail, m_bottomBar and the other editor members null, and
    // render() unconnected. Code reachable in both modes has to test the mode or the pointer
    // first.
    if (mode == Mode::Settings) {
        // The preferences: tabs of their own, nothing of the links editor.
        PreferencesView::Services services;
        services.hotKey = hotKey;
        layout->addWidget(new PreferencesView(store, workspace, services, this));
        return;
    }
    // The window holds the editor's minimum size; its height gives way on a small screen,
    // down to what the panes need (the sidebar and the inspector scroll).
    setMinimumWidth(700);

    // Saved links that did not load are named above everything, until the user deals with them.
    layout->addWidget(new UnreadableLinksNotice(store, this));

    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    // This creates m_tree and m_widgetList. The shortcuts, the rename connection and the first
    // render() further down use them, so the sidebar has to be built before those.
    panes->addWidget(buildSidebar());
    panes->addWidget(divider(QFrame::VLine, this));

    // The stack has four pages: the hint, a scroll area for ordinary inspectors, a plain host for
    // note inspectors, and the widget detail. renderDetail() picks the one to show.
    m_detail = new QStackedWidget(this);
    m_detail->setObjectName(QStringLiteral("detailStack"));
    m_detail->setMinimumWidth(280);
    m_placeholder = new QWidget(m_detail);
    m_placeholder->setObjectName(QStringLiteral("contentPlaceholder"));
    auto* hint = new QVBoxLayout(m_placeholder);
    hint->setContentsMargins(40, 40, 40, 40);
    hint->setSpacing(14);
    hint->addStretch(1);
    auto* hand = new QLabel(m_placeholder);
    QColor faint = Palette::secondaryLabel();
    // Scales the colour's own alpha instead of replacing it: a label colour at 0.5 becomes 0.225,
    // so the symbol stays fainter than secondary text whatever the palette gives.
    faint.setAlphaF(faint.alphaF() * 0.45);
    hand->setPixmap(QPixmap::fromImage(Symbols::image(QStringLiteral("hand.point.up.left"), 38, faint, 2.0)));
    hint->addWidget(hand, 0, Qt::AlignHCenter);
    auto* hintText = new QLabel(Strings::text(QStringLiteral("settings.selectHint")), m_placeholder);
    hintText->setAlignment(Qt::AlignCenter);
    hintText->setWordWrap(true);
    hintText->setFont(TextStyles::font(TextStyles::Style::Subheadline));
    hint->addWidget(hintText);
    hint->addStretch(1);
    m_detail->addWidget(m_placeholder);

    m_inspectorScroll = new QScrollArea(m_detail);
    m_inspectorScroll->setObjectName(QStringLiteral("inspectorScrollArea"));
    // The inspector follows the pane's width, which the hidden horizontal bar relies on: content
    // wider than the pane could not be scrolled to.
    m_inspectorScroll->setWidgetResizable(true);
    m_inspectorScroll->setFrameShape(QFrame::NoFrame);
    // Only down: long names and paths are cut in the middle to the pane's width.
    m_inspectorScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detail->addWidget(m_inspectorScroll);
    // A note's inspector goes into this layout without an outer scroll area, so it is stretched to
    // the size of the page.
    m_inspectorHost = new QWidget(m_detail);
    m_inspectorHost->setObjectName(QStringLiteral("noteInspectorHost"));
    auto* hostLayout = new QVBoxLayout(m_inspectorHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_detail->addWidget(m_inspectorHost);
    m_widgetDetail = new WidgetsSettingsView(WidgetsSettingsView::Form::Detail, m_store, m_detail);
    // The default source of option panels: one kind is built here, the others come from
    // makeWidgetPanel(). setWidgetPanelFactory() replaces the whole function, this special case
    // included.
    m_widgetDetail->setPanelFactory([this](WidgetType kind, QWidget* parent) -> QWidget* {
        if (kind == WidgetType::briskLaunch) {
            return new BriskLaunchPanelView(m_store, parent);
        }
        return makeWidgetPanel(kind, m_store, parent);
    });
    m_detail->addWidget(m_widgetDetail);
    // The stretch factor gives the detail the width left over by the sidebar, which stops growing
    // at its maximum.
    panes->addWidget(m_detail, 1);

    layout->addLayout(panes, 1);
    layout->addWidget(divider(QFrame::HLine, this));
    layout->addWidget(buildBottomBar());

    // Needs m_tree as the parent of the row shortcuts, and must come before render(), which
    // switches the move shortcuts on and off.
    installShortcuts();
    connect(m_tree, &LinksTreeView::renameRequested, this, &SettingsView::renameLink);
    // The tree, the name and the appearance button draw no focus of their own.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool framed =
            now && isAncestorOf(now) &&
            (now == m_tree || qobject_cast<NameEditButton*>(now) || qobject_cast<IconPopoverButton*>(now));
        // The frame moves in beside the widget it shows, so it goes with an inspector that is
        // rebuilt; a new one is made when needed.
        if (!m_focusFrame) {
            if (!framed) {
                return;
            }
            m_focusFrame = new QFocusFrame(this);
            m_focusFrame->setObjectName(QStringLiteral("focusFrame"));
        }
        // A null widget takes the frame off the screen but keeps the object, so the next framed
        // widget can use it again.
        m_focusFrame->setWidget(framed ? now : nullptr);
    });
    connect(m_controller, &SettingsController::stateChanged, this, &SettingsView::render);
    // One slot serves all six signals, as it reads the whole tree state each time instead of the
    // single value that changed.
    for (auto signal :
         {&LinksEditorState::selectedLinkChanged, &LinksEditorState::editingNameChanged,
          &LinksEditorState::editingURLChanged, &LinksEditorState::isEditingURLChanged,
          &LinksEditorState::linkToDeleteChanged, &LinksEditorState::showingDeleteConfirmationChanged}) {
        connect(m_treeState, signal, this, &SettingsView::takeTreeState);
    }
    // The note's last edits reach the store before the settings are written at quit.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &SettingsView::flush);
    }
    // No stateChanged has arrived yet, so the initial state is brought to the screen by hand: the
    // page, the group button and the shortcuts.
    render();
}

SettingsView::~SettingsView()
{
    // The focus moves away while the widget part is torn down, after this object is gone.
    disconnect(m_focusWatch);
    // The inspector is a child widget and is deleted only by the base class destructor, so it can
    // still be reached here.
    flush();
}

// Stacks the links tree above the widget list. The tree takes all spare height; the list has a
// fixed height that eventFilter() adjusts.
QWidget* SettingsView::buildSidebar()
{
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(280);
    sidebar->setMaximumWidth(380);
    sidebar->setAutoFillBackground(true);
    sidebar->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sectionHeader(QStringLiteral("settings.section.links"), sidebar));
    // The tree and this view share m_treeState: render() writes the selection into it, and the
    // tree's own changes come back through its signals.
    m_tree = new LinksTreeView(m_store, *m_treeState, sidebar, m_checker);
    m_tree->setContentsMargins(12, 2, 12, 8);
    column->addWidget(m_tree, 1);

    column->addWidget(divider(QFrame::HLine, sidebar));
    column->addWidget(sectionHeader(QStringLiteral("settings.tab.widgets"), sidebar));
    m_widgetListScroll = new QScrollArea(sidebar);
    m_widgetListScroll->setObjectName(QStringLiteral("widgetListScrollArea"));
    m_widgetListScroll->setWidgetResizable(true);
    m_widgetListScroll->setFrameShape(QFrame::NoFrame);
    m_widgetListScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_widgetListScroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    auto* listHost = new QWidget;
    auto* listMargins = new QVBoxLayout(listHost);
    listMargins->setContentsMargins(6, 0, 6, 8);
    m_widgetList = new WidgetsSettingsView(WidgetsSettingsView::Form::Sidebar, m_store, listHost);
    listMargins->addWidget(m_widgetList);
    m_widgetListScroll->setWidget(listHost);
    // The sidebar has no real height yet; 0 gives the lower limit of 150 until the first resize
    // event sets the proper value.
    m_widgetListScroll->setFixedHeight(widgetListHeight(0));
    column->addWidget(m_widgetListScroll);
    // Clicks go straight to the controller. The highlight comes back by way of stateChanged and
    // render(), so the list and the detail follow the same state.
    connect(m_widgetList, &WidgetsSettingsView::widgetSelected, m_controller,
            &SettingsController::selectWidget);
    connect(m_widgetList, &WidgetsSettingsView::widgetActivated, m_controller,
            &SettingsController::activateWidget);
    m_sidebar = sidebar;
    // The filter is how this view learns the sidebar's height. It compares against m_sidebar,
    // which is therefore set first.
    sidebar->installEventFilter(this);
    return sidebar;
}

// The lower limit is applied first, then the upper. A height of 400 gives 120, raised to 150; 600
// gives 180; 800 gives 240, cut to 220.
int SettingsView::widgetListHeight(int sidebarHeight)
{
    return std::min(220, std::max(150, int(0.3 * sidebarHeight)));
}

// Does nothing in Settings mode, where there is no widget detail.
void SettingsView::setWidgetPanelFactory(WidgetsSettingsView::PanelFactory factory)
{
    if (m_widgetDetail) {
        m_widgetDetail->setPanelFactory(std::move(factory));
    }
}

// Only watches: the resize is passed on, so the sidebar still lays itself out.
bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sidebar && event->type() == QEvent::Resize) {
        m_widgetListScroll->setFixedHeight(widgetListHeight(m_sidebar->height()));
    }
    return QWidget::eventFilter(watched, event);
}

// The buttons change no widget themselves; each calls the controller, and what follows arrives as
// a state change. The bar is remembered because tabChain() collects its controls, in the order
// they are created here.
QWidget* SettingsView::buildBottomBar()
{
    auto* bar = new QWidget(this);
    m_bottomBar = bar;
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    auto* newLink = new CapsuleButton(
        QStringLiteral("settings.newLink"), QStringLiteral("plus"), QColor(), true, true,
        [this] { m_controller->requestNewLink(); }, bar);
    newLink->setObjectName(QStringLiteral("newLinkButton"));
    newLink->setToolTip(Strings::text(QStringLiteral("menu.briskAdd")));
    newLink->setAccessibleName(Strings::text(QStringLiteral("settings.newLink")));
    row->addWidget(newLink);

    const QColor primary = palette().color(QPalette::WindowText);
    // Kept as a member, unlike its neighbours, because render() enables it according to
    // canAddGroup().
    m_newGroupButton = new CapsuleButton(
        QStringLiteral("settings.newGroup"), QStringLiteral("folder.badge.plus"), primary, false, true,
        [this] { m_controller->showAddGroup(); }, bar);
    m_newGroupButton->setObjectName(QStringLiteral("newGroupButton"));
    m_newGroupButton->setToolTip(Strings::text(QStringLiteral("settings.newGroup")));
    m_newGroupButton->setAccessibleName(Strings::text(QStringLiteral("settings.newGroup")));
    row->addWidget(m_newGroupButton);

    auto* newNote = new CapsuleButton(
        QStringLiteral("settings.newNote"), QStringLiteral("note.text.badge.plus"), primary, false, true,
        [this] { m_controller->createNote(); }, bar);
    newNote->setObjectName(QStringLiteral("newNoteButton"));
    newNote->setToolTip(Strings::text(QStringLiteral("settings.newNote")));
    newNote->setAccessibleName(Strings::text(QStringLiteral("settings.newNote")));
    row->addWidget(newNote);
    row->addStretch(1);

    auto* preferences = new QToolButton(bar);
    preferences->setObjectName(QStringLiteral("preferencesButton"));
    preferences->setAutoRaise(true);
    preferences->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    preferences->setText(Strings::text(QStringLiteral("settings.showSettings")));
    preferences->setToolTip(Strings::text(QStringLiteral("settings.showSettings")));
    preferences->setIcon(QIcon(
        QPixmap::fromImage(Symbols::image(QStringLiteral("gearshape"), 12, Palette::secondaryLabel(), 2.0))));
    preferences->setFont(TextStyles::font(TextStyles::Style::Caption2));
    connect(preferences, &QToolButton::clicked, this, [this] { m_controller->requestPreferences(); });
    row->addWidget(preferences);
    return bar;
}

// Sets up two groups of keys with different reach: the move keys work in the whole window, the row
// keys only while the tree itself has the focus.
void SettingsView::installShortcuts()
{
    // Alt+arrows act on the selected link wherever the focus is in the window. Without a
    // selected link they do nothing, so they stand aside: a widget's panel keeps its keys
    // (a combo box opens its list on Alt+Down).
    auto addMove = [this](QKeyCombination keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Off until render() finds a selected link. A disabled shortcut does not take its key, so
        // the key goes on to the focused widget.
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        // Remembered so that render() can switch all the move keys together.
        m_moveShortcuts.push_back(shortcut);
    };
    addMove(Qt::ALT | Qt::Key_Up,
            [this] { m_controller->moveSelectedLink(SettingsController::MoveDirection::Up); });
    addMove(Qt::ALT | Qt::Key_Down,
            [this] { m_controller->moveSelectedLink(SettingsController::MoveDirection::Down); });
    addMove(Qt::ALT | Qt::Key_Left, [this] { m_controller->outdentSelectedLink(); });
    addMove(Qt::ALT | Qt::Key_Right, [this] { m_controller->indentSelectedLink(); });

    // The keys of the tree's rows: elsewhere Space, Return and Delete keep their own meaning.
    auto add = [this](QKeyCombination keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(QKeySequence(keys), m_tree);
        // WidgetShortcut fires only when the tree itself has the focus, not one of its children,
        // so a text field inside the tree would keep Return and Delete for itself.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    // The selection follows the keys that move the current row; Return selects it again (a
    // row the focus landed on by Tab, say). Space is the tree's: names hold spaces, and
    // type-to-find takes them.
    const auto selectCurrentRow = [this] {
        // The model may have no node for the current index, for example in an empty tree; then the
        // key does nothing.
        if (const LinksTreeModel::Node* node = m_tree->linksModel().node(m_tree->currentIndex())) {
            m_controller->selectLink(*node->link);
        }
    };
    // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, so both
    // are bound.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        add(QKeyCombination(key), selectCurrentRow);
    }
    // Only asks: the confirmation box appears when the request shows in the controller's state.
    // Without a selected link nothing happens.
    add(QKeyCombination(Qt::Key_Delete), [this] {
        if (const std::optional<LinkItem>& selected = m_controller->state().selectedLink) {
            m_controller->requestDelete(*selected);
        }
    });
}

// Reuses the inspector's name button, so a rename from the tree takes the same path as a click on
// the name. If the inspector or the selection does not match `id`, the request is dropped.
void SettingsView::renameLink(const QUuid& id)
{
    // The double click has selected the row: its inspector shows, with the name editor.
    const std::optional<LinkItem>& selected = m_controller->state().selectedLink;
    if (m_inspector && selected && selected->id == id) {
        m_inspector->nameButton()->click();
    }
}

void SettingsView::takeTreeState()
{
    // render() sets the tree state value by value. Reacting to the first of these changes would
    // send the controller a mix of new and old values.
    if (m_rendering) {
        return;
    }
    m_controller->takeTreeSelection(m_treeState->selectedLink(), m_treeState->editingName(),
                                    m_treeState->editingURL(), m_treeState->isEditingURL());
    // The link and the flag arrive as separate signals. If the link is set first, the flag is
    // still false and nothing is asked; the flag's signal then finds both. The last condition
    // prevents a second request once the controller is already asking.
    if (m_treeState->showingDeleteConfirmation() && m_treeState->linkToDelete() &&
        !m_controller->state().showingDeleteConfirmation) {
        m_controller->requestDelete(*m_treeState->linkToDelete());
    }
}

// Runs on every state change, so it must be harmless to repeat: it sets values and opens a sheet
// only if that sheet is not open yet. A nested call returns at once.
void SettingsView::render()
{
    if (m_mode != Mode::Content || m_rendering) {
        return;
    }
    m_rendering = true;
    const SettingsState& state = m_controller->state();
    // Six setters, one for each signal that leads to takeTreeState(). A field added to one side
    // needs its counterpart on the other, or tree and controller drift apart.
    m_treeState->setSelectedLink(state.selectedLink);
    m_treeState->setEditingName(state.editingName);
    m_treeState->setEditingURL(state.editingURL);
    m_treeState->setIsEditingURL(state.isEditingURL);
    m_treeState->setLinkToDelete(state.linkToDelete);
    m_treeState->setShowingDeleteConfirmation(state.showingDeleteConfirmation);
    m_newGroupButton->setEnabled(m_controller->canAddGroup());
    for (QShortcut* shortcut : m_moveShortcuts) {
        shortcut->setEnabled(state.selectedLink.has_value());
    }
    m_widgetList->setSelection(state.selectedWidget);
    renderDetail();
    // Cleared before the sheets open, because an answer given at once changes the state and needs
    // a full render() of its own.
    m_rendering = false;
    // Presentations last: a modal sheet may answer at once (tests).
    if (state.showingDeleteConfirmation && !m_deleteBox) {
        presentDeleteConfirmation();
    }
    if (state.showingAddGroup && !m_addGroupSheet) {
        presentAddGroupSheet();
    }
}

// Works in a fixed order: drop an inspector that no longer fits, then show a selected widget, then
// the hint, and only then an inspector. A selected widget therefore wins over a selected link.
void SettingsView::renderDetail()
{
    const std::optional<LinkItem>& selected = m_controller->state().selectedLink;
    // canShow() decides between reuse and replacement: an inspector that can take the new link is
    // kept and updated further down.
    if (m_inspector && (!selected || !m_inspector->canShow(*selected))) {
        // The note's pending text is saved before its editor goes.
        m_inspector->flush();
        m_inspector->hide();
        // Deletion waits for the event loop, since the change may have started in one of the
        // inspector's own controls, whose code is still running. Hiding it takes it off the screen
        // meanwhile.
        m_inspector->deleteLater();
        // The pointer would clear itself only at the real deletion. Until then the code below
        // would take the old inspector for a usable one.
        m_inspector = nullptr;
    }
    if (const std::optional<WidgetType>& widget = m_controller->state().selectedWidget) {
        m_widgetDetail->setFocused(widget);
        m_detail->setCurrentWidget(m_widgetDetail);
        return;
    }
    if (!selected) {
        m_detail->setCurrentWidget(m_placeholder);
        return;
    }
    if (!m_inspector) {
        const bool isNote = selected->type == LinkType::Note;
        // Created without a parent; the layout or the scroll area it is put into below becomes its
        // owner.
        auto* inspector = new LinkInspectorView(*selected, *m_controller, m_workspace, m_checker);
        if (isNote) {
            m_inspectorHost->layout()->addWidget(inspector);
            m_detail->setCurrentWidget(m_inspectorHost);
        } else {
            // setWidget() deletes the widget it replaces on the spot. Taking the old one out first
            // leaves it to the deleteLater() above.
            m_inspectorScroll->takeWidget();
            m_inspectorScroll->setWidget(inspector);
            m_detail->setCurrentWidget(m_inspectorScroll);
        }
        m_inspector = inspector;
    } else {
        // Updating in place keeps the controls and their focus, where a rebuild would lose them.
        m_inspector->setLink(*selected);
    }
    // Applies to new and reused inspectors alike, so a fresh one also starts with the current
    // editing state.
    m_inspector->applyState(m_controller->state());
}

// The list is worked out anew for each Tab press, so it needs no upkeep when inspectors or panels
// are rebuilt.
QList<QWidget*> SettingsView::tabChain() const
{
    // Visibility is tested relative to the window, which leaves out controls on the stack's hidden
    // pages. Popups and other top-level children are left out as well.
    const auto focusable = [this](QWidget* w) {
        // A widget with a focus proxy passes its focus on: the proxy stands in the list.
        return (w->focusPolicy() & Qt::TabFocus) != 0 && !w->focusProxy() && w->isEnabled() &&
               w->isVisibleTo(window()) && !w->isWindow() && w->window() == window();
    };
    // The controls of a pane by place, not by creation: the inspector and its note editor
    // build parts late, after the bottom bar.
    const auto byPlace = [&focusable](QWidget* pane) {
        QList<QWidget*> controls = pane->findChildren<QWidget*>();
        controls.removeIf([&focusable](QWidget* w) { return !focusable(w); });
        // The controls sit in different parents, so their positions are mapped to the pane before
        // they can be compared.
        const auto area = [pane](QWidget* w) { return QRect(w->mapTo(pane, QPoint(0, 0)), w->size()); };
        std::stable_sort(controls.begin(), controls.end(), [&area](QWidget* a, QWidget* b) {
            return area(a).center().y() < area(b).center().y();
        });
        // Controls side by side (their heights overlap) go left to right.
        for (qsizetype first = 0; first < controls.size();) {
            // Each row is measured by its first control. If that spans 10 to 39, a control with
            // its top at 12 joins the row and is then ordered by its left edge, while one with its
            // top at 44 starts the next row.
            const QRect row = area(controls.at(first));
            qsizetype end = first + 1;
            while (end < controls.size() && area(controls.at(end)).top() < row.bottom()) {
                ++end;
            }
            std::stable_sort(controls.begin() + first, controls.begin() + end,
                             [&area](QWidget* a, QWidget* b) { return area(a).left() < area(b).left(); });
            first = end;
        }
        return controls;
    };

    QList<QWidget*> chain{m_tree};
    // The widget list is one stop, as the tree is: the row that has the focus, else the
    // selected one, else the first; the arrows move within it.
    if (m_widgetList) {
        // findChildren() follows the object tree and not the screen, so the rows are sorted by
        // their vertical position.
        QList<WidgetSidebarRow*> rows = m_widgetList->findChildren<WidgetSidebarRow*>();
        rows.removeIf([&focusable](WidgetSidebarRow* row) { return !focusable(row); });
        std::stable_sort(rows.begin(), rows.end(), [](const WidgetSidebarRow* a, const WidgetSidebarRow* b) {
            return a->y() < b->y();
        });
        WidgetSidebarRow* stop = nullptr;
        // The focused row has to be the stop even if another row is selected: focusNextPrevChild()
        // looks up the focus widget in this chain and gives up its own order when it is missing.
        for (WidgetSidebarRow* row : rows) {
            if (row->hasFocus()) {
                stop = row;
            }
        }
        for (WidgetSidebarRow* row : rows) {
            if (!stop && row->isSelected()) {
                stop = row;
            }
        }
        // Neither focused nor selected: Tab enters the list at the top row. With no usable row the
        // list is skipped.
        if (!stop && !rows.isEmpty()) {
            stop = rows.first();
        }
        if (stop) {
            chain.append(stop);
        }
    }
    if (m_inspector) {
        chain += byPlace(m_inspector.data());
    } else if (m_detail->currentWidget() == m_widgetDetail) {
        chain += byPlace(m_widgetDetail);
    }
    // No sorting by place is needed here, as the bar creates its buttons from left to right.
    for (QWidget* w : m_bottomBar->findChildren<QWidget*>()) {
        if (focusable(w)) {
            chain.append(w);
        }
    }
    return chain;
}

// Qt calls this for Tab and Shift+Tab. Returning true tells it that the focus has been moved.
bool SettingsView::focusNextPrevChild(bool next)
{
    const QList<QWidget*> chain = m_mode == Mode::Content ? tabChain() : QList<QWidget*>();
    // The index is -1 when the focus is on a widget outside the chain, and also in Settings mode,
    // where the chain is empty. Qt's own order applies then.
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    if (at < 0) {
        return QWidget::focusNextPrevChild(next);
    }
    const qsizetype count = chain.size();
    // Wraps at both ends. Going back adds count - 1 instead of subtracting 1, so the index never
    // turns negative: with 5 stops, back from 0 gives 4, and forward from 4 gives 0.
    QWidget* target = chain.at((at + (next ? 1 : count - 1)) % count);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control below the fold of its scrolling pane comes into view.
    for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
        // Only the innermost scroll area around the target is moved, with 8 pixels of room above
        // and below; the climb ends at this view.
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(target, 0, 8);
            break;
        }
    }
    return true;
}

// Key events reach this view when the focused child has ignored them, so whatever a control
// handles itself never arrives here.
void SettingsView::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the preferences, as it closes note windows and the welcome sheet. A
    // control that uses the key itself (the shortcut recorder, an open list) keeps it.
    if (m_mode == Mode::Settings && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        window()->close();
        return;
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The focus widget is the application's, possibly in another window, hence the isAncestorOf()
    // test below. Auto-repeat is left out so that holding Return clicks once.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // Buttons only take Space; Return reaches the view when the focused widget leaves it.
    if (isReturn && event->modifiers() == Qt::NoModifier && button && isAncestorOf(button) &&
        button->isEnabled() && !event->isAutoRepeat()) {
        event->accept();
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString SettingsView::deleteMessage(const LinkItem& link)
{
    QString key;
    // There is no default case: a new link type needs its own entry here, or `key` stays empty.
    // The placeholder is part of the lookup key, and Sentence::text() is given the name to go with
    // it.
    switch (link.type) {
    case LinkType::File:
        key = QStringLiteral("delete.confirmMessageFile %@");
        break;
    case LinkType::Folder:
        key = QStringLiteral("delete.confirmMessageFolder %@");
        break;
    case LinkType::Group:
        key = QStringLiteral("delete.confirmMessageGroup %@");
        break;
    case LinkType::Note:
        key = QStringLiteral("delete.confirmMessageNote %@");
        break;
    case LinkType::Url:
        key = QStringLiteral("delete.confirmMessage %@");
        break;
    }
    return Sentence::text(key, link.name);
}

void SettingsView::presentDeleteConfirmation()
{
    // Without a link to delete the box still opens, with the general title and no message.
    const std::optional<LinkItem>& doomed = m_controller->state().linkToDelete;
    const QString title = Strings::text(doomed ? HierarchicalLinkRow::deleteQuestionKey(*doomed)
                                               : QStringLiteral("delete.confirmTitle"));
    auto* box = new PlainMessageBox(QMessageBox::Warning, title, doomed ? deleteMessage(*doomed) : QString(),
                                    QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteConfirmationMessageBox"));
    // Stored before the box opens: an immediate answer can lead back into render(), which tests
    // this pointer.
    m_deleteBox = box;
    // The box and the controller are both children of this view, and during teardown the
    // controller can go first. The guarded pointer turns null then, and the answer is ignored.
    QPointer<SettingsController> controller(m_controller);
    PlainMessageBox::openToAct(box, Strings::text(QStringLiteral("delete.confirm")),
                               QStringLiteral("deleteConfirmPushButton"), [controller](bool remove) {
                                   if (!controller) {
                                       return;
                                   }
                                   // Both answers are passed on, because the controller holds the
                                   // pending question and has to learn how it ended.
                                   if (remove) {
                                       controller->confirmDelete();
                                   } else {
                                       controller->cancelDelete();
                                   }
                               });
}

void SettingsView::presentAddGroupSheet()
{
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("addGroupDialog"));
    // Closing deletes the dialog, which clears m_addGroupSheet and lets render() open a new one
    // the next time.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(Strings::text(QStringLiteral("sheet.newFolder")));
    sheet->setFixedWidth(320);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new QLabel(sheet);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 20 on the 40 by 40 label makes the background a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                             .arg(palette().color(QPalette::Highlight).name()));
    badge->setPixmap(
        QPixmap::fromImage(Symbols::image(QStringLiteral("folder.badge.plus"), 16, Qt::white, 2.0)));
    header->addWidget(badge);
    auto* title = new QLabel(Strings::text(QStringLiteral("sheet.newFolder")), sheet);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    column->addLayout(header);

    auto* field = new QLineEdit(sheet);
    field->setObjectName(QStringLiteral("groupNameLineEdit"));
    field->setPlaceholderText(Strings::text(QStringLiteral("sheet.folderName")));
    column->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    QPointer<SettingsController> controller(m_controller);
    auto* cancel = new CapsuleButton(
        QStringLiteral("sheet.cancel"), QString(), QColor(), false, false, [sheet] { sheet->reject(); },
        sheet);
    cancel->setObjectName(QStringLiteral("cancelGroupButton"));
    buttons->addWidget(cancel);
    auto* create = new CapsuleButton(
        QStringLiteral("sheet.create"), QString(), QColor(), true, false,
        [sheet, controller] {
            // The sheet closes only when createGroup() reports success; otherwise it stays open
            // with the typed name.
            if (controller && controller->createGroup()) {
                sheet->accept();
            }
        },
        sheet);
    create->setObjectName(QStringLiteral("createGroupButton"));
    // The field starts empty; the textChanged handler below turns the button on with the first
    // character and off again when the field is cleared.
    create->setEnabled(false);
    buttons->addWidget(create);
    column->addLayout(buttons);

    connect(field, &QLineEdit::textChanged, sheet, [controller, create](const QString& text) {
        if (controller) {
            // Every edit goes to the controller, as createGroup() takes no argument and works from
            // the name stored there.
            controller->setNewGroupName(text);
        }
        create->setEnabled(!text.isEmpty());
    });
    // Return in the field is the sheet's one way to create by key: the capsule buttons are no
    // default buttons, so it acts once.
    connect(field, &QLineEdit::returnPressed, sheet, [controller, sheet] {
        // Repeats the condition behind the Create button, because the key does not pass through
        // the button and its disabled state.
        if (controller && !controller->state().newGroupName.isEmpty() && controller->createGroup()) {
            sheet->accept();
        }
    });
    // Cancel, Escape and closing the window all end in rejected, so this one connection covers
    // them. A successful creation ends in accept() and does not come here.
    connect(sheet, &QDialog::rejected, this, [controller] {
        if (controller) {
            controller->cancelAddGroup();
        }
    });
    m_addGroupSheet = sheet;
    // open() returns at once instead of waiting for the answer, so the focus can be set right
    // after it.
    sheet->open();
    field->setFocus();
}

InfoView* SettingsView::infoView() const
{
    return m_infoView;
}

void SettingsView::presentInfoView()
{
    // This slot runs on every state change. The second test stops it from stacking another sheet
    // while one is open.
    if (!m_controller->state().showingInfoView || m_infoView) {
        return;
    }
    auto* sheet = new InfoView(
        m_workspace, [] { TipManager::shared().openTipURL(); }, this);
    sheet->setObjectName(QStringLiteral("infoView"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QPointer<SettingsController> controller(m_controller);
    // finished comes however the sheet is closed, so the controller's flag is reset in each case;
    // left set, the next state change would open the sheet again.
    connect(sheet, &QDialog::finished, this, [controller] {
        if (controller) {
            controller->dismissInfoView();
        }
    });
    m_infoView = sheet;
    // The available geometry leaves out task bars and docks, so the sheet is fitted to the room
    // that is really free.
    if (QScreen* shownOn = screen()) {
        WindowFit::fit(*sheet, shownOn->availableGeometry());
    }
    sheet->open();
    // Sent after open(), so a receiver gets a sheet that is already showing.
    Q_EMIT infoViewShown(sheet);
}

// May be called at any time and more than once; without an inspector, as in Settings mode, it does
// nothing.
void SettingsView::flush()
{
    if (m_inspector) {
        m_inspector->flush();
    }
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They do not count as an appearance, and later shows of the same view are ignored.
    if (m_appeared || event->spontaneous()) {
        return;
    }
    m_appeared = true;
    // The first settings window that ever shows greets the user, a moment after it is up.
    if (WelcomeSheet::claimFirstShowing(Defaults::instance())) {
        // The controller is the timer's context object: if the window is destroyed during the
        // delay, the call is dropped. Otherwise showInfoView() changes the state, and
        // presentInfoView() opens the sheet.
        QTimer::singleShot(WelcomeSheet::presentationDelayMs, m_controller,
                           &SettingsController::showInfoView);
    }
}

void SettingsView::closeEvent(QCloseEvent* event)
{
    // Saves at closing time, since a closed window is not necessarily destroyed and the
    // destructor's flush may come much later.
    flush();
    QWidget::closeEvent(event);
}

} // namespace marbletray
