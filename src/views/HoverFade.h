#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace marbletray {

/// How far a hover look has come in, from 0 (not hovered) to 1 (hovered), moving over a
/// short animation when the pointer enters or leaves, or at once where the desktop asks for
/// less motion. Calls `changed` on every step (typically the owner's update()).
class HoverFade final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverFade)

public:
    HoverFade(int durationMs, QEasingCurve::Type easing, std::function<void()> changed, QObject* parent);

    /// Moves toward 1 (hovered) or 0.
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    qreal progress() const { return m_progress; }
    /// `from` at 0, `to` at 1, in between as the fade goes.
    qreal between(qreal from, qreal to) const { return from + (to - from) * m_progress; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

private:
    QVariantAnimation m_animation;
    std::function<void()> m_changed;
    int m_durationMs;
    qreal m_progress = 0;
    bool m_hovered = false;
};

} // namespace marbletray
