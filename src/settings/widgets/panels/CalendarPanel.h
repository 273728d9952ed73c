#pragma once

#include <QWidget>

class QButtonGroup;
class QPushButton;

namespace marbletray {

class CalendarLocationsView;
class CalendarManager;
class FileChooser;
class WidgetColorPicker;

/// The calendar widget's options: its caption; while the widget is on, the access to the
/// calendars (a note and "Allow Access…" while they may not be read, "Withdraw Access"
/// once they may), the number of events, the days they come from, the icon colour and the
/// calendars read. Follows the service's signals in place and writes only changed values.
class CalendarPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarPanel)

public:
    /// `chooser` asks for calendar folders to add (not owned; may be null).
    explicit CalendarPanel(CalendarManager& manager, FileChooser* chooser = nullptr,
                           QWidget* parent = nullptr);

    QPushButton* allowAccessButton() const { return m_allowAccess; }
    QPushButton* withdrawAccessButton() const { return m_withdrawAccess; }
    CalendarLocationsView* locations() const { return m_locations; }

private:
    QWidget* segmentedPicker(QButtonGroup*& group, const QStringList& titles, int firstTag, int width,
                             const QString& name);
    void updateVisibility();
    void chooseMaxEvents(int count);
    void chooseScope(int scope);
    void chooseColor(const QString& key);

    CalendarManager& m_manager;
    QWidget* m_accessNote = nullptr;
    QWidget* m_accessGranted = nullptr;
    QPushButton* m_allowAccess = nullptr;
    QPushButton* m_withdrawAccess = nullptr;
    CalendarLocationsView* m_locations = nullptr;
    QWidget* m_options = nullptr;
    QButtonGroup* m_maxEventsGroup = nullptr;
    QButtonGroup* m_scopeGroup = nullptr;
    WidgetColorPicker* m_picker = nullptr;
};

} // namespace marbletray
