/*
 * Creates the option panel that fits a widget kind and supplies the building blocks such panels
 * share. makeWidgetPanel only picks the class and passes in the shared manager. A panel can then
 * start with column, which sets its layout and subtitle, and add the block from optionsBlock to
 * that layout itself.
 */
#include "settings/widgets/WidgetPanels.h"

#include "model/LinkStore.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "settings/widgets/panels/CalendarPanel.h"
#include "settings/widgets/panels/ClipboardPanel.h"
#include "settings/widgets/panels/NetworkPanel.h"
#include "settings/widgets/panels/SystemInfoPanel.h"
#include "settings/widgets/panels/TimerPanel.h"
#include "settings/widgets/panels/WeatherPanel.h"
#include "settings/widgets/panels/WiFiPanel.h"
#include "views/TextStyles.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/TimerManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace marbletray {

// The new panel belongs to the parent, or to the caller when the parent is null, until something
// such as WidgetCard::setPanel takes it over. Callers must be ready for a null result.
QWidget* makeWidgetPanel(WidgetType kind, LinkStore& store, QWidget* parent)
{
    // The slots' panel reads the link tree; the others need only their service (and the
    // calendar's the application's folder chooser).
    switch (kind) {
    case WidgetType::clipboard:
        return new ClipboardPanel(ClipboardManager::shared(), parent);
    case WidgetType::briskLaunch:
        return nullptr;
    case WidgetType::calendar:
        return new CalendarPanel(CalendarManager::shared(), store.fileChooser(), parent);
    case WidgetType::weather:
        return new WeatherPanel(WeatherManager::shared(), parent);
    case WidgetType::systemInfo:
        return new SystemInfoPanel(SystemInfoManager::shared(), parent);
    case WidgetType::network:
        return new NetworkPanel(parent);
    case WidgetType::wifi:
        return new WiFiPanel(WiFiManager::shared(), parent);
    case WidgetType::timer:
        return new TimerPanel(TimerManager::shared(), parent);
    }
    return nullptr;
}

namespace WidgetPanelParts {

// The layout is installed on the panel, so the panel must not have one already. Later rows are
// added to the returned layout and appear below the subtitle.
QVBoxLayout* column(QWidget* panel, const char* objectName, const char* subtitleKey)
{
    panel->setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* subtitle = captionLabel(subtitleKey, panel);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    layout->addWidget(subtitle);
    return layout;
}

// The block is a child of the panel but is in no layout yet, so the caller must add it to one. The
// layout pointer is written without a check and must not be null.
QWidget* optionsBlock(QWidget* panel, int spacing, QVBoxLayout** layout)
{
    auto* options = new QWidget(panel);
    options->setObjectName(QStringLiteral("optionsWidget"));
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    *layout = column;
    return options;
}

QLabel* captionLabel(const char* key, QWidget* parent)
{
    QLabel* label = TextStyles::secondaryLabel(qtTrId(key), TextStyles::Style::Caption, parent);
    // Wrapping lets a long translation run over several lines instead of widening the panel.
    label->setWordWrap(true);
    return label;
}

QIcon glyph(const QString& symbol, int size, const QColor& color)
{
    // No widget is passed in, so the scale is a fixed 2.0 rather than a screen's own ratio.
    return QIcon(QPixmap::fromImage(Symbols::image(symbol, size, color, 2.0)));
}

// Reads the highlight role from the widget's own palette, so a palette set on the widget or
// inherited from its parent decides the result.
QColor accentColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

} // namespace WidgetPanelParts
} // namespace marbletray
