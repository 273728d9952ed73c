#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

class QSystemTrayIcon;

namespace marbletray {

/// The tray icon. A left click and a right click are reported separately; the tray is
/// never given a context menu (tray hosts re-export it over D-Bus and drop custom rows),
/// so every menu is ours, shown at the pointer. Where no tray host is running yet, the
/// icon is shown as soon as one appears.
class Tray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tray)

public:
    explicit Tray(QObject* parent = nullptr);
    ~Tray() override;

    void setIcon(const QIcon& icon);
    QIcon icon() const;
    void setToolTip(const QString& text);
    /// Shows the icon now, or once a tray host is available.
    void show();
    bool isVisible() const;

Q_SIGNALS:
    void leftClicked();
    void rightClicked();

private:
    void showWhenAvailable();

    QSystemTrayIcon* m_icon = nullptr;
    QTimer m_retry;
    qint64 m_lastActivationMs = -1;
};

} // namespace marbletray
