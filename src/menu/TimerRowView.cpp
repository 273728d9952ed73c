/*
 * Switches one menu row between two stacked pages, following a timer that lives elsewhere. Clicks
 * go to the manager, and the row does not change its own page in answer: the manager's signals and
 * the one-second tick lead to refresh(), which reads the timer again and picks the page. The tick
 * runs only while a countdown does. The preset buttons are thrown away and built anew whenever the
 * presets change.
 */
#include "menu/TimerRowView.h"

#include "menu/MenuRowHost.h"
#include "menu/SymbolIconCache.h"
#include "menu/TimerCapsuleButton.h"
#include "menu/TimerTicksProgress.h"
#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/TextStyles.h"
#include "widgets/TimerManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace marbletray {

TimerRowView::TimerRowView(QWidget* parent)
    : TimerRowView(TimerManager::shared(), parent)
{}

// The manager is kept by reference and must outlive the row.
TimerRowView::TimerRowView(TimerManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("timerRowView"));
    setFixedHeight(rowHeight);
    m_stack = new QStackedLayout(this);

    m_pickerContent = new QWidget(this);
    m_pickerContent->setObjectName(QStringLiteral("pickerContentWidget"));
    m_pickerLayout = new QHBoxLayout(m_pickerContent);
    m_pickerLayout->setContentsMargins(10, 0, 10, 0);
    m_pickerLayout->setSpacing(6);
    m_stack->addWidget(m_pickerContent);

    m_runningContent = new QWidget(this);
    m_runningContent->setObjectName(QStringLiteral("runningContentWidget"));
    auto* running = new QHBoxLayout(m_runningContent);
    running->setContentsMargins(10, 0, 10, 0);
    running->setSpacing(10);
    m_countdownLabel = new QLabel(m_runningContent);
    m_countdownLabel->setObjectName(QStringLiteral("countdownLabel"));
    QFont big = font();
    big.setPixelSize(17);
    big.setWeight(QFont::DemiBold);
    m_countdownLabel->setFont(big);
    QPalette orange = m_countdownLabel->palette();
    orange.setColor(QPalette::WindowText, Palette::system(Palette::SystemColor::Orange));
    m_countdownLabel->setPalette(orange);
    // The empty colour is an invalid QColor, for which the bar falls back to the system orange,
    // the colour of the countdown text beside it.
    m_ticks = new TimerTicksProgress(0.0, {}, 3.0, 4.0, m_runningContent);
    m_ticks->setObjectName(QStringLiteral("timerTicksProgress"));
    m_cancelButton = new QToolButton(m_runningContent);
    m_cancelButton->setObjectName(QStringLiteral("cancelToolButton"));
    m_cancelButton->setAutoRaise(true);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setIcon(SymbolIconCache::icon(QStringLiteral("stop.circle.fill"), 22,
                                                  Palette::secondaryLabel(), devicePixelRatioF()));
    m_cancelButton->setIconSize(QSize(22, 22));
    m_cancelButton->setToolTip(Strings::text(QStringLiteral("timer.cancel")));
    m_cancelButton->setAccessibleName(m_cancelButton->toolTip());
    connect(m_cancelButton, &QToolButton::clicked, this, [this] { m_manager.cancel(); });
    running->addWidget(m_countdownLabel);
    running->addWidget(m_ticks, 1, Qt::AlignVCenter);
    running->addWidget(m_cancelButton);
    m_stack->addWidget(m_runningContent);

    // Only the interval is set here. refresh() starts the tick when it finds a countdown running.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // The row's tick doubles as a check of the end, which is a wall-clock date.
        m_manager.checkEnd();
        // Comes after checkEnd(), so that a countdown found to be over in this beat is read in its
        // new state and not one second later.
        refresh();
    });
    connect(&m_manager, &TimerManager::endDateChanged, this, &TimerRowView::refresh);
    connect(&m_manager, &TimerManager::presetsChanged, this, &TimerRowView::rebuildPresets);

    // Signals report later changes only, so both steps run once by hand: the first fills the
    // picker page, the second chooses the page to show.
    rebuildPresets();
    refresh();
}

QWidgetAction* TimerRowView::makeMenuAction(QObject* parent)
{
    auto* action = new QWidgetAction(parent);
    auto* row = new TimerRowView;
    row->resize(initialWidth, rowHeight);
    // The action takes ownership of the row, which is why the row is created without a parent.
    action->setDefaultWidget(row);
    return action;
}

// Answers from the page on show, not from the manager, so it is as recent as the last refresh().
bool TimerRowView::showsRunningContent() const
{
    return m_stack->currentWidget() == m_runningContent;
}

void TimerRowView::rebuildPresets()
{
    // takeAt() hands the item over to the caller, and deleting a layout item leaves its widget
    // alive, hence the two deletes. The custom button goes as well and is added again last, which
    // keeps it behind the presets.
    while (QLayoutItem* item = m_pickerLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<int> presets = m_manager.presets();
    for (int i = 0; i < presets.size(); ++i) {
        // The label uses whole minutes, dropping the rest: 150 seconds is labelled as 2 minutes,
        // yet start() receives 150.
        const int seconds = presets[i];
        // A preset under a minute still reads as one minute; it starts its exact seconds.
        // A choice made, the menu goes, as after any other choice in it.
        auto* button = new TimerCapsuleButton(
            QStringLiteral("timer"), TimerManager::capsuleLabel(std::max(1, seconds / 60)), false,
            [this, seconds] {
                MenuRowHost::closeMenus(this);
                // The manager is reached through the row, so the row must still exist once
                // closeMenus() returns.
                m_manager.start(seconds);
            },
            m_pickerContent);
        button->setObjectName(QStringLiteral("preset%1TimerCapsuleButton").arg(i));
        m_pickerLayout->addWidget(button);
    }
    // Only announces the wish through an application-wide signal; neither the timer nor the menu
    // is touched here.
    auto* custom = new TimerCapsuleButton(
        QStringLiteral("slider.horizontal.3"), QString(), true,
        [] { Q_EMIT AppEvents::instance().openTimerCustom(); }, m_pickerContent);
    custom->setObjectName(QStringLiteral("customTimerCapsuleButton"));
    m_pickerLayout->addWidget(custom);
}

// Can be called at any time and any number of times: it derives the whole display from the manager
// and relies on no earlier call.
void TimerRowView::refresh()
{
    if (m_manager.isRunning()) {
        const QString countdown = TimerManager::countdown(m_manager.remainingSeconds());
        m_countdownLabel->setText(countdown);
        // Monospaced digits: the counter and the bar beside it stand still as seconds pass.
        m_countdownLabel->setFixedWidth(
            TextStyles::monospacedDigitsWidth(m_countdownLabel->fontMetrics(), countdown));
        m_ticks->setProgress(m_manager.progress());
        m_stack->setCurrentWidget(m_runningContent);
        // Starting an active QTimer restarts its interval, so a refresh between two beats would
        // delay the next one.
        if (!m_tick.isActive())
            m_tick.start();
    } else {
        m_tick.stop();
        m_stack->setCurrentWidget(m_pickerContent);
    }
}

} // namespace marbletray
