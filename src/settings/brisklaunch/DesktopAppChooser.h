#pragma once

#include "platform/desktop/DesktopApps.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListView;

namespace marbletray {

class DesktopAppListModel;

/// The window-modal chooser of an installed application: a search field above the list of
/// applications with their names and icons. The list is read on a worker and sorted there.
/// Arrow keys move in the list from the search field; Return or a double-click picks;
/// Escape cancels.
class DesktopAppChooser final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopAppChooser)

public:
    /// `apps` must outlive the chooser (it is read on a worker until the list arrives).
    explicit DesktopAppChooser(DesktopApps& apps, QWidget* parent = nullptr);
    ~DesktopAppChooser() override;

    /// Whether the list has arrived.
    bool isListed() const { return m_listed; }
    DesktopAppListModel& model() const { return *m_model; }
    QListView& listView() const { return *m_list; }
    QLineEdit& searchField() const { return *m_search; }

    /// Picks the current row, if any; once.
    void pickCurrent();

Q_SIGNALS:
    /// The list has arrived and is shown.
    void listed();
    /// The user chose `entry`; the chooser closes.
    void picked(const DesktopAppEntry& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows();
    void selectFirstRow();

    DesktopAppListModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_status = nullptr;
    bool m_listed = false;
    bool m_picked = false;
};

} // namespace marbletray
