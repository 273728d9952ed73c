/*
 * Lays out the calendar widget's options and ties each one to the calendar manager in both
 * directions. A click passes through a choose method, which drops a value equal to the present one
 * and hands any other to the manager; the manager's change signals then set the controls. Setting
 * a button from code doesn't emit the group's idClicked, so the two directions form no loop.
 * Whether the widget is on and whether access is given together decide which blocks are visible.
 */
#include "settings/widgets/panels/CalendarPanel.h"

#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "settings/widgets/WidgetColorPicker.h"
#include "settings/widgets/WidgetPanels.h"
#include "settings/widgets/panels/CalendarLocationsView.h"
#include "views/TextStyles.h"
#include "widgets/CalendarManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace marbletray {

namespace {

// These are the least widths in pixels; segmentedPicker goes beyond them when the titles need more
// room.
constexpr int maxEventsPickerWidth = 150;
constexpr int scopePickerWidth = 220;

// Checks the button with this id, and the exclusive group unchecks the one before. An id the group
// doesn't have gives a null button, and the group stays as it was.
void check(QButtonGroup* group, int tag)
{
    if (QAbstractButton* button = group->button(tag))
        button->setChecked(true);
}

} // namespace

CalendarPanel::CalendarPanel(CalendarManager& manager, FileChooser* chooser, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QVBoxLayout* layout = WidgetPanelParts::column(this, "calendarPanel", "calendar.subtitle");

    // The access note, with the way to give access (again, after a refusal).
    m_accessNote = new QWidget(this);
    m_accessNote->setObjectName(QStringLiteral("accessNoteWidget"));
    auto* noteLayout = new QHBoxLayout(m_accessNote);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    auto* lock = new QLabel(m_accessNote);
    lock->setPixmap(WidgetPanelParts::glyph(QStringLiteral("lock.shield"), 12,
                                            Palette::system(Palette::SystemColor::Orange))
                        .pixmap(12, 12));
    noteLayout->addWidget(lock);
    noteLayout->addWidget(WidgetPanelParts::captionLabel("calendar.accessRequired", m_accessNote), 1);
    m_allowAccess = new QPushButton(qtTrId("calendar.allowAccess"), m_accessNote);
    m_allowAccess->setObjectName(QStringLiteral("allowAccessPushButton"));
    noteLayout->addWidget(m_allowAccess);
    layout->addWidget(m_accessNote);

    // Access given: it can be withdrawn here too.
    m_accessGranted = new QWidget(this);
    m_accessGranted->setObjectName(QStringLiteral("accessGrantedWidget"));
    auto* grantedLayout = new QHBoxLayout(m_accessGranted);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    grantedLayout->addWidget(WidgetPanelParts::captionLabel("calendar.accessGranted", m_accessGranted), 1);
    m_withdrawAccess = new QPushButton(qtTrId("calendar.withdrawAccess"), m_accessGranted);
    m_withdrawAccess->setObjectName(QStringLiteral("withdrawAccessPushButton"));
    grantedLayout->addWidget(m_withdrawAccess);
    layout->addWidget(m_accessGranted);
    // The clicks only ask the manager. The two access rows change places when accessGrantedChanged
    // reaches updateVisibility, not at the click.
    connect(m_allowAccess, &QPushButton::clicked, this, [this] { m_manager.requestAccess(); });
    connect(m_withdrawAccess, &QPushButton::clicked, this, [this] { m_manager.withdrawAccess(); });

    QVBoxLayout* options = nullptr;
    // Gives back the block and, through `options`, the layout inside it. It must come before the
    // pickers, since segmentedPicker makes its widgets children of m_options.
    m_options = WidgetPanelParts::optionsBlock(this, -1, &options);

    QStringList counts;
    // The titles run from 1 to 5 and the ids start at 1 as well, so a button's id is the event
    // count itself: the third segment reads 3 and has id 3.
    for (int n = 1; n <= 5; ++n)
        counts.append(Strings::number(n));
    auto* countRow = new QHBoxLayout;
    auto* countTitle = new QLabel(qtTrId("calendar.maxEvents"), m_options);
    countTitle->setTextFormat(Qt::PlainText);
    countRow->addWidget(countTitle);
    countRow->addStretch(1);
    countRow->addWidget(segmentedPicker(m_maxEventsGroup, counts, 1, maxEventsPickerWidth,
                                        QStringLiteral("maxEventsPicker")));
    options->addLayout(countRow);

    // The order matters: the ids start at 0, so a title's position is the scope value sent to the
    // manager, 0 for today, 1 for day and 2 for all. Adding or moving a title changes what the
    // stored values mean.
    const QStringList scopes{qtTrId("calendar.scope.today"), qtTrId("calendar.scope.day"),
                             qtTrId("calendar.scope.all")};
    auto* scopeRow = new QHBoxLayout;
    auto* scopeTitle = new QLabel(qtTrId("calendar.scope"), m_options);
    scopeTitle->setTextFormat(Qt::PlainText);
    scopeRow->addWidget(scopeTitle);
    scopeRow->addStretch(1);
    scopeRow->addWidget(
        segmentedPicker(m_scopeGroup, scopes, 0, scopePickerWidth, QStringLiteral("scopePicker")));
    options->addLayout(scopeRow);

    m_picker = new WidgetColorPicker(
        m_manager.iconColor(), [this](const QString& key) { chooseColor(key); }, m_options);
    options->addWidget(m_picker);
    // The chooser is only passed on; when it is null the locations view keeps its add button
    // disabled.
    m_locations = new CalendarLocationsView(m_manager, chooser, m_options);
    options->addWidget(m_locations);
    layout->addWidget(m_options);

    // The controls take the manager's present values once here; after that the signals connected
    // below keep them up to date.
    check(m_maxEventsGroup, m_manager.maxEvents());
    check(m_scopeGroup, m_manager.displayScope());
    updateVisibility();

    connect(m_maxEventsGroup, &QButtonGroup::idClicked, this, &CalendarPanel::chooseMaxEvents);
    connect(m_scopeGroup, &QButtonGroup::idClicked, this, &CalendarPanel::chooseScope);
    connect(&m_manager, &CalendarManager::isEnabledChanged, this, &CalendarPanel::updateVisibility);
    connect(&m_manager, &CalendarManager::accessGrantedChanged, this, &CalendarPanel::updateVisibility);
    // Reads the value back from the manager instead of using the signal's argument, so the button
    // matches what the manager holds at that moment.
    connect(&m_manager, &CalendarManager::maxEventsChanged, this,
            [this](int) { check(m_maxEventsGroup, m_manager.maxEvents()); });
    connect(&m_manager, &CalendarManager::displayScopeChanged, this,
            [this](int) { check(m_scopeGroup, m_manager.displayScope()); });
    connect(&m_manager, &CalendarManager::iconColorChanged, m_picker, &WidgetColorPicker::setSelectedKey);
}

// Builds a row of checkable buttons of which one at most is checked. `group` is an output: it
// receives a new button group owned by the picker, so it must not be used after the picker is
// gone. Ids count up from `firstTag` in the order of the titles.
QWidget* CalendarPanel::segmentedPicker(QButtonGroup*& group, const QStringList& titles, int firstTag,
                                        int width, const QString& name)
{
    auto* picker = new QWidget(m_options);
    picker->setObjectName(name);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group = new QButtonGroup(picker);
    group->setExclusive(true);
    // Holds the widest size hint so far. With five titles and a least width of 150, a widest hint
    // of 28 needs 140 and the picker stays at 150, while a hint of 40 widens it to 200.
    int widest = 0;
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new QToolButton(picker);
        segment->setText(titles.at(i));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(segment);
        group->addButton(segment, firstTag + i);
        widest = std::max(widest, segment->sizeHint().width());
    }
    // Segments share the width equally; the widest title (in this language, at this
    // font) sets it, so no title is cut.
    picker->setFixedWidth(std::max(width, widest * int(titles.size())));
    return picker;
}

// While the widget is off, all three blocks are hidden. While it is on, the options show together
// with exactly one access row: the note without access, the withdraw row with it. The options
// don't wait for access, so they can be set beforehand. Both flags' signals lead here because the
// access rows depend on both.
void CalendarPanel::updateVisibility()
{
    m_options->setVisible(m_manager.isEnabled());
    m_accessNote->setVisible(m_manager.isEnabled() && !m_manager.accessGranted());
    m_accessGranted->setVisible(m_manager.isEnabled() && m_manager.accessGranted());
}

void CalendarPanel::chooseMaxEvents(int count)
{
    // A click on the chosen segment stores nothing and schedules no sync.
    if (count == m_manager.maxEvents())
        return;
    m_manager.setMaxEvents(count);
}

void CalendarPanel::chooseScope(int scope)
{
    // The group reports a click on the segment already checked too, so an unchanged scope is
    // stopped here.
    if (scope == m_manager.displayScope())
        return;
    m_manager.setDisplayScope(scope);
}

// Called by the colour picker with the key of the chosen colour. The key already in use is not
// stored again.
void CalendarPanel::chooseColor(const QString& key)
{
    if (key == m_manager.iconColor())
        return;
    m_manager.setIconColor(key);
}

} // namespace marbletray
