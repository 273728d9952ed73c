#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

class QSystemTrayIcon;

namespace marbletray {

class TrayHostWatcher;

/// The tray icon. A left click and a right click are reported separately; the tray is
/// never given a context menu (tray hosts re-export it over D-Bus and drop custom rows),
/// so every menu is ours, shown at the pointer. Where no tray host is running yet, the
/// icon is shown as soon as the desktop announces one; nothing is polled meanwhile.
class Tray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tray)

public:
    explicit Tray(QObject* parent = nullptr);
    ~Tray() override;

    void setIcon(const QIcon& icon);
    QIcon icon() const { return m_iconImage; }
    void setToolTip(const QString& text);
    /// Shows the icon now, or once a tray host is available.
    void show();
    /// Whether the icon is shown on a tray host.
    bool isVisible() const;
    /// The icon's place on the screen in global coordinates; empty where the tray host does
    /// not tell it (a D-Bus tray) or no icon is shown.
    QRect geometry() const;

Q_SIGNALS:
    void leftClicked();
    void rightClicked();

private:
    void showWhenAvailable();
    void onX11TrayAppeared();
    void createIcon();
    void onActivated(int reason);

    TrayHostWatcher* m_hosts = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    QIcon m_iconImage;
    QString m_toolTip;
    bool m_wanted = false;
    bool m_usesXEmbed = false;
    bool m_waitLogged = false;
    qint64 m_lastActivationMs = -1;
};

} // namespace marbletray
