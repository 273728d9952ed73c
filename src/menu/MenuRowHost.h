#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;
class QWidgetAction;
class QObject;

namespace marbletray {

/// What the widget rows of the menu share: their hosting menu item, their fonts and
/// colours, and the rounded band most of them draw behind their content.
namespace MenuRowHost {

/// The width of a row before the menu stretches it to its own width.
constexpr int rowWidth = 225;

/// Outside text as a menu item title: `&` doubled (no mnemonic), tabs removed (no
/// shortcut column), on one line with control and direction characters shown
/// (`PlainText::oneLine`).
QString menuTitle(const QString& text);
/// `menuTitle(text)` isolated (U+2068 … U+2069), for outside text set after text of ours.
QString menuName(const QString& text);
/// The first `count` user-perceived characters of `text`, and "…" when it had more.
QString cutToCharacters(const QString& text, int count);
/// A menu item holding `row`, sized `width` × `height`; the menu stretches the row to
/// its width and keeps its height.
QWidgetAction* makeAction(QWidget* row, int width, int height, QObject* parent);
/// Closes the menu that holds `widget`, and every menu that opened it.
void closeMenus(QWidget* widget);
/// The system font at `pixelSize` and `weight`.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
/// The text colour of the menu `widget` is drawn in, at `alpha`.
QColor primary(const QWidget* widget, qreal alpha = 1.0);
/// The secondary text colour of the menu `widget` is drawn in.
QColor secondary(const QWidget* widget);
/// The rounded band behind a row's content: corner radius 8, 10 px in from either side,
/// full height.
void drawBand(QPainter& painter, const QRect& rowRect, const QColor& fill);

} // namespace MenuRowHost
} // namespace marbletray
