/*
 * Shows two lists kept by one calendar manager: the places it searches for calendars and the files
 * it left out. Button clicks go to the manager and change neither list here; the lists are filled
 * again when the manager signals a change, so a change made elsewhere shows up in the same way. An
 * item for a folder the user added carries its path as item data, and that data alone decides
 * whether the item can be removed.
 */
#include "settings/widgets/panels/CalendarLocationsView.h"

#include "platform/desktop/FileChooser.h"
#include "platform/look/PlainText.h"
#include "widgets/CalendarManager.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace marbletray {
namespace {

// Both lists have a fixed height in pixels, so a long list scrolls instead of stretching the pane.
constexpr int listHeight = 96;
constexpr int skippedListHeight = 60;
// Item data: the path of a place the user added (none for the standard places).
constexpr int userPathRole = Qt::UserRole;

} // namespace

CalendarLocationsView::CalendarLocationsView(CalendarManager& manager, FileChooser* chooser, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_chooser(chooser)
{
    setObjectName(QStringLiteral("calendarLocationsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(qtTrId("calendar.locations"), this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("calendarLocationsListWidget"));
    m_list->setFixedHeight(listHeight);
    // Cutting long paths in the middle keeps both the start and the last folder name readable.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list);

    auto* buttons = new QHBoxLayout;
    m_addButton = new QPushButton(qtTrId("calendar.addFolder"), this);
    m_addButton->setObjectName(QStringLiteral("addFolderPushButton"));
    m_removeButton = new QPushButton(qtTrId("calendar.removeFolder"), this);
    m_removeButton->setObjectName(QStringLiteral("removeFolderPushButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Files left out for taking too much time or memory: said here, since the menu only
    // loses their events.
    m_skipped = new QWidget(this);
    m_skipped->setObjectName(QStringLiteral("skippedCalendarsWidget"));
    auto* skippedLayout = new QVBoxLayout(m_skipped);
    skippedLayout->setContentsMargins(0, 0, 0, 0);
    auto* skippedTitle = new QLabel(qtTrId("calendar.skipped"), m_skipped);
    skippedTitle->setTextFormat(Qt::PlainText);
    skippedTitle->setWordWrap(true);
    skippedLayout->addWidget(skippedTitle);
    m_skippedList = new QListWidget(m_skipped);
    m_skippedList->setObjectName(QStringLiteral("skippedCalendarsListWidget"));
    m_skippedList->setFixedHeight(skippedListHeight);
    m_skippedList->setTextElideMode(Qt::ElideMiddle);
    m_skippedList->setSelectionMode(QAbstractItemView::NoSelection);
    skippedLayout->addWidget(m_skippedList);
    auto* readAgainRow = new QHBoxLayout;
    m_readAgainButton = new QPushButton(qtTrId("calendar.readAgain"), m_skipped);
    m_readAgainButton->setObjectName(QStringLiteral("readAgainPushButton"));
    readAgainRow->addWidget(m_readAgainButton);
    readAgainRow->addStretch(1);
    skippedLayout->addLayout(readAgainRow);
    layout->addWidget(m_skipped);

    connect(m_addButton, &QPushButton::clicked, this, &CalendarLocationsView::addFolder);
    connect(m_readAgainButton, &QPushButton::clicked, this, [this] { m_manager.readSkippedAgain(); });
    connect(&m_manager, &CalendarManager::skippedFilesChanged, this, &CalendarLocationsView::refreshSkipped);
    connect(m_removeButton, &QPushButton::clicked, this, &CalendarLocationsView::removeSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CalendarLocationsView::updateButtons);
    connect(&m_manager, &CalendarManager::locationsChanged, this, &CalendarLocationsView::refresh);
    // The first fill needs every widget above to exist: refresh ends in updateButtons, which uses
    // both folder buttons.
    refresh();
    refreshSkipped();
}

// Fills the list from scratch on each signal. The whole part, with its title and button, is hidden
// when no file was skipped, so it takes no room in the layout.
void CalendarLocationsView::refreshSkipped()
{
    m_skippedList->clear();
    for (const QString& path : m_manager.skippedFiles()) {
        auto* item = new QListWidgetItem(PlainText::oneLine(QDir::toNativeSeparators(path)), m_skippedList);
        item->setToolTip(PlainText::toolTip(QDir::toNativeSeparators(path)));
    }
    m_skipped->setVisible(!m_manager.skippedFiles().isEmpty());
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored; only a show made by the application itself lists the places again. The skipped files
// are not read here, as they follow their signal.
void CalendarLocationsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        refresh();
    }
}

void CalendarLocationsView::refresh()
{
    // The path has to be read before the clear, which deletes the items. It is empty when nothing
    // is current or when a standard place is.
    const QString selected =
        m_list->currentItem() ? m_list->currentItem()->data(userPathRole).toString() : QString();
    m_list->clear();
    // QListWidget items show their text as it is: paths are never read as markup. On one
    // line, a path cannot pass for two places.
    for (const QString& place : m_manager.standardLocations()) {
        // No path is stored on a standard place, which is what keeps Remove disabled for it.
        auto* item = new QListWidgetItem(PlainText::oneLine(QDir::toNativeSeparators(place)), m_list);
        item->setToolTip(qtTrId("calendar.standardLocation"));
    }
    for (const QString& place : m_manager.userLocations()) {
        auto* item = new QListWidgetItem(PlainText::oneLine(QDir::toNativeSeparators(place)), m_list);
        // Keeps the path exactly as the manager gave it. The shown text has native separators and
        // is forced onto one line, so it could fail to match when the folder is removed or
        // selected again.
        item->setData(userPathRole, place);
        item->setToolTip(PlainText::toolTip(QDir::toNativeSeparators(place)));
        // With folders /a and /b and /b current, /b becomes current again after the refill; if /b
        // is gone, no item matches and nothing is selected.
        if (place == selected) {
            m_list->setCurrentItem(item);
        }
    }
    if (m_list->count() == 0) {
        // The placeholder has no flags, so it can't be selected, and no path, so it can't be
        // removed.
        auto* item = new QListWidgetItem(qtTrId("calendar.noLocations"), m_list);
        item->setFlags(Qt::NoItemFlags);
    }
    // When nothing was selected before or after the refill, no selection signal comes, so the
    // buttons are set here directly. The first fill depends on this.
    updateButtons();
}

void CalendarLocationsView::updateButtons()
{
    // The current item may be unselected, as after a Ctrl+click on it, so Remove asks for both
    // states as well as a stored path.
    const QListWidgetItem* current = m_list->currentItem();
    m_addButton->setEnabled(m_chooser != nullptr);
    m_removeButton->setEnabled(current && current->isSelected() &&
                               !current->data(userPathRole).toString().isEmpty());
}

void CalendarLocationsView::addFolder()
{
    if (!m_chooser) {
        return;
    }
    const QStringList own = m_manager.userLocations();
    // The chooser opens at the last folder the user added, or at the home folder when there is
    // none: with /a and /b it starts at /b. No answer or an empty path adds nothing.
    const std::optional<QString> chosen = m_chooser->chooseCalendarFolder(
        own.isEmpty() ? QDir::homePath() : own.last(), qtTrId("calendar.chooseFolder"));
    if (chosen && !chosen->isEmpty()) {
        m_manager.addUserLocation(*chosen);
    }
}

void CalendarLocationsView::removeSelected()
{
    const QListWidgetItem* current = m_list->currentItem();
    if (!current) {
        return;
    }
    // This is a copy of the path. If the manager signals during the removal, refresh deletes the
    // item, so `current` must not be used after that call.
    const QString place = current->data(userPathRole).toString();
    if (!place.isEmpty()) {
        m_manager.removeUserLocation(place);
    }
}

} // namespace marbletray
