#pragma once

#include <QObject>

namespace marbletray {

/// Ctrl+Q (the desktop's Quit keys) in any window of ours asks to quit the program, as the
/// tray menu's Quit does but without skipping the confirmation. Menus that are open (popups)
/// keep their own keys. Watches the application's key presses; main thread only.
class QuitShortcut final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitShortcut)

public:
    explicit QuitShortcut(QObject* parent = nullptr);
    ~QuitShortcut() override;

Q_SIGNALS:
    /// The user pressed the Quit keys in one of our windows.
    void triggered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace marbletray
