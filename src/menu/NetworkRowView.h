#pragma once

#include <QWidget>

namespace marbletray {

class NetworkManager;

/// The network row: the download rate on the left, the upload rate on the right, "—"
/// before the first complete sample. Repaints in place whenever its service publishes.
class NetworkRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkRowView)

public:
    static constexpr int rowHeight = 28;

    explicit NetworkRowView(NetworkManager& manager, QWidget* parent = nullptr);

    /// The download and upload texts as shown.
    QString downloadText() const;
    QString uploadText() const;
    int paintCount() const { return m_paintCount; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NetworkManager& m_manager;
    int m_paintCount = 0;
};

} // namespace marbletray
