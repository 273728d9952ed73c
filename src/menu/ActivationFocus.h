#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace marbletray {

/// Gives a field of a new window the keyboard focus, now and again once the window is
/// really active: a window manager activates a new window a moment after it is shown, and
/// what the user types right away must reach the field, not the window. One-shot: it goes
/// after the first activation (or with the window).
class ActivationFocus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivationFocus)

public:
    /// Focuses `field` (its focus proxy, where it has one) in its window.
    static void give(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ActivationFocus(QWidget* field);

    QPointer<QWidget> m_field;
};

} // namespace marbletray
