#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QUuid>

class QVariantAnimation;

namespace marbletray {

/// One icon of the brisk-launch row: the slot's picture on a highlight that fades in while
/// the pointer is over it; the slot's name as its tooltip. Takes all the width it is given.
class BriskLaunchIconButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchIconButton)

public:
    static constexpr int buttonHeight = 42;
    static constexpr int pictureSide = 32;

    BriskLaunchIconButton(const QUuid& slotId, const QString& name, const QPixmap& picture,
                          QWidget* parent = nullptr);

    const QUuid& slotId() const { return m_slotId; }
    bool isHovered() const { return m_hovered; }
    /// The hover highlight's opacity now (0 at rest, 0.1 hovered).
    qreal highlight() const { return m_highlight; }
    QSize sizeHint() const override { return {pictureSide + 2, buttonHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeTo(qreal opacity);

    QUuid m_slotId;
    QPixmap m_picture;
    bool m_hovered = false;
    qreal m_highlight = 0;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace marbletray
