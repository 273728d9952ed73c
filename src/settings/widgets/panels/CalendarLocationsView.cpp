#include "settings/widgets/panels/CalendarLocationsView.h"

#include "platform/FileChooser.h"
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

constexpr int listHeight = 96;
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

    connect(m_addButton, &QPushButton::clicked, this, &CalendarLocationsView::addFolder);
    connect(m_removeButton, &QPushButton::clicked, this, &CalendarLocationsView::removeSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CalendarLocationsView::updateButtons);
    connect(&m_manager, &CalendarManager::locationsChanged, this, &CalendarLocationsView::refresh);
    refresh();
}

void CalendarLocationsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        refresh();
    }
}

void CalendarLocationsView::refresh()
{
    const QString selected =
        m_list->currentItem() ? m_list->currentItem()->data(userPathRole).toString() : QString();
    m_list->clear();
    // QListWidget items show their text as it is: paths are never read as markup.
    for (const QString& place : m_manager.standardLocations()) {
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(place), m_list);
        item->setToolTip(qtTrId("calendar.standardLocation"));
    }
    for (const QString& place : m_manager.userLocations()) {
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(place), m_list);
        item->setData(userPathRole, place);
        item->setToolTip(QDir::toNativeSeparators(place));
        if (place == selected) {
            m_list->setCurrentItem(item);
        }
    }
    if (m_list->count() == 0) {
        auto* item = new QListWidgetItem(qtTrId("calendar.noLocations"), m_list);
        item->setFlags(Qt::NoItemFlags);
    }
    updateButtons();
}

void CalendarLocationsView::updateButtons()
{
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
    const QString place = current->data(userPathRole).toString();
    if (!place.isEmpty()) {
        m_manager.removeUserLocation(place);
    }
}

} // namespace marbletray
