#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;
class QVariantAnimation;

namespace marbletray {

/// The drop zone of the brisk-add view: a dashed rounded frame around the kind's symbol
/// and the address (or a hint). While a drag it can take is over it, the frame turns to the
/// accent colour and its dashes run; at rest nothing animates.
class BriskAddDropZone final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskAddDropZone)

public:
    static constexpr int zoneHeight = 110;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal lineWidth = 1.5;
    static constexpr qreal dashOn = 6;
    static constexpr qreal dashOff = 5;
    /// Two whole dash periods per cycle, so each cycle ends where the next begins.
    static constexpr qreal dashTravel = -22;
    static constexpr int dashCycleMs = 1200;

    /// `accepts` says whether a drag may land; `onDrop` takes the data and says whether it
    /// was taken.
    BriskAddDropZone(std::function<bool(const QMimeData*)> accepts,
                     std::function<bool(const QMimeData*)> onDrop, QWidget* parent = nullptr);

    /// The symbol in the circle.
    void setIconName(const QString& name);
    QString iconName() const { return m_iconName; }
    /// The address as typed (plain text, middle-elided on two lines), or the hint when empty.
    void setCaption(const QString& address);
    QString captionText() const;
    QLabel* caption() const { return m_caption; }

    bool isDropTargeted() const { return m_targeted; }
    bool isHovering() const { return m_hovering; }
    qreal dashPhase() const { return m_dashPhase; }
    bool isAnimating() const;

    /// `text` middle-elided to at most two lines of `width` pixels in `metrics`.
    static QString elideTwoLines(const QString& text, const QFontMetrics& metrics, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    void layoutCaption();

    std::function<bool(const QMimeData*)> m_accepts;
    std::function<bool(const QMimeData*)> m_onDrop;
    QString m_iconName;
    QString m_address;
    QLabel* m_caption = nullptr;
    QVariantAnimation* m_dashAnimation = nullptr;
    bool m_targeted = false;
    bool m_hovering = false;
    qreal m_dashPhase = 0;
};

} // namespace marbletray
