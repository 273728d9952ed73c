#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>

#include <functional>

namespace marbletray {

/// The application-wide pill button: a localised title, an optional symbol before it, a
/// tint, and three looks: filled (white content on the solid tint), compact (small, tinted
/// content on a faint tint) and regular (larger, primary content on a faint grey capsule).
/// While hovered and enabled it grows a little and brightens; disabled, it is drawn at 45 %
/// opacity and neither grows nor brightens.
class CapsuleButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapsuleButton)

public:
    static constexpr int regularHeight = 30;
    static constexpr int compactHeight = 24;
    static constexpr int regularMinimumWidth = 90;
    static constexpr double disabledOpacity = 0.45;

    /// `titleKey` is a localisation key; `symbol` a symbol name or empty; an invalid `tint`
    /// means the accent (highlight) colour.
    CapsuleButton(const QString& titleKey, const QString& symbol = {}, const QColor& tint = {},
                  bool filled = false, bool compact = false, std::function<void()> action = {},
                  QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QColor tint() const;
    bool isFilled() const { return m_filled; }
    bool isCompact() const { return m_compact; }
    bool isHovering() const { return m_hovering; }
    /// Hovered and enabled.
    bool isEmphasised() const { return m_hovering && isEnabled(); }
    /// The capsule's colour in the current state (after the hover animation).
    QColor backgroundColor() const;
    /// The content's colour: white when filled, the tint when compact, else the primary text.
    QColor contentColor() const;
    /// 1.0, up to 1.04 (compact) or 1.03 while emphasised.
    double scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont contentFont() const;
    /// 0 at rest, 1 when emphasised (animated over 0.12 s, ease-out).
    double emphasis() const;
    void setHovering(bool hovering);

    QString m_symbol;
    QColor m_tint;
    bool m_filled = false;
    bool m_compact = false;
    bool m_hovering = false;
    QVariantAnimation m_hoverAnimation;
};

} // namespace marbletray
