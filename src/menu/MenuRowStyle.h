#pragma once

#include <QProxyStyle>

namespace marbletray {

/// The style of link menus: their plain items are drawn and sized like `MenuRowView` rows
/// (icon at x = 17, title at x = 39, 24 px high), so plain, coloured and note rows line up;
/// the scroll arrows of a long `LinkMenu` get a small arrow. Everything else is the
/// application style's.
class MenuRowStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuRowStyle)

public:
    static constexpr int arrowRowHeight = 14;

    /// The one instance, owned by the application.
    static MenuRowStyle* instance();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    /// A menu item text as shown: the part before a tab, `&&` as `&`, no mnemonic marks.
    static QString shownText(const QString& menuText);

private:
    /// `base` (taken over) may be null: then the default style of the desktop.
    explicit MenuRowStyle(QStyle* base)
        : QProxyStyle(base)
    {}
};

} // namespace marbletray
