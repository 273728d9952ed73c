#pragma once

#include <QWidget>

#include <optional>

class QPainter;

namespace marbletray {

/// The picture of a web slot without a usable favicon: a rounded square in the slot's
/// colour with one character on it. Emoji are drawn larger and in the text colour; letters
/// in black or white, whichever reads on the colour.
class BriskLaunchGlyphChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchGlyphChip)

public:
    static constexpr int defaultSize = 32;

    BriskLaunchGlyphChip(const QString& glyph, const std::optional<QString>& colorKey, int size = defaultSize,
                         QWidget* parent = nullptr);

    /// The chip's colour: the key's colour, else system grey.
    static QColor baseColor(const std::optional<QString>& colorKey);
    /// The colour the glyph is drawn in; `primary` is the text colour used for emoji.
    static QColor glyphColor(const QString& glyph, const std::optional<QString>& colorKey,
                             const QColor& primary);
    /// The glyph's point size before it shrinks to fit: 0.78 × size for emoji, else 0.56 × size.
    static qreal glyphPixelSize(const QString& glyph, int size);
    /// Draws a chip into `rect` (a square).
    static void paint(QPainter& painter, const QRectF& rect, const QString& glyph,
                      const std::optional<QString>& colorKey, const QColor& primary);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_glyph;
    std::optional<QString> m_colorKey;
    int m_size;
};

} // namespace marbletray
