#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QToolButton;
class QWidgetAction;

namespace marbletray {

class TimerCapsuleButton;
class TimerManager;
class TimerTicksProgress;

/// The timer widget's menu row: the preset buttons and a custom-duration button while the
/// timer is idle; the remaining time, a tick progress bar and a cancel button while a
/// countdown runs. Reads and drives the timer; keeps no timer state of its own.
class TimerRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerRowView)

public:
    static constexpr int rowHeight = 38;
    static constexpr int initialWidth = 240;

    explicit TimerRowView(TimerManager& manager, QWidget* parent = nullptr);
    /// The row of the shared timer.
    explicit TimerRowView(QWidget* parent = nullptr);

    /// A menu item holding a row of the shared timer, for our own menus.
    static QWidgetAction* makeMenuAction(QObject* parent);

    bool showsRunningContent() const;
    QSize sizeHint() const override { return {initialWidth, rowHeight}; }
    /// Shows the timer as it stands now; the row's own tick calls it every second.
    void refresh();

private:
    void rebuildPresets();

    TimerManager& m_manager;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_pickerContent = nullptr;
    QHBoxLayout* m_pickerLayout = nullptr;
    QWidget* m_runningContent = nullptr;
    QLabel* m_countdownLabel = nullptr;
    TimerTicksProgress* m_ticks = nullptr;
    QToolButton* m_cancelButton = nullptr;
    /// The 1-second timeline of the running layout.
    QTimer m_tick;
};

} // namespace marbletray
