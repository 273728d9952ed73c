/*
 * Paints one row with two gauges, reading everything afresh at each repaint: the sample and mode
 * come from the preview values if given, else from the manager. The mode picks a set of colours,
 * and one shared helper then draws both gauges from left to right. The manager's signals only
 * schedule a repaint and carry no data into the row. The manager is held by reference, so it must
 * outlive the row.
 */
#include "menu/SystemInfoRowView.h"

#include "menu/MenuRowHost.h"
#include "menu/TimerTicksProgress.h"
#include "platform/look/Palette.h"
#include "platform/system/SystemSampler.h"
#include "widgets/MenuRowValues.h"

#include <QFontMetrics>
#include <QPainter>

namespace marbletray {

namespace {

const QColor terminalGreen = QColor::fromRgbF(0.3F, 0.9F, 0.4F);

// The colours of one mode: `foreground` for the values, `label` for the captions, `pill` behind
// the tick bars and `ram` for the memory bar's tint. The processor bar's tint is not here because
// it depends on the load; see cpuTint().
struct Colours
{
    QColor foreground;
    QColor background;
    QColor label;
    QColor pill;
    QColor ram;
};

Colours coloursFor(SystemInfoDisplayMode mode, const QWidget* widget)
{
    switch (mode) {
    case SystemInfoDisplayMode::Terminal:
        return {terminalGreen, QColor::fromRgbF(0.08F, 0.08F, 0.08F), Palette::withAlpha(terminalGreen, 0.6),
                QColor::fromRgbF(0.18F, 0.18F, 0.18F), terminalGreen};
    case SystemInfoDisplayMode::Discreet:
        return {MenuRowHost::primary(widget), MenuRowHost::primary(widget, 0.04),
                MenuRowHost::secondary(widget), Qt::white, Palette::system(Palette::SystemColor::Blue)};
    // Leaves the switch for the transparent set below, which hides band, captions and values; that
    // return also covers a value outside the enumeration.
    case SystemInfoDisplayMode::Disabled:
        break;
    }
    return {Qt::transparent, Qt::transparent, Qt::transparent, Qt::white,
            Palette::system(Palette::SystemColor::Blue)};
}

constexpr int gaugeSpacing = 4;
// The tick bar's 26 by 8 area plus a padding of 4 at the sides and 3 above and below; drawGauge()
// takes the same padding off again, so the two must change together.
constexpr int pillWidth = 26 + 8;
constexpr int pillHeight = 8 + 6;
// A fixed width for the value, whatever its text, so a gauge does not shift as its numbers change.
constexpr int loadPercentWidth = 30;

// One gauge: label, tick bar on its pill, value; returns its width.
int drawGauge(QPainter& painter, int x, int centreY, const QString& label, double progress,
              const QColor& tint, const QString& value, const Colours& colours, const QFont& font)
{
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(colours.label);
    const int labelWidth = metrics.horizontalAdvance(label);
    painter.drawText(QRect(x, centreY - metrics.height() / 2, labelWidth + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    x += labelWidth + gaugeSpacing;
    const QRectF pill(x, centreY - pillHeight / 2.0, pillWidth, pillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.pill);
    painter.drawRoundedRect(pill, 5, 5);
    TimerTicksProgress::paintTicks(painter, pill.adjusted(4, 3, -4, -3), progress, tint, 2.5, 2.5);
    x += pillWidth + gaugeSpacing;
    painter.setFont(font);
    painter.setPen(colours.foreground);
    painter.drawText(QRect(x, centreY - metrics.height() / 2, loadPercentWidth, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, value);
    // The same sum that paintEvent() works out beforehand to place the memory gauge; a change to
    // the parts here has to be made there too.
    return labelWidth + gaugeSpacing + pillWidth + gaugeSpacing + loadPercentWidth;
}

} // namespace

SystemInfoRowView::SystemInfoRowView(SystemInfoManager& manager, QWidget* parent)
    : SystemInfoRowView(manager, std::nullopt, std::nullopt, parent)
{}

SystemInfoRowView::SystemInfoRowView(SystemInfoManager& manager,
                                     std::optional<SystemInfoDisplayMode> previewMode,
                                     std::optional<SystemInfoData> previewInfo, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_previewMode(previewMode)
    , m_previewInfo(previewInfo)
{
    // The argumentless update() has to be picked by qOverload because QWidget has several.
    setObjectName(QStringLiteral("systemInfoRowView"));
    // Repainted in place: the row follows its service while it is shown.
    connect(&manager, &SystemInfoManager::systemInfoChanged, this, qOverload<>(&QWidget::update));
    connect(&manager, &SystemInfoManager::displayModeChanged, this, qOverload<>(&QWidget::update));
}

SystemInfoDisplayMode SystemInfoRowView::mode() const
{
    return m_previewMode.value_or(m_manager.displayMode());
}

std::optional<SystemInfoData> SystemInfoRowView::info() const
{
    // A preview sample hides the manager's; without either the result is empty and paintEvent()
    // draws nothing.
    return m_previewInfo ? m_previewInfo : m_manager.systemInfo();
}

QColor SystemInfoRowView::cpuTint(double cpuPercent, SystemInfoDisplayMode mode)
{
    // Comes before the load levels: in this mode the bar stays green however high the load.
    if (mode == SystemInfoDisplayMode::Terminal)
        return terminalGreen;
    switch (MenuRowValues::loadLevel(cpuPercent)) {
    case MenuRowValues::LoadLevel::Low:
        return Palette::system(Palette::SystemColor::Green);
    case MenuRowValues::LoadLevel::Medium:
        return Palette::system(Palette::SystemColor::Orange);
    case MenuRowValues::LoadLevel::High:
        break;
    }
    return Palette::system(Palette::SystemColor::Red);
}

QSize SystemInfoRowView::sizeHint() const
{
    return {MenuRowHost::rowWidth, rowHeight};
}

void SystemInfoRowView::paintEvent(QPaintEvent*)
{
    // Counted before the check for a sample, so a repaint that leaves the row blank counts too.
    ++m_paintCount;
    const std::optional<SystemInfoData> sample = info();
    if (!sample)
        return;
    const SystemInfoDisplayMode shownMode = mode();
    const Colours colours = coloursFor(shownMode, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MenuRowHost::drawBand(painter, rect(), colours.background);
    QFont font = MenuRowHost::font(10);
    if (shownMode == SystemInfoDisplayMode::Terminal) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    const int centreY = height() / 2;
    // The usage is a percentage while the bar takes a fraction: 37 becomes 0.37. The tint and the
    // text get the percentage itself.
    drawGauge(painter, 14, centreY, QStringLiteral("CPU"), sample->cpuUsage / 100,
              cpuTint(sample->cpuUsage, shownMode), MenuRowValues::cpuText(sample->cpuUsage), colours, font);
    // The bar gets a fraction worked out from free and physical memory, whereas the text beside it
    // is the free amount.
    const double ramFraction =
        MenuRowValues::ramUsedFraction(sample->freeRAM, SystemSampler::physicalMemory());
    // The memory gauge ends at the trailing padding.
    const QFontMetrics metrics(font);
    // drawGauge() draws rightwards from a left edge, so its width must be known first. With a
    // caption 20 wide it is 20 + 8 + 34 + 30 = 92, and in a row 300 wide the gauge starts at 300 -
    // 14 - 92 = 194. The font must be the one handed to drawGauge().
    const int ramWidth =
        metrics.horizontalAdvance(QStringLiteral("RAM")) + 2 * gaugeSpacing + pillWidth + loadPercentWidth;
    drawGauge(painter, width() - 14 - ramWidth, centreY, QStringLiteral("RAM"), ramFraction, colours.ram,
              MenuRowValues::formatBytes(sample->freeRAM), colours, font);
}

} // namespace marbletray
