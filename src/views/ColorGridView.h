#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace marbletray {

/// The one colour picker: the seventeen colours of the link palette as round swatches in
/// two centred rows, the chosen key ringed, each colour's name as its tooltip. It keeps no
/// choice of its own: a click reports the swatch's key, and the ring moves when the host
/// passes the new key back.
class ColorGridView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorGridView)

public:
    static constexpr int swatchSize = 22;
    static constexpr int spacing = 6;
    static constexpr int ringSize = 28;
    /// Room around the grid for the ring of an outer swatch.
    static constexpr int margin = 5;

    ColorGridView(const QString& selectedKey, std::function<void(const QString& key)> onSelect,
                  QWidget* parent = nullptr);

    QString selectedKey() const { return m_selectedKey; }
    void setSelectedKey(const QString& key);
    /// Position (row, column) of the ringed swatch; none when the key matches no colour
    /// (compared exactly).
    std::optional<std::pair<int, int>> selectedPosition() const;
    /// The swatch of `key` in widget coordinates; empty for an unknown key.
    QRect swatchRect(const QString& key) const;
    /// The key of the swatch at `point`, or none.
    std::optional<QString> keyAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_selectedKey;
    std::function<void(const QString&)> m_onSelect;
    std::optional<QString> m_pressedKey;
};

} // namespace marbletray
