#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace marbletray {

class CalendarManager;
class FileChooser;

/// The calendars the calendar widget reads: the standard places found on this machine and
/// the folders the user added, which "Add Folder…" (through the folder chooser) and
/// "Remove" change. Paths are shown as plain text. Follows the service in place.
class CalendarLocationsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarLocationsView)

public:
    /// `chooser` asks for the folder to add (not owned; without one nothing can be added).
    CalendarLocationsView(CalendarManager& manager, FileChooser* chooser, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }

    /// Lists the places again (the standard ones may have appeared or gone).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addFolder();
    void removeSelected();
    void updateButtons();

    CalendarManager& m_manager;
    FileChooser* m_chooser;
    QListWidget* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
};

} // namespace marbletray
