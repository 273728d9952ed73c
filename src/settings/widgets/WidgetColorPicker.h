#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace marbletray {

class ColorGridView;

/// The widgets pane's icon-colour picker: the caption "edit.color" over the colour grid.
/// It keeps no choice: a click reports the swatch's key, and the host passes the stored
/// key back with `setSelectedKey`.
class WidgetColorPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetColorPicker)

public:
    WidgetColorPicker(const QString& selectedKey, std::function<void(const QString& key)> onSelect,
                      QWidget* parent = nullptr);

    void setSelectedKey(const QString& key);
    ColorGridView* grid() const { return m_grid; }

private:
    ColorGridView* m_grid = nullptr;
};

} // namespace marbletray
