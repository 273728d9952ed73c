#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace marbletray {

class TimerManager;
class TimerRulerView;

/// The countdown timer's options: its caption and, while the timer is on, its presets as
/// a row of capsules (one selected) over the minute ruler bound to the selected preset.
/// A list shorter than three shows the defaults; every index read is guarded. Only a
/// changed list is written.
class TimerPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerPanel)

public:
    explicit TimerPanel(TimerManager& manager, QWidget* parent = nullptr);

    /// The presets shown: the service's, or the defaults when it holds fewer than three.
    QList<int> shownPresets() const;
    /// The capsule text of a preset in seconds: whole minutes, at least 1.
    static QString presetLabel(int seconds);
    int editingPreset() const { return m_editingPreset; }
    /// The index the ruler edits: `editingPreset` clamped into the presets shown.
    int rulerIndex() const;
    TimerRulerView* ruler() const { return m_ruler; }

private:
    void refresh();
    void select(int index);
    void rulerWrote(int minutes);

    TimerManager& m_manager;
    QWidget* m_options = nullptr;
    QHBoxLayout* m_capsuleLayout = nullptr;
    QList<QPushButton*> m_capsules;
    TimerRulerView* m_ruler = nullptr;
    int m_editingPreset = 0;
};

} // namespace marbletray
