#pragma once

#include "launch/BriskLaunchApp.h"

#include <QPixmap>
#include <QWidget>

namespace marbletray {

class BriskLaunchManager;
class MenuIconCache;

/// The picture of one brisk-launch slot: a web slot's favicon, else its glyph chip; an
/// application's icon from its desktop entry.
class BriskLaunchIconImage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchIconImage)

public:
    static constexpr int defaultSize = 32;

    /// What a slot is pictured by.
    enum class Kind
    {
        Favicon,
        Glyph,
        AppIcon,
    };
    /// The favicon when the slot is a web slot that does not bypass it and its bytes are an
    /// image; the glyph chip for other web slots; the application icon otherwise.
    static Kind kindOf(const BriskLaunchApp& app);

    /// The slot's picture at `size` points and `devicePixelRatio`, through `cache` when one
    /// is given (decoded and looked up once per slot). `primary` colours an emoji glyph.
    static QPixmap pixmap(const BriskLaunchApp& app, int size, qreal devicePixelRatio, const QColor& primary,
                          BriskLaunchManager& manager, MenuIconCache* cache = nullptr);

    BriskLaunchIconImage(const BriskLaunchApp& app, BriskLaunchManager& manager, int size = defaultSize,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BriskLaunchApp m_app;
    BriskLaunchManager& m_manager;
    int m_size;
};

} // namespace marbletray
