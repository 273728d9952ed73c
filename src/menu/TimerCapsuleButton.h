#pragma once

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>

#include <functional>

namespace marbletray {

/// The pill button of the timer row: an optional symbol and a short verbatim label, in an
/// orange look (white content on an orange gradient) or a light look (secondary content on
/// a faint capsule). Grows by 6 % and brightens while hovered; has no disabled look.
class TimerCapsuleButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerCapsuleButton)

public:
    static constexpr int buttonHeight = 26;
    static constexpr double hoverScale = 1.06;

    /// `icon`: a symbol name or empty; `label` shown as given, none when empty.
    TimerCapsuleButton(const QString& icon, const QString& label, bool light = false,
                       std::function<void()> action = {}, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString label() const { return m_label; }
    bool isLight() const { return m_light; }
    bool isHovering() const { return m_hovering; }
    /// The current scale: 1.0, up to `hoverScale` while hovered (animated).
    double scale() const;
    /// Opacity of the fill over the base: light look 0.09 → 0.16, orange look white 0 → 0.18.
    double overlayOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    QString m_icon;
    QString m_label;
    bool m_light = false;
    bool m_hovering = false;
    /// 0 (not hovered) to 1 (hovered), eased out over 0.12 s.
    QVariantAnimation m_hoverAnimation;
};

} // namespace marbletray
