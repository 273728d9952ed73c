/*
 * Assembles the preferences window's content and keeps its tab bar and pages in step with the
 * controller. A click on the bar sends the tab's tag to the controller, whose stateChanged signal
 * brings render, and render alone switches the page. Tabs are matched by tag rather than by
 * position. The view creates the controller and, where none was given, a file chooser and an alert
 * presenter, all before the tabs that are handed references to them. Each time the view is shown,
 * launch at login is read again.
 */
#include "settings/preferences/PreferencesView.h"

#include "platform/Strings.h"
#include "platform/desktop/FileDialogChooser.h"
#include "platform/look/Symbols.h"
#include "platform/settings/Defaults.h"
#include "services/TipManager.h"
#include "settings/preferences/AboutSettingsTab.h"
#include "settings/preferences/GeneralSettingsTab.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesController.h"
#include "settings/preferences/SyncSettingsTab.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace marbletray {
namespace {

struct Tab
{
    int tag;
    const char* titleKey;
    const char* symbol;
};

// The order here is the order on the bar. Sync sits at index 1 but carries tag 2, which is why the
// tag is stored with each tab.
constexpr Tab tabs[] = {
    {PreferencesController::generalTab, "settings.tab.general", "gearshape"},
    {PreferencesController::syncTab, "settings.tab.sync", "cloud"},
    {PreferencesController::aboutTab, "settings.tab.about", "info.circle"},
};

} // namespace

PreferencesView::PreferencesView(LinkStore& store, Workspace& workspace, QWidget* parent)
    : PreferencesView(store, workspace, Services{}, parent)
{}

PreferencesView::PreferencesView(LinkStore& store, Workspace& workspace, const Services& services,
                                 QWidget* parent)
    : QWidget(parent)
    , m_controller(new PreferencesController(Defaults::instance(), this))
{
    setObjectName(QStringLiteral("preferencesView"));
    // The window holds the minimum size; the tabs scroll when a small screen needs it.
    setMinimumWidth(560);
    FileChooser* chooser = services.chooser;
    // A chooser made here belongs to the view; one that was given stays with its owner, and
    // m_ownChooser remains null. The presenter below follows the same rule.
    if (!chooser) {
        m_ownChooser = std::make_unique<FileDialogChooser>();
        chooser = m_ownChooser.get();
    }
    PreferencesAlertPresenter* presenter = services.presenter;
    if (!presenter) {
        m_ownPresenter = std::make_unique<PreferencesAlertPresenter>();
        presenter = m_ownPresenter.get();
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 4);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("settingsTabBar"));
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    m_tabBar->setDocumentMode(true);
    m_pages = new QStackedWidget(this);
    // An explicit answer in keyGrabAvailable wins, false included; the platform's answer counts
    // only when it is unset.
    m_general = new GeneralSettingsTab(*m_controller, *presenter,
                                       services.keyGrabAvailable.value_or(platformGrabsKeys()),
                                       services.updates, m_pages, services.hotKey);
    m_sync = new SyncSettingsTab(store, *m_controller, *chooser, *presenter, m_pages);
    TipManager* tips = &TipManager::shared();
    m_about = new AboutSettingsTab(
        workspace, [tips] { tips->openTipURL(); }, AboutSettingsTab::configured(), m_pages);
    for (const Tab& tab : tabs) {
        const int index = m_tabBar->addTab(QIcon(QPixmap::fromImage(Symbols::image(
                                               QString::fromLatin1(tab.symbol), 16,
                                               palette().color(QPalette::WindowText), devicePixelRatioF()))),
                                           Strings::text(QString::fromLatin1(tab.titleKey)));
        m_tabBar->setTabData(index, tab.tag);
    }
    m_pages->addWidget(m_general);
    m_pages->addWidget(m_sync);
    m_pages->addWidget(m_about);
    bar->addStretch(1);
    bar->addWidget(m_tabBar);
    bar->addStretch(1);
    column->addLayout(bar);
    column->addWidget(m_pages, 1);

    // Connected after the tabs were added: QTabBar selects the first tab it receives and emits
    // currentChanged, which would otherwise reach the controller during construction.
    connect(m_tabBar, &QTabBar::currentChanged, this,
            [this](int index) { m_controller->selectTab(m_tabBar->tabData(index).toInt()); });
    connect(m_controller, &PreferencesController::stateChanged, this, &PreferencesView::render);
    render();
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
PreferencesView::~PreferencesView() = default;

bool PreferencesView::platformGrabsKeys()
{
    // Qt names its X11 platform plugin xcb; under Wayland the name differs and this is false.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void PreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The registration may have changed outside the window (another tool, a removed file).
    m_controller->refreshLaunchAtLogin();
}

void PreferencesView::render()
{
    const int tag = m_controller->state().selectedSettingsTab;
    int index = -1;
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (m_tabBar->tabData(i).toInt() == tag) {
            index = i;
        }
    }
    {
        // Without this, setCurrentIndex would emit currentChanged and call selectTab again from
        // inside render.
        const QSignalBlocker blocker(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    // Any other value shows General.
    QWidget* page = tag == PreferencesController::syncTab    ? static_cast<QWidget*>(m_sync)
                    : tag == PreferencesController::aboutTab ? static_cast<QWidget*>(m_about)
                                                             : static_cast<QWidget*>(m_general);
    m_pages->setCurrentWidget(page);
}

} // namespace marbletray
