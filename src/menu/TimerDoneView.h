#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace marbletray {

/// The content of the panel shown when a countdown ends: a large orange 00:00, a title, a
/// message naming the finished duration and an OK button. Return, Escape and OK dismiss it.
class TimerDoneView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerDoneView)

public:
    static constexpr int panelWidth = 300;

    /// `durationLabel` is shown as given (e.g. `TimerManager::label(300)`).
    TimerDoneView(const QString& durationLabel, std::function<void()> onDismiss, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onDismiss;
};

} // namespace marbletray
