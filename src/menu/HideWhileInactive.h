#pragma once

#include <QObject>

class QWidget;

namespace marbletray {

/// Hides a window while the application is not active and shows it again when the
/// application is active again, as small panels of a background agent do: a panel left over
/// a window of another application stays out of the way. A window hidden for another reason
/// stays hidden. Lives as a child of the window.
class HideWhileInactive final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HideWhileInactive)

public:
    explicit HideWhileInactive(QWidget* window);

    /// Applies a change of the application state (connected to the application's signal).
    void applicationStateChanged(Qt::ApplicationState state);
    bool hidesWindow() const { return m_hidden; }

private:
    QWidget* m_window;
    bool m_hidden = false;
};

} // namespace marbletray
