/*
 * Edits the timer's presets, stored in seconds and shown in whole minutes. A clicked capsule
 * selects the preset the ruler edits; a ruler step goes through rulerWrote() to the service, whose
 * presetsChanged runs refresh() to relabel the capsules. The selection lives only in
 * m_editingPreset, and indexes into the list go through shownPresets() and rulerIndex().
 */
#include "settings/widgets/panels/TimerPanel.h"

#include "platform/look/Palette.h"
#include "settings/widgets/WidgetPanels.h"
#include "views/TimerRulerView.h"
#include "widgets/TimerManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace marbletray {

namespace {

constexpr int capsuleHeight = 24;

// Whole minutes with the remainder dropped, never below 1: 1500 s gives 25, 90 s gives 1, and 30 s
// gives 0, raised to 1.
int minutesOf(int seconds)
{
    return std::max(1, seconds / 60);
}

// Orange with white text when selected, a faint fill of the text colour otherwise.
QString capsuleStyle(const QColor& primary)
{
    const QColor orange = Palette::system(Palette::SystemColor::Orange);
    // The radius is half the fixed height (24 / 2 = 12), which makes the ends fully round.
    return QStringLiteral(
               "QPushButton { border: none; border-radius: %1px; background: rgba(%2, %3, %4, 20); }"
               "QPushButton:checked { background: %5; color: white; }")
        .arg(QString::number(capsuleHeight / 2), QString::number(primary.red()),
             QString::number(primary.green()), QString::number(primary.blue()), orange.name());
}

} // namespace

TimerPanel::TimerPanel(TimerManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QVBoxLayout* layout = WidgetPanelParts::column(this, "timerPanel", "timer.subtitle");

    QVBoxLayout* options = nullptr;
    m_options = WidgetPanelParts::optionsBlock(this, 8, &options);
    options->addWidget(WidgetPanelParts::captionLabel("timer.presetsLabel", m_options));
    m_capsuleLayout = new QHBoxLayout;
    m_capsuleLayout->setSpacing(6);
    options->addLayout(m_capsuleLayout);
    m_ruler = new TimerRulerView(5, m_options);
    m_ruler->setObjectName(QStringLiteral("timerRulerView"));
    options->addWidget(m_ruler);
    layout->addWidget(m_options);

    refresh();
    connect(m_ruler, &TimerRulerView::minutesChanged, this, &TimerPanel::rulerWrote);
    connect(&m_manager, &TimerManager::presetsChanged, this, &TimerPanel::refresh);
    connect(&m_manager, &TimerManager::isEnabledChanged, this, &TimerPanel::refresh);
}

// A short list is replaced as a whole, not topped up; a longer one is returned as it is and gets
// one capsule per entry.
QList<int> TimerPanel::shownPresets() const
{
    const QList<int> presets = m_manager.presets();
    // The service keeps three, but its setter takes any list: never index past the end.
    return presets.size() < TimerManager::defaultPresets().size() ? TimerManager::defaultPresets() : presets;
}

QString TimerPanel::presetLabel(int seconds)
{
    return TimerManager::capsuleLabel(minutesOf(seconds));
}

// Clamps for reading only and leaves m_editingPreset alone: a selection of 3 with three presets
// shown gives 2.
int TimerPanel::rulerIndex() const
{
    return std::clamp(m_editingPreset, 0, int(shownPresets().size()) - 1);
}

void TimerPanel::refresh()
{
    m_options->setVisible(m_manager.isEnabled());
    const QList<int> presets = shownPresets();
    // Capsules are kept and relabelled; only a change of count adds or removes some.
    while (m_capsules.size() > presets.size())
        m_capsules.takeLast()->deleteLater();
    while (m_capsules.size() < presets.size()) {
        // Taken before the append, so it equals the capsule's position. It stays right for the
        // capsule's life because capsules are removed from the end only.
        const int index = int(m_capsules.size());
        auto* capsule = new QPushButton(m_options);
        capsule->setObjectName(QStringLiteral("presetCapsule_%1").arg(index));
        capsule->setCheckable(true);
        capsule->setFlat(true);
        capsule->setFixedHeight(capsuleHeight);
        capsule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont font = capsule->font();
        font.setPointSize(12);
        font.setWeight(QFont::DemiBold);
        capsule->setFont(font);
        capsule->setStyleSheet(capsuleStyle(palette().color(QPalette::WindowText)));
        connect(capsule, &QPushButton::clicked, this, [this, index] { select(index); });
        m_capsuleLayout->addWidget(capsule);
        m_capsules.append(capsule);
    }
    for (int i = 0; i < presets.size(); ++i) {
        QPushButton* capsule = m_capsules.at(i);
        capsule->setText(presetLabel(presets.at(i)));
        // A click toggles a checkable button by itself; setting every state here keeps one
        // selected and checks the selected capsule again when it is clicked twice.
        capsule->setChecked(i == m_editingPreset);
    }
    // During a drag the ruler leads: its own writes come back here and must not move it under the
    // pointer.
    if (!m_ruler->isDragging()) {
        // Keeps a value set from the service from reaching rulerWrote(), where a 90 s preset,
        // shown as 1 minute, would be stored as 60 s.
        const QSignalBlocker blocker(m_ruler);
        m_ruler->setMinutes(minutesOf(presets.at(rulerIndex())));
    }
}

void TimerPanel::select(int index)
{
    m_editingPreset = index;
    refresh();
}

// Replaces one entry in a copy of the shown list: 25 minutes at index 1 stores 1500 there. If the
// service holds a short list, the copy starts from the defaults, so the whole list is written.
void TimerPanel::rulerWrote(int minutes)
{
    QList<int> presets = shownPresets();
    const int index = rulerIndex();
    presets[index] = std::max(1, minutes) * 60;
    // The ruler reports every step, the same tick included: only a new value is stored.
    if (presets == m_manager.presets())
        return;
    m_manager.setPresets(presets);
}

} // namespace marbletray
