/*
 * Drives a hover progress value between 0 and 1 with a single reusable animation. setHovered picks
 * the target, and each animation step stores the progress and calls the callback, which reads it
 * back through the accessors.
 */
#include "views/HoverFade.h"

#include "platform/look/Motion.h"

namespace marbletray {

HoverFade::HoverFade(int durationMs, QEasingCurve::Type easing, std::function<void()> changed,
                     QObject* parent)
    : QObject(parent)
    , m_changed(std::move(changed))
    , m_durationMs(durationMs)
{
    m_animation.setEasingCurve(easing);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        if (m_changed) {
            m_changed();
        }
    });
}

void HoverFade::setHovered(bool hovered)
{
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    const qreal target = hovered ? 1.0 : 0.0;
    m_animation.stop();
    const int duration = Motion::duration(m_durationMs);
    if (duration <= 0) {
        m_progress = target;
        if (m_changed) {
            m_changed();
        }
        return;
    }
    // From wherever a fade that was cut short left off, over the time still to go.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    // The time shrinks with the distance left: at 200 ms and progress 0.25, fading in takes 150
    // ms. The floor of 1 covers a flip before any progress was made.
    m_animation.setDuration(std::max(1, int(duration * std::abs(target - m_progress))));
    m_animation.start();
}

} // namespace marbletray
