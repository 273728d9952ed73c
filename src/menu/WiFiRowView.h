#pragma once

#include <QRect>
#include <QWidget>

namespace marbletray {

class WiFiManager;

/// The Wi-Fi row: the wired connection when there is one, else the Wi-Fi connection with a
/// signal meter. A left click on the Wi-Fi text shows the next of its four texts; a right
/// click, while it shows the access point, asks to name that access point. Repaints in
/// place whenever its service publishes.
class WiFiRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WiFiRowView)

public:
    static constexpr int rowHeight = 28;

    explicit WiFiRowView(WiFiManager& manager, QWidget* parent = nullptr);

    /// What the row shows now.
    enum class Content
    {
        Wired,
        WiFi,
        NotConnected,
    };
    Content content() const;
    /// The Wi-Fi text as shown (before it is cut to fit); empty unless `content()` is WiFi.
    QString wifiText() const;
    /// The area of the Wi-Fi text, which takes the clicks; empty unless it is shown.
    QRect wifiTextRect() const;
    int paintCount() const { return m_paintCount; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    WiFiManager& m_manager;
    int m_paintCount = 0;
};

} // namespace marbletray
