#pragma once

#include <QAbstractButton>
#include <QString>

namespace marbletray {

class HoverFade;

/// The address of a link in a clickable capsule: one line, the middle elided (the whole
/// address then in the tool tip), a pencil at the trailing end; a click starts editing the
/// address. The text is shown verbatim.
class PathCapsule final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PathCapsule)

public:
    static constexpr int fixedHeight = 26;

    explicit PathCapsule(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool isHovering() const;
    /// The hover look, fading in and out.
    const HoverFade& hoverFade() const { return *m_hover; }
    /// The text drawn for a width of `width` pixels (middle elided).
    QString shownText(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont pathFont() const;
    void updateToolTip();

    QString m_path;
    HoverFade* m_hover = nullptr;
};

} // namespace marbletray
