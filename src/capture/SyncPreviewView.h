#pragma once

#include "model/LinkType.h"
#include "sync/SyncChanges.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace marbletray {

/// A read-only review of one sync analysis: its duplicate groups, additions, removals and
/// remote updates, with Cancel and Apply (OK when there is nothing to apply). It changes
/// nothing in the analysis and never closes itself: the buttons call the host's actions.
/// Ctrl+Escape cancels and Ctrl+Return applies; the bare keys do nothing.
class SyncPreviewView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncPreviewView)

public:
    static constexpr int viewWidth = 600;
    static constexpr int viewHeight = 500;

    SyncPreviewView(SyncAnalysis analysis, std::function<void()> onConfirm, std::function<void()> onCancel,
                    QWidget* parent = nullptr);

    const SyncAnalysis& analysis() const { return m_analysis; }
    /// The changes of one shown category, in the analysis's order.
    std::vector<SyncChange> changes(SyncCategory category) const;
    /// Whether anything would be applied: additions, removals, remote updates or duplicates.
    bool hasChanges() const;

    QPushButton* cancelButton() const { return m_cancelButton; }
    /// Apply, or OK when there is nothing to apply.
    QPushButton* confirmButton() const { return m_confirmButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancel();
    void confirm();
    QWidget* emptyState();
    QWidget* duplicatesSection();
    QWidget* changeSection(const char* titleKey, const QString& icon, const QColor& color,
                           const std::vector<SyncChange>& changes, const QString& objectName);
    QWidget* changeRow(const SyncChange& change, const QColor& color);

    SyncAnalysis m_analysis;
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_confirmButton = nullptr;
};

} // namespace marbletray
