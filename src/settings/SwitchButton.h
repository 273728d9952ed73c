#pragma once

#include <QAbstractButton>

namespace marbletray {

/// A small on/off switch: a rounded track with a knob, checkable, reachable by Tab and
/// toggled with Space. `clicked(bool)` reports the user's toggles only; `setChecked` from a
/// service's change does not report, so a mirrored value never writes itself back.
class SwitchButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchButton)

public:
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;

    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace marbletray
