#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace marbletray {

class TimerRulerView;

/// The content of the custom-timer panel: a header, the chosen duration in large digits,
/// the minute ruler and Cancel / Start. Owns only the chosen minutes (5 at first); starting
/// and closing are its host's, through the two callbacks. Return starts, Escape cancels.
class CustomTimerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomTimerView)

public:
    static constexpr int sheetWidth = 380;
    static constexpr int initialMinutes = 5;
    /// How long the digits take to count to a new duration.
    static constexpr int countingMs = 200;

    /// `onStart` receives the chosen duration in seconds.
    CustomTimerView(std::function<void(int)> onStart, std::function<void()> onCancel,
                    QWidget* parent = nullptr);

    int minutes() const { return m_minutes; }
    /// The minutes the digits show now (they count toward `minutes()`).
    int shownMinutes() const { return m_shownMinutes; }
    TimerRulerView* ruler() const { return m_ruler; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setMinutes(int minutes);
    void showMinutes(int minutes);
    void start();

    std::function<void(int)> m_onStart;
    std::function<void()> m_onCancel;
    int m_minutes = initialMinutes;
    QLabel* m_display = nullptr;
    int m_shownMinutes = -1;
    QVariantAnimation m_counting;
    TimerRulerView* m_ruler = nullptr;
    QPushButton* m_startButton = nullptr;
};

} // namespace marbletray
