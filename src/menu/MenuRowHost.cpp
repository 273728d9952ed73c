/*
 * Helpers for the widget rows of a menu: they prepare outside text for item titles, wrap a row
 * widget in a menu action, and give rows common fonts, colours and a band. They keep no state;
 * colours are read from the widget's palette at each call, so a palette change shows at the next
 * paint.
 */
#include "menu/MenuRowHost.h"

#include "platform/look/PlainText.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <QWidgetAction>

namespace marbletray::MenuRowHost {

QString menuTitle(const QString& text)
{
    QString title = text;
    // Tabs go before `oneLine`, which would otherwise get them as control characters to show.
    title.remove(QLatin1Char('\t'));
    title = PlainText::oneLine(title);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

QString menuName(const QString& text)
{
    return QChar(char16_t(0x2068)) + menuTitle(text) + QChar(char16_t(0x2069));
}

QString cutToCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        // With count 3, "abcd" stops at position 3 and gives "abc…", while "abc" ends there and is
        // returned whole. A count of 0 is never reached, so the text comes back uncut.
        if (++seen == count) {
            const qsizetype end = finder.position();
            return end < text.size() ? text.left(end) + QChar(0x2026) : text;
        }
    }
    return text;
}

QWidgetAction* makeAction(QWidget* row, int width, int height, QObject* parent)
{
    auto* action = new QWidgetAction(parent);
    // Only a minimum width is set, so the menu can stretch the row; the height is fixed.
    row->setMinimumWidth(width);
    row->setFixedHeight(height);
    row->resize(width, height);
    // The action owns the row from here on and deletes it with itself.
    action->setDefaultWidget(row);
    return action;
}

void closeMenus(QWidget* widget)
{
    // Submenus are children of the menu that opens them: every menu up the chain goes.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* menu = qobject_cast<QMenu*>(w))
            menu->hide();
    }
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor primary(const QWidget* widget, qreal alpha)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    // Multiplied, not replaced, so a text colour that is already translucent stays so.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor secondary(const QWidget* widget)
{
    return primary(widget, 0.55);
}

void drawBand(QPainter& painter, const QRect& rowRect, const QColor& fill)
{
    const QRectF band = QRectF(rowRect).adjusted(10, 0, -10, 0);
    if (band.width() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(band, 8, 8);
    painter.restore();
}

} // namespace marbletray::MenuRowHost
