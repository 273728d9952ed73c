#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

namespace marbletray {

/// The application-wide pill button: a localised title, an optional symbol before it, a
/// tint, filled or outlined, regular or compact. Highlights while hovered and follows the
/// enabled state of its surroundings.
class CapsuleButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapsuleButton)

public:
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    QColor m_tint;
    bool m_filled = false;
    bool m_compact = false;
    bool m_hovered = false;
};

} // namespace marbletray
