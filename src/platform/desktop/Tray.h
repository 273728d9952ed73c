#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>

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
    QString toolTip() const { return m_toolTip; }
    /// Shows a notice from the icon (the desktop's notification), once the icon is shown.
    void showMessage(const QString& title, const QString& text);
    /// The title and text of the last notice asked for.
    QString lastMessage() const { return m_lastMessage; }
    /// Shows the icon now, or once a tray host is available.
    void show();
    /// Whether the icon is shown on a tray host.
    bool isVisible() const;
    /// Where the icon is on the screen, in global coordinates; invalid where the tray does
    /// not say (a status-notifier host keeps it to itself).
    QRect geometry() const;

Q_SIGNALS:
    void leftClicked();
    void rightClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWhenAvailable();
    void onX11TrayAppeared();
    void createIcon();
    void onActivated(int reason);

    TrayHostWatcher* m_hosts = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    QIcon m_iconImage;
    QString m_toolTip;
    QString m_lastMessage;
    /// A notice asked for before the icon was shown: title and text.
    std::optional<std::pair<QString, QString>> m_pendingMessage;
    bool m_wanted = false;
    bool m_usesXEmbed = false;
    bool m_waitLogged = false;
    qint64 m_lastActivationMs = -1;
};

} // namespace marbletray
