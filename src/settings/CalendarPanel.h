#pragma once

#include <QWidget>

class QButtonGroup;

namespace marbletray {

class CalendarManager;
class WidgetColorPicker;

/// The calendar widget's options: its caption; while the widget is on, a note when the
/// calendars may not be read, the number of events, the days they come from and the icon
/// colour. Follows the service's signals in place and writes only changed values.
class CalendarPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarPanel)

public:
    explicit CalendarPanel(CalendarManager& manager, QWidget* parent = nullptr);

private:
    QWidget* segmentedPicker(QButtonGroup*& group, const QStringList& titles, int firstTag, int width,
                             const QString& name);
    void updateVisibility();
    void chooseMaxEvents(int count);
    void chooseScope(int scope);
    void chooseColor(const QString& key);

    CalendarManager& m_manager;
    QWidget* m_accessNote = nullptr;
    QWidget* m_options = nullptr;
    QButtonGroup* m_maxEventsGroup = nullptr;
    QButtonGroup* m_scopeGroup = nullptr;
    WidgetColorPicker* m_picker = nullptr;
};

} // namespace marbletray
