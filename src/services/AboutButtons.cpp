/*
 * Builds two styled push buttons for other views to place. The tip button gets its look once and
 * is returned unconnected. The debug button wires itself up: a click toggles the shared
 * DebugModeManager, the manager's change signal runs showDebugMode, and that restyles the button
 * from the manager's state. The button keeps no copy of the mode, so buttons in several places
 * stay in step.
 */
#include "services/AboutButtons.h"

#include "model/DebugModeManager.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/TextStyles.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

namespace marbletray {
namespace AboutButtons {
namespace {

// The tip button's tint (sRGB 1.0, 0.51, 0.27).
const QColor tipTint = QColor::fromRgbF(1.0f, 0.51f, 0.27f);

QIcon symbolIcon(const QString& name, int size, const QColor& color, qreal ratio)
{
    return QIcon(QPixmap::fromImage(Symbols::image(name, size, color, ratio)));
}

void showDebugMode(QPushButton* button)
{
    const bool on = DebugModeManager::shared().isDebugMode();
    // The text colour of the surroundings: the button's own palette carries the colour its
    // style sheet set last, once it is polished.
    const QPalette surroundings =
        button->parentWidget() ? button->parentWidget()->palette() : QApplication::palette(button);
    // The style sheet colours the text but not the icon, so the same colour also goes into the
    // symbol.
    const QColor content = on ? QColor(Qt::white) : surroundings.color(QPalette::WindowText);
    const QColor background = on ? Palette::system(Palette::SystemColor::Orange)
                                 : Palette::withAlpha(Palette::secondaryLabel(), 0.2);
    button->setText(on ? qtTrId("debug.exitMode") : qtTrId("debug.enterMode"));
    button->setIcon(symbolIcon(QStringLiteral("ant.fill"), 10, content, button->devicePixelRatioF()));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 4px; padding: 4px 8px; }")
                              .arg(Palette::css(background), Palette::css(content)));
}

} // namespace

QPushButton* tip(QWidget* parent)
{
    auto* button = new QPushButton(qtTrId("tip.button"), parent);
    button->setObjectName(QStringLiteral("tipPushButton"));
    button->setIcon(
        symbolIcon(QStringLiteral("cup.and.saucer.fill"), 16, Qt::white, button->devicePixelRatioF()));
    // Push buttons in a dialog are auto-default; without this, Enter could press the button.
    button->setAutoDefault(false);
    // darker(115) divides the brightness by 1.15, so the pressed tint drops from 1.0 to about
    // 0.87.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                         " border-radius: 6px; padding: 6px 12px; }"
                                         "QPushButton:pressed { background-color: %2; }")
                              .arg(Palette::css(tipTint), Palette::css(tipTint.darker(115))));
    return button;
}

QPushButton* debugMode(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("debugModePushButton"));
    button->setFont(TextStyles::font(TextStyles::Style::Caption, button->font()));
    button->setAutoDefault(false);
    button->setIconSize(QSize(10, 10));
    QObject::connect(button, &QPushButton::clicked, button, [] { DebugModeManager::shared().toggle(); });
    // With the button as context the connection ends when it is destroyed, so the captured pointer
    // cannot dangle.
    QObject::connect(&DebugModeManager::shared(), &DebugModeManager::isDebugModeChanged, button,
                     [button] { showDebugMode(button); });
    // The signal reports changes only; the state at creation has to be shown here.
    showDebugMode(button);
    return button;
}

} // namespace AboutButtons
} // namespace marbletray
