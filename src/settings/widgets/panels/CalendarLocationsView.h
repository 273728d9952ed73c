#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

namespace marbletray {

class CalendarManager;
class FileChooser;

/// The calendars the calendar widget reads: the standard places found on this machine and
/// the folders the user added, which "Add Folder…" (through the folder chooser) and
/// "Remove" change; below, while there are any, the calendar files left out for taking too
/// much time or memory to read, with "Read Again". Paths are shown as plain text. Follows
/// the service in place.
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
    QWidget* skippedPart() const { return m_skipped; }
    QListWidget* skippedList() const { return m_skippedList; }
    QPushButton* readAgainButton() const { return m_readAgainButton; }

    /// Lists the places again (the standard ones may have appeared or gone).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addFolder();
    void removeSelected();
    void updateButtons();
    void refreshSkipped();

    CalendarManager& m_manager;
    FileChooser* m_chooser;
    QListWidget* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QWidget* m_skipped = nullptr;
    QListWidget* m_skippedList = nullptr;
    QPushButton* m_readAgainButton = nullptr;
};

} // namespace marbletray
